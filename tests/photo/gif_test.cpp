// The GIF reader: the first image's own size, and the first images that make a file damaged.
// The GIFs are made here byte by byte, so any screen and any first image can be claimed.
#include "photo_loading.h"
#include "photo_test_support.h"
#include "box_expectation.h"
#include "gif_fixture.h"
#include "gif/gif_failures.h"

#include <QTest>

using velmora::LoadPhoto;
using namespace photo_test;
using namespace gif_fixture;

namespace {

// LZW data for `pixels` pixels of colour 1 out of 4: a clear code before every two pixels keeps
// every code 3 bits wide, so no compressor is needed.
QByteArray lzwOfOneColour(qint64 pixels)
{
    QByteArray packed;
    quint32 bits = 0;
    int held = 0;
    const auto put = [&](quint32 code) {
        bits |= code << held;
        held += 3;
        while (held >= 8)
            packed += char(bits & 0xFF), bits >>= 8, held -= 8;
    };
    for (qint64 i = 0; i < pixels; ++i) {
        if (i % 2 == 0)
            put(4); // clear
        put(1);
    }
    put(5); // end of information
    if (held > 0)
        packed += char(bits & 0xFF);
    QByteArray blocks(1, '\x02'); // the LZW code size
    for (qsizetype at = 0; at < packed.size(); at += 255)
        blocks += char(std::min<qsizetype>(255, packed.size() - at)) + packed.mid(at, 255);
    return blocks + '\0';
}

// A GIF of `signature` with the given screen and first image (of `pixels` pixels of data), then
// a second, full-screen image.
QByteArray makeGif(QSize screen, QRect first, qint64 pixels, const char *signature = "GIF89a")
{
    QByteArray gif = QByteArray(signature) + le16(screen.width()) + le16(screen.height());
    gif += QByteArray("\xF1\0\0", 3);                               // a global table of 4 colours
    gif += QByteArray("\0\0\0\xFF\0\0\0\xFF\0\0\0\xFF", 12);        // black, red, green, blue
    gif += QByteArray("\x21\xF9\x04\0\0\0\0\0", 8);                 // a graphic control extension
    gif += '\x2C' + le16(first.x()) + le16(first.y()) + le16(first.width()) + le16(first.height()) + '\0';
    gif += lzwOfOneColour(pixels);
    const qint64 screenPixels = qint64(screen.width()) * screen.height();
    if (screenPixels > 0 && screenPixels < 100000) {
        gif += '\x2C' + le16(0) + le16(0) + le16(screen.width()) + le16(screen.height()) + '\0';
        gif += lzwOfOneColour(screenPixels);
    }
    return gif + ';';
}

QByteArray makeGif(QSize screen, QRect first) { return makeGif(screen, first, qint64(first.width()) * first.height()); }

// The image as a full picture: each index's colour, or nothing where it is transparent.
QImage fullPicture(const GifImage &image)
{
    QImage full(image.size, QImage::Format_ARGB32);
    for (int y = 0; y < image.size.height(); ++y) {
        for (int x = 0; x < image.size.width(); ++x) {
            const int index = image.indices[y * image.size.width() + x];
            full.setPixel(x, y, index == image.transparent ? 0u : image.colours[index]);
        }
    }
    return full;
}

} // namespace

class GifTest : public QObject {
    Q_OBJECT

    FixtureDir m_dir;

private slots:
    void initTestCase()
    {
        velmora::SetUpPhotoReaders();
        QVERIFY(m_dir.isValid());
    }

