// The box of a JPEG read from its DC values alone (progressive, arithmetic-coded, a scan per
// component) against the box of libjpeg's own 1/8 decode of the whole file, on a noisy picture
// where every block differs: a DC value decoded wrong anywhere shows.
#include "jpeg_fixtures.h"
#include "photo_loading.h"
#include "photo_test_support.h"

#include <QTest>

using velmora::LoadPhoto;
using namespace photo_test;

class JpegDcTest : public QObject {
    Q_OBJECT

    FixtureDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        velmora::SetUpPhotoReaders();
    }

    void asLibjpegAtOneEighth_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("gray");
        const QString cjpeg = QStringLiteral("cjpeg");
        // DC first scans at full precision, so that the DC values alone are libjpeg's.
        const QString exact = QStringLiteral("0 1 2: 0 0 0 0; 0: 1 63 0 0; 1: 1 63 0 0; 2: 1 63 0 0;");
        m_dir.write("exact.txt", exact.toUtf8());
        m_dir.write("gray.txt", "0: 0 0 0 0; 0: 1 63 0 0;");
        m_dir.write("sequential.txt", "0: 0 63 0 0; 1: 0 63 0 0; 2: 0 63 0 0;");
        const QStringList out{"-outfile", "out.jpg", "in.ppm"};
        QTest::newRow("progressive 4:4:4") << cjpeg << QStringList{"-sample", "1x1", "-scans", "exact.txt"} + out << false;
        QTest::newRow("progressive gray, arithmetic") << cjpeg << QStringList{"-grayscale", "-arithmetic", "-scans", "gray.txt"} + out << true;
        QTest::newRow("progressive 4:4:4, arithmetic, restarts")
            << cjpeg << QStringList{"-sample", "1x1", "-arithmetic", "-restart", "1", "-scans", "exact.txt"} + out << false;
        QTest::newRow("a scan per component, 4:4:4") << cjpeg << QStringList{"-sample", "1x1", "-scans", "sequential.txt"} + out << false;
        QTest::newRow("a scan per component, 4:4:4, restarts")
            << cjpeg << QStringList{"-sample", "1x1", "-restart", "2", "-scans", "sequential.txt"} + out << false;
    }

    void asLibjpegAtOneEighth()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(bool, gray);
        // Each box pixel 3 x 3 blocks, the fewest drawn from DC values: 3648 x 2400 is drawn 152 x 100.
        const QSize size(3648, 2400);
        const QString path = m_dir.write("dc.jpg", fixtures::encodeWithTool(QDir(m_dir.path()), fixtures::noisy(size), program, arguments));
        const velmora::LoadedPhoto photo = LoadPhoto(path);
        QCOMPARE(photo.pixelSize, size);
        QCOMPARE(photo.picture.size(), QSize(152, 100));
        const QImage reference = fixtures::referenceBox(path, photo.picture.size(), gray);
        const QImage ours = photo.picture.convertToFormat(reference.format());
        // Colours converted in floating point here, in libjpeg's fixed point there: a level apart.
        int worst = 0;
        for (int y = 0; y < ours.height(); ++y)
            for (int x = 0; x < ours.width(); ++x)
                worst = std::max(worst, colourDistance(ours.pixelColor(x, y), reference.pixelColor(x, y)));
        QVERIFY2(worst <= (gray ? 0 : 1), qPrintable(QString::number(worst)));
    }
};

QTEST_GUILESS_MAIN(JpegDcTest)
#include "jpeg_dc_test.moc"
