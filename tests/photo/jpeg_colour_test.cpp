// The JPEG box as faithful as libjpeg's accurate decode where it is drawn near 1:1, and colour
// managed from the file's own ICC profile (split over APP2 markers) against ImageMagick's
// conversion of the same file: an Adobe RGB photo, a CMYK one with its press profile.
#include "jpeg_fixtures.h"
#include "photo_loading.h"
#include "photo_test_support.h"

#include <QTest>

using velmora::LoadPhoto;
using namespace photo_test;

namespace {

const QString kProfiles = QStringLiteral("/usr/share/color/icc/ghostscript/");

// A picture with smooth edges and colour: a gradient under the quadrants.
QImage colourful(QSize size)
{
    QImage image = fixtures::quadrants(size);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            image.setPixelColor(x, y, QColor((c.red() + 3 * x) % 256, c.green(), (c.blue() + 2 * y) % 256));
        }
    return image;
}

// The APP2 ICC pieces of `jpeg` cut again into `pieces` segments, written in the order `order`
// (sequence numbers from 1); a number beyond `pieces` names a piece left out.
QByteArray withIccPieces(const QByteArray &jpeg, int pieces, const QList<int> &order)
{
    QList<fixtures::Segment> segments = fixtures::segmentsOf(jpeg);
    QByteArray profile;
    qsizetype first = -1;
    for (qsizetype i = segments.size() - 1; i >= 0; --i) {
        if (segments[i].marker == 0xE2 && segments[i].bytes.mid(4, 12) == QByteArray("ICC_PROFILE\0", 12)) {
            profile.prepend(segments[i].bytes.mid(18));
            segments.removeAt(i);
            first = i;
        }
    }
    if (first < 0)
        qFatal("no ICC profile");
    const qsizetype size = (profile.size() + pieces - 1) / pieces;
    for (int n : order) {
        const QByteArray payload = QByteArray("ICC_PROFILE\0", 12) + char(n) + char(pieces) + profile.mid((n - 1) * size, size);
        segments.insert(first++, {0xE2, QByteArray("\xFF\xE2", 2) + bytesOf(quint32(payload.size() + 2), 2, true) + payload});
    }
    return fixtures::joined(segments);
}

} // namespace

class JpegColourTest : public QObject {
    Q_OBJECT

    FixtureDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        velmora::SetUpPhotoReaders();
    }

    // Drawn 1:1 (or at half size and up), the box is libjpeg's accurate decode, smooth chroma and all.
    void smallPhotoAsTheAccurateDecode_data()
    {
        QTest::addColumn<QString>("sampling");
        QTest::newRow("4:2:0") << "2x2";
        QTest::newRow("4:2:2") << "2x1";
        QTest::newRow("4:4:4") << "1x1";
    }

    void smallPhotoAsTheAccurateDecode()
    {
        QFETCH(QString, sampling);
        const QByteArray jpeg = fixtures::encodeWithTool(QDir(m_dir.path()), colourful(QSize(120, 90)), "cjpeg",
                                                         {"-sample", sampling, "-outfile", "out.jpg", "in.ppm"});
        const QString path = m_dir.write("small.jpg", jpeg);
        const QImage ours = LoadPhoto(path).picture.convertToFormat(QImage::Format_RGB888);
        const QImage theirs = fixtures::djpegDecode(path).convertToFormat(QImage::Format_RGB888);
        QCOMPARE(ours.size(), QSize(120, 90));
        QCOMPARE(theirs.size(), QSize(120, 90));
        int worst = 0;
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 120; ++x)
                worst = std::max(worst, colourDistance(ours.pixelColor(x, y), theirs.pixelColor(x, y)));
        QVERIFY2(worst <= 1, qPrintable(QString::number(worst)));
    }

    // The file's profile, however its pieces are stored, against ImageMagick's relative
    // colorimetric conversion of the whole file to sRGB.
    void profiledPhotos_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<bool>("progressive");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<QList<int>>("order");
        for (bool progressive : {false, true}) {
            const char *kind = progressive ? "progressive" : "baseline";
            QTest::addRow("%s Adobe RGB", kind) << "a98.icc" << progressive << 1 << QList<int>{1};
            QTest::addRow("%s Adobe RGB, 3 pieces out of order", kind) << "a98.icc" << progressive << 3 << QList<int>{3, 1, 2};
            QTest::addRow("%s CMYK SWOP", kind) << "default_cmyk.icc" << progressive << 0 << QList<int>{};
        }
    }

    void profiledPhotos()
    {
        QFETCH(QString, profile);
        QFETCH(bool, progressive);
        QFETCH(int, pieces);
        QFETCH(QList<int>, order);
        QStringList arguments{"in.png", "-profile", kProfiles + "srgb.icc", "-profile", kProfiles + profile};
        if (progressive)
            arguments << "-interlace" << "Plane";
        QByteArray jpeg = fixtures::encodeWithTool(QDir(m_dir.path()), fixtures::quadrants(QSize(2400, 1600)), "convert",
                                                   arguments << "out.jpg");
        // ImageMagick joins the pieces in file order only: its reference comes from the file as written.
        m_dir.convert("managed.png", {m_dir.write("written.jpg", jpeg), "-intent", "relative", "-profile",
                                      kProfiles + "srgb.icc"});
        if (pieces > 0)
            jpeg = withIccPieces(jpeg, pieces, order);
        const QString path = m_dir.write("profiled.jpg", jpeg);
        const velmora::LoadedPhoto photo = LoadPhoto(path);
        const QImage managed = QImage(m_dir.filePath("managed.png")).scaled(photo.picture.size(), Qt::IgnoreAspectRatio,
                                                                           Qt::SmoothTransformation);
        const QString mismatch = mismatchAt(photo.picture, managed, fixtures::gridPoints(photo.picture.size()), 6);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        // Unmanaged, the green quadrant would be far off: the fixture shows the fault.
        const QImage plain = fixtures::djpegDecode(path).scaled(photo.picture.size(), Qt::IgnoreAspectRatio);
        const QPoint green(3 * photo.picture.width() / 4, photo.picture.height() / 4);
        if (profile == "a98.icc")
            QVERIFY(colourDistance(plain.pixelColor(green), managed.pixelColor(green)) > 30);
    }

    // A profile with a piece missing or given twice is no profile: the photo shows as stored.
    void brokenProfileIgnored_data()
    {
        QTest::addColumn<QList<int>>("order");
        QTest::newRow("piece 2 of 3 missing") << QList<int>{1, 3};
        QTest::newRow("piece 1 twice") << QList<int>{1, 1, 2, 3};
    }

    void brokenProfileIgnored()
    {
        QFETCH(QList<int>, order);
        QByteArray jpeg = fixtures::encodeWithTool(QDir(m_dir.path()), fixtures::quadrants(QSize(2400, 1600)), "convert",
                                                   {"in.png", "-profile", kProfiles + "srgb.icc", "-profile",
                                                    kProfiles + "a98.icc", "out.jpg"});
        const QString path = m_dir.write("broken.jpg", withIccPieces(jpeg, 3, order));
        const velmora::LoadedPhoto photo = LoadPhoto(path);
        const QImage plain = fixtures::djpegDecode(path).scaled(photo.picture.size(), Qt::IgnoreAspectRatio,
                                                                Qt::SmoothTransformation);
        const QString mismatch = mismatchAt(photo.picture, plain, fixtures::gridPoints(photo.picture.size()), 8);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }
};

QTEST_GUILESS_MAIN(JpegColourTest)
#include "jpeg_colour_test.moc"
