// The TIFF reader's block paths: the same box bytes on one thread or several, JPEG blocks at a
// reduced DCT scale against libtiff's full decode, pages of tiny tiles within or beyond the
// decode budget, and embedded profiles against ImageMagick's colour-managed reference.
#include "photo_loading.h"
#include "photo_test_support.h"
#include "core/box_sampler.h"
#include "core/failure.h"
#include "tiff/tiff_failures.h"
#include "tiff_patterns.h"

#include <QTest>

using velmora::LoadPhoto;
using namespace photo_test;
using velmora::photo::Text;

namespace {

// A gray page of side x side in tile x tile deflate tiles, every tile the same few bytes.
QByteArray sharedTiles(std::uint32_t width, std::uint32_t height, std::uint32_t tile)
{
    const QByteArray blob = qCompress(QByteArray(qsizetype(tile * tile), '\x80')).mid(4); // a zlib stream
    const std::uint32_t tiles = ((width + tile - 1) / tile) * ((height + tile - 1) / tile);
    const std::uint32_t arrays = 8 + 2 + 12 * 9 + 4;
    QByteArray bytes = handMade({{256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 1, 8}, {259, 3, 1, 8}, {262, 3, 1, 1},
                                 {322, 3, 1, tile}, {323, 3, 1, tile}, {324, 4, tiles, arrays}, {325, 4, tiles, arrays + 4 * tiles}});
    for (std::uint32_t value : {arrays + 8 * tiles, std::uint32_t(blob.size())}) {
        const QByteArray one = QByteArray::fromRawData(reinterpret_cast<const char *>(&value), 4);
        bytes += one.repeated(tiles);
    }
    return bytes + blob;
}

// ImageMagick's sRGB for one colour ("rgb(…)" or "cmyk(…)") given the profile `from`.
QColor referenceOf(const QString &colour, const char *from)
{
    const QString profiles = QStringLiteral("/usr/share/color/icc/ghostscript/");
    const QByteArray text = runTool(QStringLiteral("convert"),
                                    {QStringLiteral("-size"), QStringLiteral("1x1"), QStringLiteral("xc:") + colour,
                                     QStringLiteral("-profile"), profiles + QLatin1String(from), QStringLiteral("-profile"),
                                     profiles + QStringLiteral("srgb.icc"), QStringLiteral("-depth"), QStringLiteral("8"),
                                     QStringLiteral("rgb:-")});
    if (text.size() != 3)
        qFatal("convert gave %d bytes", int(text.size()));
    return QColor(quint8(text[0]), quint8(text[1]), quint8(text[2]));
}

} // namespace

class TiffBlocksTest : public QObject {
    Q_OBJECT

    FixtureDir m_dir;

private slots:
    void initTestCase()
    {
        velmora::SetUpPhotoReaders();
        QVERIFY(m_dir.isValid());
    }

    void threadsGiveTheSameBoxBytes_data();
    void threadsGiveTheSameBoxBytes();
    void stripsGiveTheBoxOfLibtiffsOwnDecode_data();
    void stripsGiveTheBoxOfLibtiffsOwnDecode();
    void deepSamplesGiveTheBoxOfTheirLevels_data();
    void deepSamplesGiveTheBoxOfTheirLevels();
    void differencesGiveTheBoxOfTheSamplesStored_data();
    void differencesGiveTheBoxOfTheSamplesStored();
    void jpegAtAScaledDctMatchesAFullDecode_data();
    void jpegAtAScaledDctMatchesAFullDecode();
    void tinyTilesLoadOrFailWithinTheBudget_data();
    void tinyTilesLoadOrFailWithinTheBudget();
    void profiledPagesMatchTheColourManagedReference_data();
    void profiledPagesMatchTheColourManagedReference();
};

