// The streamed BMP reader against Qt's own decode of the same files, made here byte by byte:
// every bit depth, header kind, row order, bit fields, alpha and run-length coding; and the
// hostile headers that must fail at once.
#include "bmp_fixture.h"
#include "photo_loading.h"
#include "photo_test_support.h"
#include "bmp/bmp_failures.h"
#include "core/failure.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTest>

using velmora::LoadPhoto;
using namespace photo_test;

namespace {

using namespace bmp_fixture;

QImage premultiplied(const QImage &image) { return image.convertToFormat(QImage::Format_ARGB32_Premultiplied); }

} // namespace

class BmpTest : public QObject {
    Q_OBJECT

    FixtureDir m_dir;

    // Our load of `bytes` against Qt's decode of `reference` (the same pixels; by default the same
    // file): the size exactly; a picture that fits the box unscaled pixel for pixel (within
    // `tolerance`), a larger one closely at points away from the edges.
    void compareWithQt(const QByteArray &bytes, const QByteArray &reference = {}, int tolerance = 0)
    {
        QImage full;
        QVERIFY2(full.loadFromData(reference.isEmpty() ? bytes : reference, "BMP"), "Qt cannot read the fixture");
        full = premultiplied(full);
        velmora::LoadedPhoto photo;
        try { // a refused file fails its own row, with the reader's words
            photo = LoadPhoto(m_dir.write("kind.bmp", bytes));
        } catch (const velmora::Exception &failure) {
            QFAIL(failure.what());
        }
        QCOMPARE(photo.pixelSize, full.size());
        const QSize fit = velmora::FitIntoBox(full.size());
        QCOMPARE(photo.picture.size(), fit);
        const QImage ours = premultiplied(photo.picture);
        const bool whole = fit == full.size();
        const QImage theirs = whole ? full : full.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QList<QPoint> points{QPoint(20, 20), QPoint(fit.width() - 20, 30), QPoint(40, fit.height() - 20)};
        if (whole) {
            points.clear();
            for (int y = 0; y < fit.height(); ++y)
                for (int x = 0; x < fit.width(); ++x)
                    points.append(QPoint(x, y));
        }
        const int allowed = whole ? tolerance : std::max(tolerance, 11);
        for (QPoint at : points) { // premultiplied as stored, alpha too: not mismatchAt's pixelColor()
            const QRgb a = ours.pixel(at), b = theirs.pixel(at);
            const bool close = colourDistance(QColor::fromRgba(a), QColor::fromRgba(b), true) <= allowed;
            QVERIFY2(close, qPrintable(QString("(%1, %2): %3 vs %4").arg(at.x()).arg(at.y()).arg(a, 8, 16).arg(b, 8, 16)));
        }
    }

private slots:
    void initTestCase()
    {
        velmora::SetUpPhotoReaders();
        QVERIFY(m_dir.isValid());
    }