    // Whatever the logical screen says, the first image's own rectangle is the size and the box.
    void firstImageGivesTheSize_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QRect>("first");
        QTest::newRow("the whole screen") << QSize(70, 20) << QRect(0, 0, 70, 20);
        QTest::newRow("inside the screen") << QSize(200, 100) << QRect(10, 10, 50, 40);
        QTest::newRow("at the far corner") << QSize(200, 100) << QRect(150, 60, 50, 40);
        QTest::newRow("one pixel") << QSize(1, 1) << QRect(0, 0, 1, 1);
        QTest::newRow("past the screen's edge") << QSize(100, 100) << QRect(60, 0, 50, 50);
        QTest::newRow("wholly outside the screen") << QSize(10, 10) << QRect(300, 200, 40, 30);
        QTest::newRow("a 0 x 0 screen") << QSize(0, 0) << QRect(0, 0, 64, 48);
        QTest::newRow("a screen smaller than the image") << QSize(1, 1) << QRect(0, 0, 400, 300);
    }

    void firstImageGivesTheSize()
    {
        QFETCH(QSize, screen);
        QFETCH(QRect, first);
        const velmora::LoadedPhoto photo = LoadPhoto(m_dir.write("first.gif", makeGif(screen, first)));
        QCOMPARE(photo.pixelSize, first.size());
        QCOMPARE(photo.picture.size(), velmora::FitIntoBox(first.size()));
        // The first image's own pixels (red) all over the box, not the screen's second image or nothing.
        QCOMPARE(photo.picture.pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(photo.picture.pixelColor(photo.picture.width() - 1, photo.picture.height() - 1), QColor(Qt::red));
    }

    // Every pixel of the box against the fixture: small images as they are, larger ones as
    // block means; tables of 2 to 256 colours, global or local, interlaced, transparent.
    void picturesAreTheFixtures_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("colours");
        QTest::addColumn<bool>("local");
        QTest::addColumn<bool>("interlaced");
        QTest::addColumn<int>("transparent");
        QTest::newRow("2 colours, 13 x 7") << QSize(13, 7) << 2 << false << false << -1;
        QTest::newRow("16 colours, local table") << QSize(40, 30) << 16 << true << false << -1;
        QTest::newRow("256 colours, 150 x 150") << QSize(150, 150) << 256 << false << false << -1;
        QTest::newRow("interlaced, 11 rows") << QSize(9, 11) << 8 << false << true << -1;
        QTest::newRow("interlaced, shrunk") << QSize(303, 450) << 64 << true << true << -1;
        QTest::newRow("transparent index") << QSize(21, 17) << 4 << false << false << 2;
        QTest::newRow("shrunk with transparency") << QSize(456, 300) << 32 << false << true << 5;
        QTest::newRow("table cleared when full") << QSize(608, 600) << 256 << false << false << -1;
    }

    void picturesAreTheFixtures()
    {
        QFETCH(QSize, size);
        QFETCH(int, colours);
        QFETCH(bool, local);
        QFETCH(bool, interlaced);
        QFETCH(int, transparent);
        const GifImage image{size, colourRamp(colours), pattern(size, colours), local, interlaced, transparent};
        const velmora::LoadedPhoto photo = LoadPhoto(m_dir.write("picture.gif", gifOf(image)));
        QCOMPARE(photo.pixelSize, size);
        QCOMPARE(photo.picture.hasAlphaChannel(), transparent >= 0);
        const QString difference = firstDifference(photo.picture, expectedBox(fullPicture(image), velmora::FitIntoBox(size)));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // Strings of hundreds or thousands of pixels, the same ones row after row, begun in one row
    // and ended in the next, a string made of the one just written, a table full and kept.
    void longStringsAreTheFixtures_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("colours");
        QTest::addColumn<bool>("keepFullTable");
        QTest::newRow("one colour, 1 x 150") << QSize(1, 150) << 1 << 2 << false;
        QTest::newRow("one colour, 20 wide") << QSize(20, 3000) << 1 << 2 << false;
        QTest::newRow("one colour, 3040 x 300") << QSize(3040, 300) << 1 << 2 << false;
        QTest::newRow("one colour, full table kept") << QSize(3040, 600) << 1 << 2 << true;
        QTest::newRow("period 5 across rows of 20") << QSize(20, 3000) << 5 << 4 << false;
        QTest::newRow("period 97 across rows of 300") << QSize(300, 450) << 97 << 16 << false;
        QTest::newRow("period 300 down rows of 300") << QSize(300, 600) << 300 << 64 << false;
        QTest::newRow("period 301, full table kept") << QSize(300, 900) << 301 << 256 << true;
        QTest::newRow("period 3, full table kept, narrow") << QSize(60, 9000) << 3 << 4 << true;
    }

    void longStringsAreTheFixtures()
    {
        QFETCH(QSize, size);
        QFETCH(int, period);
        QFETCH(int, colours);
        QFETCH(bool, keepFullTable);
        GifImage image{size, colourRamp(colours), repeating(size, period, colours)};
        image.keepFullTable = keepFullTable;
        const velmora::LoadedPhoto photo = LoadPhoto(m_dir.write("strings.gif", gifOf(image)));
        QCOMPARE(photo.pixelSize, size);
        const QString difference = firstDifference(photo.picture, expectedBox(fullPicture(image), velmora::FitIntoBox(size)));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // A GIF as ImageMagick writes it (its own LZW coder, 200 colours of noise): the box is the
    // block means of what ImageMagick itself decodes from it.
    void writtenByImageMagick()
    {
        const QString gif = m_dir.convert("noise.gif", {"-size", "456x300", "plasma:", "-attenuate", "0.5", "+noise", "Uniform",
                                                          "-colors", "200"});
        const QString decoded = m_dir.convert("noise.ppm", {gif});
        const velmora::LoadedPhoto photo = LoadPhoto(gif);
        QCOMPARE(photo.pixelSize, QSize(456, 300));
        const QString difference = firstDifference(photo.picture, expectedBox(QImage(decoded), QSize(152, 100)));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void damagedFilesFail_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("huge first image, data for 4 pixels")
            << "huge.gif" << makeGif(QSize(1, 1), QRect(0, 0, 16384, 16384), 4) << named(gif::kDataEnds);
        QTest::newRow("0 x 0 first image") << "empty.gif" << makeGif(QSize(10, 10), QRect(0, 0, 0, 0), 0)
                                           << named(gif::kEmptyImage);
        const QByteArray good = makeGif(QSize(200, 100), QRect(0, 0, 200, 100));
        QTest::newRow("cut inside the first image's data") << "cut.gif" << good.left(1000) << named(gif::kImageEnds);
        QTest::newRow("cut inside an extension") << "cut.gif" << good.left(good.indexOf("\x21\xF9") + 5)
                                                 << named(gif::kBlockEnds);
        const QByteArray small = makeGif(QSize(20, 10), QRect(0, 0, 20, 10));
        const qsizetype codeSize = small.indexOf('\x2C') + 10;
        for (int size : {0, 12, 255}) {
            QByteArray bad = small;
            bad[codeSize] = char(size);
            QTest::addRow("LZW code size %d", size) << "size.gif" << bad << named(gif::kCodeSize, {std::to_string(size)});
        }
        // Code size 2, 3-bit codes: a clear, a root, then 7, where the table has 6 codes.
        QByteArray pastTable = small.left(codeSize + 1) + QByteArray("\x02\xCC\x01\0;", 5);
        QTest::newRow("a code past the table") << "code.gif" << pastTable << named(gif::kBadCode);
        // The same first code past the roots, right after the clear.
        QTest::newRow("a first code past the roots") << "code.gif" << small.left(codeSize + 1) + QByteArray("\x01\x34\0;", 4)
                                                      << named(gif::kBadCode);
        QTest::newRow("data ending before the last row") << "short.gif" << makeGif(QSize(20, 10), QRect(0, 0, 20, 10), 150)
                                                         << named(gif::kDataEnds);
        QTest::newRow("no image, only the trailer") << "none.gif" << small.left(small.indexOf("\x21\xF9")) + ';'
                                                    << named(gif::kNoImage);
        QTest::newRow("GIF90a named .gif") << "new.gif" << makeGif(QSize(20, 10), QRect(0, 0, 20, 10), 200, "GIF90a")
                                           << named(gif::kNotGif);
        QTest::newRow("GIF90a without a name") << "new" << makeGif(QSize(20, 10), QRect(0, 0, 20, 10), 200, "GIF90a")
                                               << "Unknown picture format";
        QTest::newRow("GIF87a without a name is a GIF") << "old" << makeGif(QSize(20, 10), QRect(0, 0, 20, 10), 200, "GIF87a")
                                                        << QString();
    }

    void damagedFilesFail()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QString failure;
        const QByteArray said = standardErrorOf([&] { failure = failureOf(m_dir.write(name, bytes)); });
        QCOMPARE(failure, message);
        QCOMPARE(said, QByteArray());
    }
};

QTEST_MAIN(GifTest)
#include "gif_test.moc"