void TiffBlocksTest::threadsGiveTheSameBoxBytes_data()
{
    QTest::addColumn<Pattern>("pattern");
    QTest::newRow("rgb 8, LZW strips") << Pattern{PHOTOMETRIC_RGB, 8, 3, COMPRESSION_LZW};
    QTest::newRow("rgb 16, deflate tiles") << Pattern{PHOTOMETRIC_RGB, 16, 3, COMPRESSION_ADOBE_DEFLATE, true};
    QTest::newRow("gray 4, PackBits strips") << Pattern{PHOTOMETRIC_MINISBLACK, 4, 1, COMPRESSION_PACKBITS};
    QTest::newRow("gray 1, G4 strips") << Pattern{PHOTOMETRIC_MINISWHITE, 1, 1, COMPRESSION_CCITTFAX4};
    QTest::newRow("jpeg ycbcr, strips") << Pattern{PHOTOMETRIC_YCBCR, 8, 3, COMPRESSION_JPEG};
    QTest::newRow("jpeg rgb, tiles") << Pattern{PHOTOMETRIC_RGB, 8, 3, COMPRESSION_JPEG, true};
    QTest::newRow("rgb 16, LZW strips, predictor") << Pattern{PHOTOMETRIC_RGB, 16, 3, COMPRESSION_LZW, false, false, 16, PREDICTOR_HORIZONTAL};
    // Tiny tiles, handed to the workers in batches of many.
    Pattern tiny{PHOTOMETRIC_MINISBLACK, 8, 1, COMPRESSION_ADOBE_DEFLATE, true};
    tiny.tileSide = 16;
    QTest::newRow("gray 8, deflate 16 x 16 tiles") << tiny;
    Pattern tinyJpeg{PHOTOMETRIC_RGB, 8, 3, COMPRESSION_JPEG, true};
    tinyJpeg.tileSide = 16;
    QTest::newRow("jpeg rgb, 16 x 16 tiles") << tinyJpeg;
    Pattern tinyStrips{PHOTOMETRIC_RGB, 8, 3, COMPRESSION_LZW, false, false, 1};
    QTest::newRow("rgb 8, LZW strips of one row") << tinyStrips;
}

// Blocks decoded on four threads reach the box in order: every byte as one thread makes it.
void TiffBlocksTest::threadsGiveTheSameBoxBytes()
{
    QFETCH(Pattern, pattern);
    const QString path = writePattern(m_dir.filePath(QStringLiteral("threads.tif")), pattern, QSize(1203, 1001));
    QCOMPARE(failureOf(path), QString());
    const QImage alone = loadedWithThreads(path, 1);
    QCOMPARE(alone.size(), QSize(152, 126));
    QCOMPARE(bytesOf(loadedWithThreads(path, 4)), bytesOf(alone));
    QCOMPARE(bytesOf(loadedWithThreads(path, 2)), bytesOf(alone));
}

void TiffBlocksTest::stripsGiveTheBoxOfLibtiffsOwnDecode_data()
{
    QTest::addColumn<Pattern>("pattern");
    QTest::newRow("rgb 8, LZW") << Pattern{PHOTOMETRIC_RGB, 8, 3, COMPRESSION_LZW, false, false, 7};
    QTest::newRow("gray 8, PackBits") << Pattern{PHOTOMETRIC_MINISBLACK, 8, 1, COMPRESSION_PACKBITS, false, false, 16};
    QTest::newRow("rgb 16, PackBits") << Pattern{PHOTOMETRIC_RGB, 16, 3, COMPRESSION_PACKBITS, false, false, 5};
    QTest::newRow("rgb 16, LZW, predictor")
        << Pattern{PHOTOMETRIC_RGB, 16, 3, COMPRESSION_LZW, false, false, 16, PREDICTOR_HORIZONTAL};
    QTest::newRow("rgb 16, deflate, predictor, big-endian")
        << Pattern{PHOTOMETRIC_RGB, 16, 3, COMPRESSION_ADOBE_DEFLATE, false, false, 9, PREDICTOR_HORIZONTAL, true};
    // Each byte's bits in reverse order, as libtiff writes FillOrder 2 and reads it back.
    for (int bits : {1, 4, 8})
        for (int compression : {COMPRESSION_NONE, COMPRESSION_PACKBITS}) {
            Pattern reversed{PHOTOMETRIC_MINISBLACK, std::uint16_t(bits), 1, std::uint16_t(compression), false, false, 16};
            reversed.fillOrder = FILLORDER_LSB2MSB;
            QTest::newRow(qPrintable(QStringLiteral("gray %1, %2, fill order 2").arg(bits).arg(compression == COMPRESSION_NONE ? "none" : "PackBits")))
                << reversed;
        }
    Pattern reversedTiles{PHOTOMETRIC_RGB, 8, 3, COMPRESSION_NONE, true};
    reversedTiles.fillOrder = FILLORDER_LSB2MSB;
    QTest::newRow("rgb 8, none, tiles, fill order 2") << reversedTiles;
}