    void everyKindMatchesQt_data()
    {
        QTest::addColumn<int>("infoSize");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("compression");
        QTest::addColumn<QList<quint32>>("masks");
        QTest::addColumn<bool>("topDown");
        QTest::addColumn<int>("colours"); // declared in the header; 0: as many as the depth allows
        const QList<quint32> none;
        for (int bits : {1, 4, 8, 16, 24, 32})
            QTest::newRow(qPrintable(QString("%1 bits").arg(bits))) << 40 << bits << 0 << none << false << 0;
        QTest::newRow("24 bits top-down") << 40 << 24 << 0 << none << true << 0;
        QTest::newRow("8 bits top-down") << 40 << 8 << 0 << none << true << 0;
        QTest::newRow("core header, 24 bits") << 12 << 24 << 0 << none << false << 0;
        QTest::newRow("core header, 8 bits") << 12 << 8 << 0 << none << false << 0;
        QTest::newRow("16 bits 5-6-5 fields") << 40 << 16 << 3 << QList<quint32>{0xF800, 0x7E0, 0x1F} << false << 0;
        QTest::newRow("16 bits fields, V3") << 52 << 16 << 3 << QList<quint32>{0x7C00, 0x3E0, 0x1F} << false << 0;
        QTest::newRow("32 bits fields, V3") << 56 << 32 << 3 << QList<quint32>{0xFF00, 0xFF0000, 0xFF000000, 0} << false << 0;
        QTest::newRow("32 bits, V4") << 108 << 32 << 0 << none << false << 0;
        QTest::newRow("32 bits alpha, V5") << 124 << 32 << 3 << QList<quint32>{0xFF0000, 0xFF00, 0xFF, 0xFF000000} << false << 0;
        QTest::newRow("32 bits alpha, V4 top-down") << 108 << 32 << 3 << QList<quint32>{0xFF0000, 0xFF00, 0xFF, 0xFF000000} << true << 0;
        QTest::newRow("RLE8") << 40 << 8 << 1 << none << false << 0;
        QTest::newRow("RLE4") << 40 << 4 << 2 << none << false << 0;
        QTest::newRow("RLE8, V5") << 124 << 8 << 1 << none << false << 0;
        // Palettes shorter than the depth allows: the pixels start right after the declared colours.
        QTest::newRow("8 bits, 2 colours") << 40 << 8 << 0 << none << false << 2;
        QTest::newRow("4 bits, 5 colours") << 40 << 4 << 0 << none << false << 5;
        QTest::newRow("RLE8, 2 colours, V5") << 124 << 8 << 1 << none << false << 2;
    }

    void everyKindMatchesQt()
    {
        QFETCH(int, infoSize);
        QFETCH(int, bits);
        QFETCH(int, compression);
        QFETCH(QList<quint32>, masks);
        QFETCH(bool, topDown);
        QFETCH(int, colours);
        const Kind kind{infoSize, bits, quint32(compression), masks, topDown, colours};
        // Qt reads no 52- or 56-byte headers: its reference is the same pixels under a V4 header.
        Kind reference = kind;
        reference.infoSize = infoSize == 52 || infoSize == 56 ? 108 : infoSize;
        // Qt widens 5-bit channels by shifting (31 -> 248); this reader scales them (31 -> 255).
        const int tolerance = bits == 16 ? 8 : 0;
        for (QSize size : {QSize(37, 23), QSize(1203, 947)}) { // every pixel; sampled, most rows skipped
            const QByteArray bytes = bmpFile(kind, size.width(), size.height());
            compareWithQt(bytes, bmpFile(reference, size.width(), size.height()), tolerance);
            if (QTest::currentTestFailed())
                return;
        }
    }

    void alphaIsKept()
    {
        const Kind kind{124, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, false};
        const velmora::LoadedPhoto photo = LoadPhoto(m_dir.write("alpha.bmp", bmpFile(kind, 37, 23)));
        QVERIFY(photo.picture.hasAlphaChannel());
    }

    // Independent files: netpbm writes palette bitmaps, Qt writes 24 bits.
    void filesOfOtherWriters()
    {
        QImage picture(700, 500, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.fillRect(0, 0, 350, 250, Qt::red);
        painter.fillRect(350, 250, 350, 250, Qt::blue);
        painter.end();
        QVERIFY(picture.save(m_dir.filePath("qt.bmp"), "BMP"));
        QFile qtFile(m_dir.filePath("qt.bmp"));
        QVERIFY(qtFile.open(QIODevice::ReadOnly));
        compareWithQt(qtFile.readAll());
        QVERIFY(picture.save(m_dir.filePath("source.ppm"), "PPM"));
        for (const char *bpp : {"1", "4", "8"}) {
            QImage two = bpp == QByteArray("1") ? picture.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither) : picture;
            QVERIFY(two.save(m_dir.filePath("source.ppm"), "PPM"));
            QProcess netpbm;
            netpbm.setStandardInputFile(m_dir.filePath("source.ppm"));
            netpbm.start("ppmtobmp", {"-bpp", bpp});
            QVERIFY(netpbm.waitForFinished(30000) && netpbm.exitCode() == 0);
            compareWithQt(netpbm.readAllStandardOutput());
        }
    }

