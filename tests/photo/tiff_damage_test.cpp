// The TIFF reader on damaged files: strips cut short or lying past the end fail in words a person
// understands (the codec's, or the row where the file ends), and nothing of libtiff's reaches
// standard error.
#include "photo_loading.h"
#include "photo_test_support.h"
#include "core/failure.h"
#include "tiff/tiff_failures.h"
#include "tiff_fixtures.h"

#include <QTest>

#include <functional>

using velmora::LoadPhoto;
using namespace photo_test;

namespace {

// A page of `kind` written to `whole`, then copied to `cut` block by block with each block's
// stored bytes cut to keep(block, bytes).
bool rewritten(const Kind &kind, QSize size, const QString &whole, const QString &cut,
               const std::function<tmsize_t(std::uint32_t, tmsize_t)> &keep)
{
    TIFF *t = TIFFOpen(whole.toLocal8Bit().constData(), "w");
    const bool written = t && writePage(t, kind, size, 1);
    if (t)
        TIFFClose(t);
    TIFF *in = TIFFOpen(whole.toLocal8Bit().constData(), "r");
    TIFF *out = TIFFOpen(cut.toLocal8Bit().constData(), "w");
    bool ok = written && in && out;
    if (ok) {
        setFields(out, kind, size, 1);
        std::uint32_t tablesLength = 0;
        void *tables = nullptr;
        if (TIFFGetField(in, TIFFTAG_JPEGTABLES, &tablesLength, &tables)) // shared by every block
            TIFFSetField(out, TIFFTAG_JPEGTABLES, tablesLength, tables);
        const bool tiled = TIFFIsTiled(in);
        const std::uint32_t blocks = tiled ? TIFFNumberOfTiles(in) : TIFFNumberOfStrips(in);
        for (std::uint32_t b = 0; ok && b < blocks; ++b) {
            std::vector<char> raw(size_t(TIFFGetStrileByteCount(in, b)));
            const tmsize_t got = tiled ? TIFFReadRawTile(in, b, raw.data(), tmsize_t(raw.size()))
                                       : TIFFReadRawStrip(in, b, raw.data(), tmsize_t(raw.size()));
            const tmsize_t kept = got > 0 ? keep(b, got) : 0;
            ok = kept > 0 && (tiled ? TIFFWriteRawTile(out, b, raw.data(), kept) : TIFFWriteRawStrip(out, b, raw.data(), kept)) > 0;
        }
    }
    if (in)
        TIFFClose(in);
    if (out)
        TIFFClose(out);
    return ok;
}

} // namespace

class TiffDamageTest : public QObject {
    Q_OBJECT

    FixtureDir m_dir;

    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private slots:
    void initTestCase()
    {
        velmora::SetUpPhotoReaders();
        QVERIFY(m_dir.isValid());
    }

    void damagedStripsAreReportedInLibtiffsWords();
    void jpegBlocksEndingWhereTheirEndMarkerWouldLoad_data();
    void jpegBlocksEndingWhereTheirEndMarkerWouldLoad();
    void jpegTilesNarrowerThanThePageSaysFail();
    void nothingReachesStandardError();
};

// JPEG tiles of 64 x 48 declared as tiles of 128 x 48: each block holds half the pixels it should.
void TiffDamageTest::jpegTilesNarrowerThanThePageSaysFail()
{
    const Kind kind{PHOTOMETRIC_RGB, 8, 3, COMPRESSION_JPEG, false, true};
    const QString whole = path("tiles.tif"), narrow = path("narrow.tif");
    TIFF *t = TIFFOpen(whole.toLocal8Bit().constData(), "w");
    QVERIFY(t && writePage(t, kind, QSize(1280, 960), 1));
    TIFFClose(t);
    TIFF *in = TIFFOpen(whole.toLocal8Bit().constData(), "r");
    TIFF *out = TIFFOpen(narrow.toLocal8Bit().constData(), "w");
    QVERIFY(in && out);
    setFields(out, kind, QSize(1280, 960), 1);
    TIFFSetField(out, TIFFTAG_TILEWIDTH, 128u);
    std::uint32_t tablesLength = 0;
    void *tables = nullptr;
    QVERIFY(TIFFGetField(in, TIFFTAG_JPEGTABLES, &tablesLength, &tables));
    TIFFSetField(out, TIFFTAG_JPEGTABLES, tablesLength, tables);
    std::vector<char> raw(size_t(TIFFTileSize(in)) * 2);
    for (ttile_t tile = 0; tile < TIFFNumberOfTiles(out); ++tile) {
        const tmsize_t got = TIFFReadRawTile(in, tile, raw.data(), tmsize_t(raw.size()));
        QVERIFY(got > 0 && TIFFWriteRawTile(out, tile, raw.data(), got) > 0);
    }
    TIFFClose(in);
    TIFFClose(out);
    QCOMPARE(failureOf(narrow), QString::fromStdString(Text(velmora::photo::tiff::kJpegBlockShort)));
}