// Strips read a scanline at a time and converted on the workers, against libtiff's decode of the
// whole page averaged into the same box: a row lost, repeated or misplaced in a strip shows in
// noise, as byte-for-byte equality.
void TiffBlocksTest::stripsGiveTheBoxOfLibtiffsOwnDecode()
{
    QFETCH(Pattern, pattern);
    const QString path = writePattern(m_dir.filePath(QStringLiteral("strips.tif")), pattern, QSize(1203, 1001));
    const QByteArray want = bytesOf(fullDecodeBox(path));
    QCOMPARE(bytesOf(loadedWithThreads(path, 1)), want);
    QCOMPARE(bytesOf(loadedWithThreads(path, 2)), want);
}

void TiffBlocksTest::deepSamplesGiveTheBoxOfTheirLevels_data()
{
    QTest::addColumn<Pattern>("pattern");
    for (bool bigEndian : {false, true}) {
        const QString order = bigEndian ? QStringLiteral(", big-endian") : QString();
        const auto row = [&](const char *name, Pattern p) {
            p.bigEndian = bigEndian;
            QTest::newRow(qPrintable(QLatin1String(name) + order)) << p;
        };
        row("gray 24, none", Pattern{PHOTOMETRIC_MINISBLACK, 24, 1, COMPRESSION_NONE});
        row("gray 24, LZW", Pattern{PHOTOMETRIC_MINISBLACK, 24, 1, COMPRESSION_LZW});
        row("gray 24, none, tiles", Pattern{PHOTOMETRIC_MINISBLACK, 24, 1, COMPRESSION_NONE, true});
        row("rgb 24, deflate", Pattern{PHOTOMETRIC_RGB, 24, 3, COMPRESSION_ADOBE_DEFLATE});
        row("gray 12, LZW", Pattern{PHOTOMETRIC_MINISBLACK, 12, 1, COMPRESSION_LZW});
    }
}

// Samples of depths libtiff hands over as stored (24-bit ones as 3-byte words in the machine's
// order, swapped from a big-endian file), against the box of the samples written: every byte.
void TiffBlocksTest::deepSamplesGiveTheBoxOfTheirLevels()
{
    QFETCH(Pattern, pattern);
    const QSize size(1203, 1001);
    const QString path = writePattern(m_dir.filePath(QStringLiteral("deep.tif")), pattern, size);
    QCOMPARE(failureOf(path), QString());
    const QByteArray want = bytesOf(samplesBox(pattern, size));
    QCOMPARE(bytesOf(loadedWithThreads(path, 1)), want);
    QCOMPARE(bytesOf(loadedWithThreads(path, 2)), want);
}

void TiffBlocksTest::differencesGiveTheBoxOfTheSamplesStored_data()
{
    QTest::addColumn<Pattern>("pattern");
    const auto differences = [](Pattern p, bool bigEndian) {
        p.predictor = PREDICTOR_HORIZONTAL;
        p.bigEndian = bigEndian;
        return p;
    };
    const Pattern rgb{PHOTOMETRIC_RGB, 16, 3, COMPRESSION_LZW}, gray{PHOTOMETRIC_MINISBLACK, 16, 1, COMPRESSION_ADOBE_DEFLATE, true},
        inks{PHOTOMETRIC_SEPARATED, 16, 4, COMPRESSION_LZW}, rgbTiles{PHOTOMETRIC_RGB, 16, 3, COMPRESSION_ADOBE_DEFLATE, true};
    QTest::newRow("rgb 16, LZW strips") << differences(rgb, false);
    QTest::newRow("rgb 16, LZW strips, big-endian") << differences(rgb, true);
    QTest::newRow("gray 16, deflate tiles") << differences(gray, false);
    QTest::newRow("inks 16, LZW strips, big-endian") << differences(inks, true);
    QTest::newRow("rgb 16, deflate tiles, big-endian") << differences(rgbTiles, true);
    QTest::newRow("rgb 8, deflate tiles") << differences(Pattern{PHOTOMETRIC_RGB, 8, 3, COMPRESSION_ADOBE_DEFLATE, true}, false);
}