    // Delta codes jump right and down; an early end of bitmap leaves the rest at palette entry 0
    // (Qt leaves those pixels undefined, so only the coded ones are compared with it).
    void runLengthJumps()
    {
        const QByteArray codes("\x03\x01\0\x02\x02\x01\x02\x02\0\0\x04\x03\0\x01", 14);
        const QByteArray bytes = bmpFile({40, 8, 1, {}, false}, 6, 5).left(14 + 40 + 256 * 4) + codes;
        const QImage picture = LoadPhoto(m_dir.write("jumps.bmp", bytes)).picture.convertToFormat(QImage::Format_RGB32);
        QImage qt;
        QVERIFY(qt.loadFromData(bytes, "BMP"));
        qt = qt.convertToFormat(QImage::Format_RGB32);
        const char *expected[] = {"000000", "000000", "333300", "000002", "111000"}; // top row first
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 6; ++x) {
                const int index = expected[y][x] - '0';
                QCOMPARE(picture.pixel(x, y), paletteColour(index));
                if (index != 0)
                    QCOMPARE(qt.pixel(x, y), paletteColour(index));
            }
        }
    }

    void hostileFilesFailAtOnce_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const Kind plain{40, 24, 0, {}, false};
        const QByteArray good = bmpFile(plain, 64, 48);
        auto withInfo = [&](int at, quint32 value) { QByteArray b = good; b.replace(at, 4, le32(value)); return b; };
        QTest::newRow("100000 x 100000") << withInfo(18, 100000).replace(22, 4, le32(100000))
                                         << tooLarge(100000, 100000);
        QTest::newRow("30000 x 30000, a few bytes") << withInfo(18, 30000).replace(22, 4, le32(30000)) << named(bmp::kCutShort);
        QTest::newRow("truncated") << good.left(good.size() - 200) << named(bmp::kCutShort);
        QTest::newRow("offset past the end") << withInfo(10, 4000000000u) << "BMP pixel data starts past the end of the file";
        const QByteArray eight = bmpFile({40, 8, 0, {}, false}, 64, 48);
        QTest::newRow("huge palette") << QByteArray(eight).replace(46, 4, le32(0xFFFFFFFFu)) << named(bmp::kPaletteTooLarge);
        QTest::newRow("palette cut short") << eight.left(200) << named(bmp::kPaletteCut);
        QTest::newRow("zero width") << withInfo(18, 0) << named(velmora::photo::kNoPixels);
        QTest::newRow("header size") << withInfo(14, 41) << named(bmp::kHeaderSize);
        QTest::newRow("JPEG inside") << withInfo(30, 4) << named(bmp::kUnsupported);
        QTest::newRow("a GIF") << QByteArray("GIF89a\1\0\1\0\0\0\0;") << named(bmp::kNotBmp);
        QByteArray rle = bmpFile({40, 8, 1, {}, false}, 2000, 2000);
        QTest::newRow("RLE cut short") << rle.left(rle.size() - 300) << named(bmp::kCutShort);
        QByteArray eols = bmpFile({40, 8, 1, {}, false}, 1, 1).left(14 + 40 + 1024);
        eols.replace(18, 8, le32(30000) + le32(30000));
        for (int i = 0; i < 20000; ++i)
            eols += QByteArray("\0\x02\x01\x01", 4);
        QTest::newRow("RLE of deltas, no end") << eols << named(bmp::kCutShort);
    }

    void hostileFilesFailAtOnce()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QCOMPARE(failureOf(m_dir.write("hostile.bmp", bytes)), message);
    }
};

QTEST_GUILESS_MAIN(BmpTest)
#include "bmp_test.moc"