// Strips cut short or lying past the end: the file is damaged, in libtiff's words.
void TiffDamageTest::damagedStripsAreReportedInLibtiffsWords()
{
    // Uncompressed: 100 x 100 claimed, 100 bytes there.
    const QString past = m_dir.write("past-end.tif", handMade(grayPage(100, 100, 8 + 2 + 12 * 8 + 4, 10000)) + QByteArray(100, 'x'));
    QCOMPARE(failureOf(past), QString::fromStdString(Text(velmora::photo::tiff::kCutShortAt, {"1"}))); // row 0 is there

    // A whole page rewritten with its middle strip cut to half its bytes: the codec's words, or
    // for a codec that only warns (CCITT, JPEG), the warning's; never the file's name.
    const Kind kinds[] = {{PHOTOMETRIC_RGB, 8, 3, COMPRESSION_LZW, false, false, 0, 100},
                          {PHOTOMETRIC_RGB, 8, 3, COMPRESSION_ADOBE_DEFLATE, false, false, 0, 100},
                          {PHOTOMETRIC_MINISWHITE, 1, 1, COMPRESSION_CCITTFAX4, false, false, 0, 100},
                          {PHOTOMETRIC_MINISWHITE, 1, 1, COMPRESSION_CCITTFAX3, false, false, 0, 100},
                          {PHOTOMETRIC_RGB, 8, 3, COMPRESSION_JPEG, false, false, 0, 96},
                          {PHOTOMETRIC_RGB, 16, 3, COMPRESSION_PACKBITS, false, false, 0, 100}};
    for (const Kind &kind : kinds) {
        const QString cut = path("cut.tif");
        QVERIFY(rewritten(kind, QSize(400, 300), path("whole.tif"), cut,
                          [](std::uint32_t block, tmsize_t bytes) { return block == 1 ? bytes / 2 : bytes; }));
        const QString failure = failureOf(cut);
        QVERIFY2(!failure.isEmpty() && !failure.contains(cut), qPrintable(QString::number(kind.compression) + ": " + failure));
        if (kind.compression == COMPRESSION_LZW)
            QVERIFY2(failure.contains("LZWDecode"), qPrintable(failure));
        if (kind.compression == COMPRESSION_JPEG) // libjpeg's words, the strip before decoded
            QCOMPARE(failure, QStringLiteral("Corrupt JPEG data: premature end of data segment"));
    }

    // A tile in the middle cut short: the codec's words name the row the tile starts at, where
    // libtiff's name a scanline of the tile.
    for (const int compression : {COMPRESSION_ADOBE_DEFLATE, COMPRESSION_LZW}) {
        const Kind tiles{PHOTOMETRIC_RGB, 8, 3, std::uint16_t(compression), false, true};
        const QString cut = path("cut-tile.tif");
        QVERIFY(rewritten(tiles, QSize(400, 300), path("whole.tif"), cut,
                          [](std::uint32_t block, tmsize_t bytes) { return block == 8 ? bytes / 2 : bytes; }));
        const QString failure = failureOf(cut);
        QVERIFY2(failure.contains(QStringLiteral(" row 48")) && !failure.contains(QStringLiteral("scanline")), qPrintable(failure));
    }
}