// Noise stored as differences from the pixel before (in either byte order) gives, on one thread
// or two, every box byte the same noise stored as it is gives: a sum carried wrong, restarted
// or taken twice shows.
void TiffBlocksTest::differencesGiveTheBoxOfTheSamplesStored()
{
    QFETCH(Pattern, pattern);
    Pattern asStored = pattern;
    asStored.predictor = PREDICTOR_NONE;
    asStored.bigEndian = false;
    const QString stored = writePattern(m_dir.filePath(QStringLiteral("stored.tif")), asStored, QSize(1203, 1001));
    const QString path = writePattern(m_dir.filePath(QStringLiteral("differences.tif")), pattern, QSize(1203, 1001));
    TIFF *t = TIFFOpen(path.toLocal8Bit().constData(), "r");
    std::uint16_t predictor = PREDICTOR_NONE;
    QVERIFY(t && TIFFGetField(t, TIFFTAG_PREDICTOR, &predictor) && TIFFIsByteSwapped(t) == pattern.bigEndian);
    TIFFClose(t);
    QCOMPARE(predictor, std::uint16_t(PREDICTOR_HORIZONTAL));
    const QByteArray want = bytesOf(loadedWithThreads(stored, 1));
    QCOMPARE(loadedWithThreads(path, 1).size(), QSize(152, 126));
    QCOMPARE(bytesOf(loadedWithThreads(path, 1)), want);
    QCOMPARE(bytesOf(loadedWithThreads(path, 2)), want);
}

void TiffBlocksTest::jpegAtAScaledDctMatchesAFullDecode_data()
{
    QTest::addColumn<Pattern>("pattern");
    QTest::addColumn<QSize>("size");
    QTest::newRow("ycbcr 4:2:0, strips, 1/8") << Pattern{PHOTOMETRIC_YCBCR, 8, 3, COMPRESSION_JPEG, false, true} << QSize(1600, 1200);
    QTest::newRow("ycbcr 4:2:0, tiles, 1/4") << Pattern{PHOTOMETRIC_YCBCR, 8, 3, COMPRESSION_JPEG, true, true} << QSize(700, 500);
    QTest::newRow("rgb, strips, 1/2") << Pattern{PHOTOMETRIC_RGB, 8, 3, COMPRESSION_JPEG, false, true} << QSize(400, 290);
    QTest::newRow("rgb, tiles, 1/8") << Pattern{PHOTOMETRIC_RGB, 8, 3, COMPRESSION_JPEG, true, true} << QSize(1500, 1400);
    QTest::newRow("gray, strips, 1/8") << Pattern{PHOTOMETRIC_MINISBLACK, 8, 1, COMPRESSION_JPEG, false, true, 8} << QSize(1300, 1250);
    QTest::newRow("gray, one strip, full size") << Pattern{PHOTOMETRIC_MINISBLACK, 8, 1, COMPRESSION_JPEG, false, true, 200} << QSize(150, 100);
}

// Box pixels from blocks decoded at 1/2 to 1/8 of their size, against libtiff's decode of every
// pixel averaged into the same box: a block misplaced or a colour space mistaken shows.
void TiffBlocksTest::jpegAtAScaledDctMatchesAFullDecode()
{
    QFETCH(Pattern, pattern);
    QFETCH(QSize, size);
    const QString path = writePattern(m_dir.filePath(QStringLiteral("jpeg.tif")), pattern, size);
    const velmora::LoadedPhoto photo = LoadPhoto(path);
    QCOMPARE(photo.pixelSize, size);
    const QImage reference = fullDecodeBox(path);
    QCOMPARE(photo.picture.size(), reference.size());
    QList<QPoint> every;
    for (int y = 0; y < reference.height(); ++y)
        for (int x = 0; x < reference.width(); ++x)
            every.append(QPoint(x, y));
    // A box pixel takes one or two scaled pixels, whose centres stand up to half of one away from
    // its own: a few levels on a slope, never more than 8, and about 2 on average.
    const QString mismatch = mismatchAt(photo.picture, reference, every, 8);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    int total = 0;
    for (QPoint at : every)
        total += colourDistance(photo.picture.pixelColor(at), reference.pixelColor(at));
    QVERIFY2(total <= 2 * every.size(), qPrintable(QString::number(double(total) / double(every.size()))));
}

