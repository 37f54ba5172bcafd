// The GIF reader: the first image's own size, and the first images that make a file damaged.
// The GIFs are made here byte by byte, so any screen and any first image can be claimed.
#include "photo_loading.h"
#include "photo_test_support.h"
#include "gif/gif_failures.h"

#include <QTest>

using velmora::LoadPhoto;
using namespace photo_test;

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

    void firstImageGivesTheSize_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QRect>("first");
        QTest::newRow("the whole screen") << QSize(70, 20) << QRect(0, 0, 70, 20);
        QTest::newRow("inside the screen") << QSize(200, 100) << QRect(10, 10, 50, 40);
        QTest::newRow("at the far corner") << QSize(200, 100) << QRect(150, 60, 50, 40);
        QTest::newRow("one pixel") << QSize(1, 1) << QRect(0, 0, 1, 1);
    }

    void firstImageGivesTheSize()
    {
        QFETCH(QSize, screen);
        QFETCH(QRect, first);
        const velmora::LoadedPhoto photo = LoadPhoto(m_dir.write("first.gif", makeGif(screen, first)));
        QCOMPARE(photo.pixelSize, first.size());
        QCOMPARE(photo.picture.size(), velmora::FitIntoBox(first.size()));
        // The first image's own pixels (red), not the screen's second image (also red) or nothing.
        QCOMPARE(photo.picture.pixelColor(0, 0), QColor(Qt::red));
    }

    void damagedFilesFail_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("huge first image on a 1 x 1 screen")
            << "huge.gif" << makeGif(QSize(1, 1), QRect(0, 0, 16384, 16384), 4)
            << named(gif::kOutsideScreen);
        QTest::newRow("first image past the screen's edge")
            << "edge.gif" << makeGif(QSize(100, 100), QRect(60, 0, 50, 50))
            << named(gif::kOutsideScreen);
        QTest::newRow("0 x 0 first image") << "empty.gif" << makeGif(QSize(10, 10), QRect(0, 0, 0, 0), 0)
                                           << named(gif::kEmptyImage);
        const QByteArray good = makeGif(QSize(200, 100), QRect(0, 0, 200, 100));
        QTest::newRow("truncated") << "cut.gif" << good.left(good.size() / 2)
                                   << named(gif::kBlockEnds);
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
        QCOMPARE(failureOf(m_dir.write(name, bytes)), message);
    }
};

QTEST_MAIN(GifTest)
#include "gif_test.moc"