void TiffDamageTest::jpegBlocksEndingWhereTheirEndMarkerWouldLoad_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("cut");         // bytes cut from the end of block 1 (2: its end marker alone)
    QTest::addColumn<QString>("message"); // empty: the box of the page as written
    QTest::addColumn<QSize>("size");
    const Kind ycbcr{PHOTOMETRIC_RGB, 8, 3, COMPRESSION_JPEG, false, false, 0, 16};
    const Kind tiles{PHOTOMETRIC_RGB, 8, 3, COMPRESSION_JPEG, false, true};
    const Kind gray{PHOTOMETRIC_MINISBLACK, 8, 1, COMPRESSION_JPEG, false, false, 0, 16};
    const Kind inks{PHOTOMETRIC_SEPARATED, 8, 4, COMPRESSION_JPEG, false, false, 0, 16};                         // libtiff's decoder
    const Kind planes{PHOTOMETRIC_MINISBLACK, 8, 2, COMPRESSION_JPEG, true, false, EXTRASAMPLE_UNASSALPHA, 16}; // libtiff's RGBA
    const QString shortfall = QStringLiteral("Corrupt JPEG data: premature end of data segment");
    QTest::newRow("ycbcr strips, no end marker") << ycbcr << 2 << QString() << QSize(600, 400);
    QTest::newRow("ycbcr tiles, no end marker") << tiles << 2 << QString() << QSize(600, 400);
    QTest::newRow("gray strips, no end marker") << gray << 2 << QString() << QSize(600, 400);
    QTest::newRow("inks strips, no end marker") << inks << 2 << QString() << QSize(600, 400);
    QTest::newRow("gray + alpha planes, no end marker") << planes << 2 << QString() << QSize(600, 400);
    QTest::newRow("ycbcr strips, 40 bytes short") << ycbcr << 42 << shortfall << QSize(600, 400);
    QTest::newRow("gray strips, 40 bytes short") << gray << 42 << shortfall << QSize(600, 400);
    QTest::newRow("inks strips, 40 bytes short") << inks << 42 << shortfall << QSize(600, 400);
    QTest::newRow("gray + alpha planes, 40 bytes short") << planes << 42 << shortfall << QSize(600, 400);
    // Planes of one strip each, too large for libtiff's RGBA: a scanline of each plane in turn.
    Kind onePlaneStrip = planes;
    onePlaneStrip.rowsPerStrip = 100000;
    QTest::newRow("gray + alpha planes of one strip, no end marker") << onePlaneStrip << 2 << QString() << QSize(3000, 2000);
    QTest::newRow("gray + alpha planes of one strip, 40 bytes short") << onePlaneStrip << 42 << shortfall << QSize(3000, 2000);
}

// Every block's data ending where its end marker would come: libjpeg supplies the marker and the
// block is whole, so the box is the page's own; data that ends before the last pixels fails.
void TiffDamageTest::jpegBlocksEndingWhereTheirEndMarkerWouldLoad()
{
    QFETCH(Kind, kind);
    QFETCH(int, cut);
    QFETCH(QString, message);
    QFETCH(QSize, size);
    const QString whole = path("whole.tif"), cutShort = path("no-end.tif");
    QVERIFY(rewritten(kind, size, whole, cutShort, [cut](std::uint32_t block, tmsize_t bytes) {
        return cut == 2 || block == 1 ? bytes - cut : bytes;
    }));
    QCOMPARE(failureOf(cutShort), message);
    if (!message.isEmpty())
        return;
    const QImage want = LoadPhoto(whole).picture;
    QCOMPARE(want.size(), velmora::FitIntoBox(size));
    QCOMPARE(LoadPhoto(cutShort).picture, want);
}

// libtiff's errors and warnings become the message alone: standard error stays empty.
void TiffDamageTest::nothingReachesStandardError()
{
    const QString png = m_dir.write("png.tif", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    std::vector<Entry> entries = grayPage(1, 1, 8 + 2 + 12 * 9 + 4, 1);
    entries.push_back({65000, 3, 1, 7}); // an unknown private tag: libtiff warns
    const QString warned = m_dir.write("warned.tif", handMade(entries) + QByteArray(1, '\x80'));
    QString pngFailure, warnedFailure;
    const QByteArray printed = standardErrorOf([&] {
        pngFailure = failureOf(png);
        warnedFailure = failureOf(warned);
    });
    QVERIFY(!pngFailure.isEmpty());
    QCOMPARE(warnedFailure, QString());
    QCOMPARE(printed, QByteArray());
}

QTEST_GUILESS_MAIN(TiffDamageTest)
#include "tiff_damage_test.moc"