void TiffBlocksTest::tinyTilesLoadOrFailWithinTheBudget_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("tile");
    QTest::addColumn<QString>("message"); // "{}" for the file's size in KB
    QTest::newRow("4096 tiles of 16 x 16") << QSize(1024, 1024) << 16 << QString();
    QTest::newRow("65536 tiles of 16 x 16 in 512 KB")
        << QSize(4096, 4096) << 16 << QString::fromStdString(Text(velmora::photo::tiff::kTooMuchWork, {"65536", "16", "16", "{}"}));
    QTest::newRow("1049600 tiles")
        << QSize(16400, 16384) << 16 << QString::fromStdString(Text(velmora::photo::tiff::kTooManyBlocks, {"1049600", "1048576"}));
}

// Each ends at once: a page of tiny tiles costs what its blocks cost, within a budget set by the
// file's own size, or fails before the first is decoded.
void TiffBlocksTest::tinyTilesLoadOrFailWithinTheBudget()
{
    QFETCH(QSize, size);
    QFETCH(int, tile);
    QFETCH(QString, message);
    const QByteArray bytes = sharedTiles(std::uint32_t(size.width()), std::uint32_t(size.height()), std::uint32_t(tile));
    const QString path = m_dir.write(QStringLiteral("tiles.tif"), bytes);
    QCOMPARE(failureOf(path), QString(message).replace(QStringLiteral("{}"), QString::number((bytes.size() + 1023) / 1024)));
    if (message.isEmpty()) {
        const velmora::LoadedPhoto photo = LoadPhoto(path);
        QCOMPARE(photo.pixelSize, size);
        QCOMPARE(photo.picture.pixelColor(75, 75), QColor(128, 128, 128));
    }
}

void TiffBlocksTest::profiledPagesMatchTheColourManagedReference_data()
{
    QTest::addColumn<Kind>("kind");
    Kind cmyk{PHOTOMETRIC_SEPARATED, 8, 4, COMPRESSION_LZW};
    cmyk.profile = "default_cmyk.icc";
    Kind adobe{PHOTOMETRIC_RGB, 16, 3, COMPRESSION_LZW};
    adobe.profile = "a98.icc";
    QTest::newRow("cmyk 8, LZW, a CMYK profile") << cmyk;
    QTest::newRow("rgb 16, LZW, Adobe RGB") << adobe;
}

// The page's own profile converts the box to sRGB: CMYK as inks through it, not the plain formula.
void TiffBlocksTest::profiledPagesMatchTheColourManagedReference()
{
    QFETCH(Kind, kind);
    const QString path = m_dir.filePath(QStringLiteral("profiled.tif"));
    TIFF *t = TIFFOpen(path.toLocal8Bit().constData(), "w");
    QVERIFY(t);
    const bool ok = writePage(t, kind, QSize(800, 600), 1);
    TIFFClose(t);
    QVERIFY(ok);
    const QImage picture = LoadPhoto(path).picture;
    for (int q = 0; q < 4; ++q) {
        const std::vector<std::uint32_t> s = samplesOf(kind, q);
        const QColor c = kQuadrants[q];
        const QString colour = kind.photometric == PHOTOMETRIC_SEPARATED
                                   ? QStringLiteral("cmyk(%1,%2,%3,%4)").arg(s[0]).arg(s[1]).arg(s[2]).arg(s[3])
                                   : QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
        const QColor want = referenceOf(colour, kind.profile);
        const QColor got = picture.pixelColor((q % 2 ? 3 : 1) * picture.width() / 4, (q / 2 ? 3 : 1) * picture.height() / 4);
        QVERIFY2(colourDistance(got, want) <= 4, qPrintable(QStringLiteral("quadrant %1: %2 vs %3").arg(q).arg(got.name(), want.name())));
    }
}

QTEST_GUILESS_MAIN(TiffBlocksTest)
#include "tiff_blocks_test.moc"
