// The TIFF reader on damaged files: strips cut short or lying past the end fail in words a person
// understands (the codec's, or the row where the file ends), and nothing of libtiff's reaches
// standard error.
#include "photo_loading.h"
#include "photo_test_support.h"
#include "core/failure.h"
#include "tiff/tiff_failures.h"
#include "tiff_fixtures.h"

#include <QTest>

using velmora::LoadPhoto;
using namespace photo_test;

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
        const QString whole = path("whole.tif"), cut = path("cut.tif");
        TIFF *t = TIFFOpen(whole.toLocal8Bit().constData(), "w");
        QVERIFY(t && writePage(t, kind, QSize(400, 300), 1));
        TIFFClose(t);
        TIFF *in = TIFFOpen(whole.toLocal8Bit().constData(), "r");
        TIFF *out = TIFFOpen(cut.toLocal8Bit().constData(), "w");
        QVERIFY(in && out);
        setFields(out, kind, QSize(400, 300), 1);
        std::uint32_t tablesLength = 0;
        void *tables = nullptr;
        if (TIFFGetField(in, TIFFTAG_JPEGTABLES, &tablesLength, &tables)) // shared by every strip
            TIFFSetField(out, TIFFTAG_JPEGTABLES, tablesLength, tables);
        std::vector<char> raw(size_t(TIFFRawStripSize(in, 1)) + 1024);
        for (tstrip_t s = 0; s < TIFFNumberOfStrips(in); ++s) {
            const tmsize_t got = TIFFReadRawStrip(in, s, raw.data(), tmsize_t(raw.size()));
            QVERIFY(got > 0);
            QVERIFY(TIFFWriteRawStrip(out, s, raw.data(), s == 1 ? got / 2 : got) > 0);
        }
        TIFFClose(in);
        TIFFClose(out);
        const QString failure = failureOf(cut);
        QVERIFY2(!failure.isEmpty() && !failure.contains(cut), qPrintable(QString::number(kind.compression) + ": " + failure));
        if (kind.compression == COMPRESSION_LZW)
            QVERIFY2(failure.contains("LZWDecode"), qPrintable(failure));
        if (kind.compression == COMPRESSION_JPEG) // libjpeg's words, the strip before decoded
            QCOMPARE(failure, QStringLiteral("Premature end of JPEG file"));
    }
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
