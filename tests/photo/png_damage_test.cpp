// The PNG files the reader must refuse, in words a person can act on, and the damaged or
// hostile ones it must still load: the data the box needs decides. Built twice, as png_test.
#include "photo_loading.h"
#include "photo_test_support.h"
#include "png_fixtures.h"
#include "png/png_failures.h"
#include "png/png_inflate.h"

#include <QTest>

using velmora::LoadPhoto;
using namespace photo_test;
using namespace png_fixtures;

namespace {

// Where the first chunk of `type` starts (its length field).
qsizetype chunkAt(const QByteArray &png, const char *type) { return png.indexOf(type) - 4; }

// `png` with its first `type` chunk's CRC (or, `offset` >= 0, the data byte at it) turned over.
QByteArray damaged(QByteArray png, const char *type, qsizetype offset = -1)
{
    const qsizetype at = chunkAt(png, type);
    const auto length = qsizetype(quint32(quint8(png[at])) << 24 | quint32(quint8(png[at + 1])) << 16
                                  | quint32(quint8(png[at + 2])) << 8 | quint32(quint8(png[at + 3])));
    const qsizetype byte = offset >= 0 ? at + 8 + offset : at + 8 + length;
    png[byte] = char(~png[byte]);
    return png;
}

const Kind kRgb{2, 8, false};
const QSize kSize(300, 200);

// 1000000 x 100 fits to 152 x 0: only the first row's data is needed, and checked.
QByteArray wideGray(const QList<QByteArray> &chunks) { return pngFile(ihdr(1000000, 100, 8, 0), chunks); }

} // namespace

class PngDamageTest : public QObject {
    Q_OBJECT

    FixtureDir m_dir;

private slots:
    void initTestCase()
    {
        velmora::SetUpPhotoReaders();
        QVERIFY(m_dir.isValid());
    }

    void theInflaterIsTheOneNamed() { QCOMPARE(QString(velmora::photo::png::InflaterName()), QString(VELMORA_EXPECTED_INFLATER)); }

    void damagedFilesFailInWordsThatSayWhy_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QByteArray good = makePng(kRgb, kSize, false);
        const QByteArray rows = filteredRows(kRgb, kSize, false);
        QTest::newRow("truncated") << good.left(good.size() / 3) << named(png::kEndsEarly);
        QTest::newRow("cut after the header") << good.left(33) << named(png::kEndsEarly);
        QTest::newRow("IDAT CRC") << damaged(good, "IDAT") << named(png::kCrcError, {"IDAT"});
        QTest::newRow("IHDR CRC") << damaged(good, "IHDR") << named(png::kCrcError, {"IHDR"});
        QTest::newRow("PLTE CRC") << damaged(makePng(Kind{3, 8, false}, kSize, false), "PLTE") << named(png::kCrcError, {"PLTE"});
        QByteArray noPng = good;
        noPng[1] = 'Q';
        QTest::newRow("not a PNG") << noPng << named(png::kNotPng);
        QTest::newRow("huge IHDR") << pngFile(ihdr(100000, 100000, 8, 2), {}) << tooLarge(100000, 100000);
        QTest::newRow("no pixels") << pngFile(ihdr(0, 10, 8, 2), {}) << named(velmora::photo::kNoPixels);
        QTest::newRow("bit depth 3") << pngFile(ihdr(10, 10, 3, 0), {}) << named(png::kBadBitDepth, {"3", "0"});
        QTest::newRow("16-bit palette") << pngFile(ihdr(10, 10, 16, 3), {}) << named(png::kBadBitDepth, {"16", "3"});
        QTest::newRow("colour type 5") << pngFile(ihdr(10, 10, 8, 5), {}) << named(png::kBadColourType, {"5"});
        QByteArray interlace2 = ihdr(10, 10, 8, 2);
        interlace2[8 + 12] = 2;
        QTest::newRow("interlace 2") << pngFile(pngChunk("IHDR", interlace2.mid(8, 13)), {}) << named(png::kBadInterlace, {"2"});
        QTest::newRow("IHDR not first") << pngFile(pngChunk("gAMA", be32(45455)) + ihdr(10, 10, 8, 2), {})
                                        << named(png::kMissingIhdr);
        QTest::newRow("no PLTE") << pngFile(ihdr(10, 10, 8, 3), {pngChunk("IDAT", zlibOf(QByteArray(110, '\0')))})
                                 << named(png::kMissingPalette);
        QTest::newRow("unknown critical chunk") << pngFile(ihdr(10, 10, 8, 0), {pngChunk("ABCD", "x")})
                                                << named(png::kUnknownCritical, {"ABCD"});
        QTest::newRow("no IDAT") << pngFile(ihdr(10, 10, 8, 0), {}) << named(png::kNoImageData);
        QByteArray badFilter = rows;
        badFilter[qsizetype(901) * 7] = 9; // row 7's filter byte
        QTest::newRow("filter type 9") << pngFile(ihdr(300, 200, 8, 2), {pngChunk("IDAT", zlibOf(badFilter))})
                                       << named(png::kBadFilter, {"9", "7"});
        // Rows of Paeth's filter are taken a few ahead: their failures still name their own row.
        const QByteArray paeth = filteredRows(kRgb, kSize, false, {4});
        QByteArray badPaeth = paeth;
        badPaeth[qsizetype(901) * 7] = 9;
        QTest::newRow("filter type 9 after Paeth rows") << pngFile(ihdr(300, 200, 8, 2), {pngChunk("IDAT", zlibOf(badPaeth))})
                                                        << named(png::kBadFilter, {"9", "7"});
        QTest::newRow("Paeth rows short") << pngFile(ihdr(300, 200, 8, 2), {pngChunk("IDAT", zlibOf(paeth.left(901 * 198)))})
                                          << named(png::kNotEnoughData);
        QTest::newRow("not zlib") << pngFile(ihdr(300, 200, 8, 2), {pngChunk("IDAT", "\x78\x02....")}) << named(png::kBadZlibHeader);
        QTest::newRow("damaged deflate") << damaged(good, "IDAT", 40) << named(png::kDamagedData);
        // 900 megapixels claimed, a few rows of data: ends at the data's end, nothing padded.
        QTest::newRow("big IHDR, little data") << pngFile(ihdr(30000, 30000, 8, 2), {pngChunk("IDAT", zlibOf(QByteArray(10 * 90001, '\0')))})
                                               << named(png::kNotEnoughData);
        // Large enough to be inflated on a second thread: its failures come back to the load.
        const QByteArray large = makePng(Kind{0, 8, false}, QSize(2100, 2000), false);
        QTest::newRow("large, IDAT CRC") << damaged(large, "IDAT") << named(png::kCrcError, {"IDAT"});
        QTest::newRow("large, truncated") << large.left(large.size() / 2) << named(png::kEndsEarly);
        // A box 0 pixels high still needs the first row.
        QTest::newRow("152 x 0, empty IDAT") << wideGray({pngChunk("IDAT", {})}) << named(png::kNotEnoughData);
        const QByteArray wideRow = zlibOf(QByteArray(1000001, '\0'));
        QTest::newRow("152 x 0, cut mid-IDAT") << wideGray({pngChunk("IDAT", wideRow)}).left(33 + 8 + 100) << named(png::kEndsEarly);
        QTest::newRow("152 x 0, half a row") << wideGray({pngChunk("IDAT", zlibOf(QByteArray(500000, '\0')))})
                                             << named(png::kNotEnoughData);
    }

    void damagedFilesFailInWordsThatSayWhy()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QCOMPARE(failureOf(m_dir.write("damaged.png", bytes)), message);
    }

    // Damage the picture does not need: it loads, as any common reader opens it.
    void harmlessDamageLoads_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QByteArray>("intact"); // the same picture undamaged: the box must be its box
        const QByteArray plain = makePng(kRgb, kSize, false);
        QByteArray text = pngChunk("tEXt", QByteArray("Comment\0hello", 13));
        text[text.size() - 1] = char(~text[text.size() - 1]);
        QTest::newRow("tEXt CRC") << makePng(kRgb, kSize, false, {text}) << kSize << plain;
        QTest::newRow("gAMA CRC") << damaged(makePng(kRgb, kSize, false, {pngChunk("gAMA", be32(100000))}), "gAMA") << kSize
                                  << plain;
        QTest::newRow("one byte a chunk") << makePng(kRgb, QSize(40, 30), false, {}, 1) << QSize(40, 30)
                                          << makePng(kRgb, QSize(40, 30), false);
        QTest::newRow("no IEND") << plain.chopped(12) << kSize << plain;
        const QByteArray wide = wideGray({pngChunk("IDAT", zlibOf(QByteArray(1000001, '\0')))});
        QTest::newRow("152 x 0, one row") << wide << QSize(1000000, 100) << wide;
    }

    void harmlessDamageLoads()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QFETCH(QByteArray, intact);
        const QString path = m_dir.write("harmless.png", bytes);
        QCOMPARE(failureOf(path), QString());
        const velmora::LoadedPhoto photo = LoadPhoto(path);
        QCOMPARE(photo.pixelSize, size);
        QCOMPARE(photo.picture, LoadPhoto(m_dir.write("intact.png", intact)).picture);
    }

    // A damaged gAMA is dropped: the box is as if the file had none; a sound one changes it.
    void damagedColourChunkIsIgnored()
    {
        const QByteArray gamma = pngChunk("gAMA", be32(100000)); // linear
        const QImage plain = LoadPhoto(m_dir.write("plain.png", makePng(kRgb, kSize, false))).picture;
        const QImage broken = LoadPhoto(m_dir.write("broken.png", damaged(makePng(kRgb, kSize, false, {gamma}), "gAMA"))).picture;
        const QImage linear = LoadPhoto(m_dir.write("linear.png", makePng(kRgb, kSize, false, {gamma}))).picture;
        QCOMPARE(largestDifference(broken, plain), 0);
        QVERIFY(largestDifference(linear, plain) > 20);
    }

    // Four ancillary chunks of 2^31 - 1 bytes each, never written (a sparse file): skipped by
    // seeking, so the 8 GiB file loads as the small picture it holds.
    void giantAncillaryChunksAreSkipped()
    {
        const QByteArray good = makePng(kRgb, kSize, false);
        QFile file(m_dir.filePath("sparse.png"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(good.left(33));
        for (const char *type : {"zzZz", "iCCP", "tEXt", "eXIf"}) {
            file.write(be32(0x7FFFFFFF) + type);
            QVERIFY(file.seek(file.pos() + 0x7FFFFFFF + 4));
        }
        file.write(good.mid(33));
        file.close();
        const velmora::LoadedPhoto photo = LoadPhoto(file.fileName());
        QCOMPARE(photo.pixelSize, kSize);
        QCOMPARE(largestDifference(photo.picture, LoadPhoto(m_dir.write("small.png", good)).picture), 0);
    }
};

QTEST_MAIN(PngDamageTest)
#include "png_damage_test.moc"
