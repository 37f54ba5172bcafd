// The TIFF reader against pages of every kind made here with libtiff: each page holds an upright
// picture of four coloured quadrants, so the box picture shows whether the colours, the size and
// the turn are right; and small hostile files that must end promptly with their message.
#include "photo_loading.h"
#include "photo_test_support.h"
#include "core/failure.h"
#include "tiff/tiff_failures.h"
#include "tiff_fixtures.h"

#include <QTest>

using velmora::LoadPhoto;
using namespace photo_test;

class TiffTest : public QObject {
    Q_OBJECT

    FixtureDir m_dir;

    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private slots:
    void initTestCase()
    {
        velmora::SetUpPhotoReaders();
        QVERIFY(m_dir.isValid());
    }

    void everyKindShowsItsQuadrantsUpright_data();
    void everyKindShowsItsQuadrantsUpright();
    void oneStripLargerThanABlockIsReadByScanline_data();
    void oneStripLargerThanABlockIsReadByScanline();
    void largestPageLastOfEquals();
    void tenThousandPagesInOnePass();
    void hostileFilesEndWithTheirMessage_data();
    void hostileFilesEndWithTheirMessage();
    void aLargeClaimOnSharedDataCostsOnlyTheBox();
    void thinLinesOfAGreyScanShowInEveryBoxRow();
};


void TiffTest::everyKindShowsItsQuadrantsUpright_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QSize>("upright");
    QTest::addColumn<int>("orientation");
    const auto row = [&](const char *name, Kind k, int orientation = 1, QSize upright = QSize(1000, 700)) {
        QTest::newRow(name) << k << upright << orientation;
    };
    row("gray 8, none", {PHOTOMETRIC_MINISBLACK, 8, 1, COMPRESSION_NONE});
    row("gray 16, LZW", {PHOTOMETRIC_MINISBLACK, 16, 1, COMPRESSION_LZW});
    row("gray 12, LZW", {PHOTOMETRIC_MINISBLACK, 12, 1, COMPRESSION_LZW});
    row("gray 4, deflate", {PHOTOMETRIC_MINISBLACK, 4, 1, COMPRESSION_ADOBE_DEFLATE});
    row("gray 1, min-is-white, PackBits", {PHOTOMETRIC_MINISWHITE, 1, 1, COMPRESSION_PACKBITS});
    row("gray 8, min-is-white, tiled", {PHOTOMETRIC_MINISWHITE, 8, 1, COMPRESSION_LZW, false, true});
    row("gray + alpha 8", {PHOTOMETRIC_MINISBLACK, 8, 2, COMPRESSION_LZW, false, false, EXTRASAMPLE_UNASSALPHA});
    row("palette 8, LZW", {PHOTOMETRIC_PALETTE, 8, 1, COMPRESSION_LZW});
    row("palette 4, PackBits, tiled", {PHOTOMETRIC_PALETTE, 4, 1, COMPRESSION_PACKBITS, false, true});
    row("palette 2, planar", {PHOTOMETRIC_PALETTE, 2, 1, COMPRESSION_NONE, true});
    row("rgb 8, LZW", {PHOTOMETRIC_RGB, 8, 3, COMPRESSION_LZW});
    row("rgb 8, one strip", {PHOTOMETRIC_RGB, 8, 3, COMPRESSION_LZW, false, false, 0, 100000});
    row("rgb 16, deflate, tiled", {PHOTOMETRIC_RGB, 16, 3, COMPRESSION_ADOBE_DEFLATE, false, true});
    row("rgb 8, planar", {PHOTOMETRIC_RGB, 8, 3, COMPRESSION_LZW, true});
    row("rgb 16, planar", {PHOTOMETRIC_RGB, 16, 3, COMPRESSION_NONE, true});
    row("rgba 8, unassociated", {PHOTOMETRIC_RGB, 8, 4, COMPRESSION_LZW, false, false, EXTRASAMPLE_UNASSALPHA});
    row("rgba 8, associated", {PHOTOMETRIC_RGB, 8, 4, COMPRESSION_LZW, false, false, EXTRASAMPLE_ASSOCALPHA});
    row("rgba 16, associated, tiled", {PHOTOMETRIC_RGB, 16, 4, COMPRESSION_NONE, false, true, EXTRASAMPLE_ASSOCALPHA});
    row("rgba 8, planar", {PHOTOMETRIC_RGB, 8, 4, COMPRESSION_NONE, true, false, EXTRASAMPLE_UNASSALPHA});
    row("cmyk 8, LZW", {PHOTOMETRIC_SEPARATED, 8, 4, COMPRESSION_LZW});
    row("cmyk 16, tiled", {PHOTOMETRIC_SEPARATED, 16, 4, COMPRESSION_ADOBE_DEFLATE, false, true});
    row("cmyk 8, planar", {PHOTOMETRIC_SEPARATED, 8, 4, COMPRESSION_NONE, true});
    row("jpeg, ycbcr", {PHOTOMETRIC_RGB, 8, 3, COMPRESSION_JPEG, false, false, 0, 16});
    row("jpeg, ycbcr, tiled", {PHOTOMETRIC_RGB, 8, 3, COMPRESSION_JPEG, false, true});
    // Deep samples: integers scaled by their depth, floats from 0 to 1, with and without a predictor.
    const auto deep = [](std::uint16_t photometric, std::uint16_t bits, std::uint16_t format, std::uint16_t compression,
                         std::uint16_t predictor = PREDICTOR_NONE, bool tiled = false, std::uint16_t extra = 0) {
        const auto colours = std::uint16_t(photometric == PHOTOMETRIC_RGB ? 3 : 1);
        return Kind{photometric, bits, std::uint16_t(colours + (extra ? 1 : 0)), compression, false, tiled, extra, 7, format, predictor};
    };
    row("gray 32, unsigned", deep(PHOTOMETRIC_MINISBLACK, 32, SAMPLEFORMAT_UINT, COMPRESSION_NONE));
    row("gray 32, unsigned, min-is-white", deep(PHOTOMETRIC_MINISWHITE, 32, SAMPLEFORMAT_UINT, COMPRESSION_LZW));
    row("rgb 32, unsigned, LZW, predictor 2", deep(PHOTOMETRIC_RGB, 32, SAMPLEFORMAT_UINT, COMPRESSION_LZW, PREDICTOR_HORIZONTAL));
    row("rgb 32, unsigned, tiled", deep(PHOTOMETRIC_RGB, 32, SAMPLEFORMAT_UINT, COMPRESSION_ADOBE_DEFLATE, PREDICTOR_NONE, true));
    row("gray 16, signed", deep(PHOTOMETRIC_MINISBLACK, 16, SAMPLEFORMAT_INT, COMPRESSION_NONE));
    row("rgb 32, signed, deflate", deep(PHOTOMETRIC_RGB, 32, SAMPLEFORMAT_INT, COMPRESSION_ADOBE_DEFLATE));
    row("gray 32, float", deep(PHOTOMETRIC_MINISBLACK, 32, SAMPLEFORMAT_IEEEFP, COMPRESSION_NONE));
    row("gray 64, float, LZW", deep(PHOTOMETRIC_MINISBLACK, 64, SAMPLEFORMAT_IEEEFP, COMPRESSION_LZW));
    row("rgb 32, float, deflate, predictor 3", deep(PHOTOMETRIC_RGB, 32, SAMPLEFORMAT_IEEEFP, COMPRESSION_ADOBE_DEFLATE, PREDICTOR_FLOATINGPOINT));
    row("rgb 64, float, LZW, predictor 3, tiled", deep(PHOTOMETRIC_RGB, 64, SAMPLEFORMAT_IEEEFP, COMPRESSION_LZW, PREDICTOR_FLOATINGPOINT, true));
    row("rgba 32, float, associated", deep(PHOTOMETRIC_RGB, 32, SAMPLEFORMAT_IEEEFP, COMPRESSION_LZW, PREDICTOR_FLOATINGPOINT, false, EXTRASAMPLE_ASSOCALPHA));
    row("gray 32 float, orientation 6", deep(PHOTOMETRIC_MINISBLACK, 32, SAMPLEFORMAT_IEEEFP, COMPRESSION_NONE), 6);
    const char *turned[] = {"", "1", "2", "3", "4", "5", "6", "7", "8"};
    for (int o = 1; o <= 8; ++o) {
        row(qPrintable(QStringLiteral("rgb 8, orientation %1").arg(turned[o])), {PHOTOMETRIC_RGB, 8, 3, COMPRESSION_LZW}, o);
        row(qPrintable(QStringLiteral("rgb 8 planar, orientation %1").arg(turned[o])),
            {PHOTOMETRIC_RGB, 8, 3, COMPRESSION_NONE, true}, o);
        row(qPrintable(QStringLiteral("gray 16 tiled, orientation %1").arg(turned[o])),
            {PHOTOMETRIC_MINISBLACK, 16, 1, COMPRESSION_LZW, false, true}, o);
    }
    // A portrait page stored on its side, 600 x 400 with Orientation 6: counted and shown upright.
    row("rgb 8, 600 x 400 stored, orientation 6", {PHOTOMETRIC_RGB, 8, 3, COMPRESSION_NONE}, 6, QSize(400, 600));
}

void TiffTest::everyKindShowsItsQuadrantsUpright()
{
    QFETCH(Kind, kind);
    QFETCH(QSize, upright);
    QFETCH(int, orientation);
    const QString file = path("kind.tif");
    TIFF *t = TIFFOpen(file.toLocal8Bit().constData(), "w");
    QVERIFY(t);
    const bool ok = writePage(t, kind, upright, orientation);
    TIFFClose(t);
    QVERIFY(ok);

    const velmora::LoadedPhoto photo = LoadPhoto(file);
    QCOMPARE(photo.pixelSize, upright);
    const QSize fit = velmora::FitIntoBox(upright);
    QCOMPARE(photo.picture.size(), fit);
    // JPEG is lossy and gets more room; the 4 for the other kinds covers rounding, such as that of
    // alpha multiplied in and divided out.
    const int tolerance = kind.compression == COMPRESSION_JPEG ? 12 : 4;
    for (int q = 0; q < 4; ++q) {
        // The middle of quadrant q, bit 0 choosing the column and bit 1 the row. In a 152 x 106
        // picture quadrant 3 is read at (114, 79), far from the borders where smoothing mixes
        // colours.
        const QPoint at((q % 2 ? 3 : 1) * fit.width() / 4, (q / 2 ? 3 : 1) * fit.height() / 4);
        const QColor got = photo.picture.pixelColor(at);
        const QColor want = expectedOf(kind, q);
        QVERIFY2(colourDistance(got, want, true) <= tolerance,
                 qPrintable(QStringLiteral("quadrant %1: %2 vs %3").arg(q).arg(got.name(QColor::HexArgb), want.name(QColor::HexArgb))));
    }
}

void TiffTest::oneStripLargerThanABlockIsReadByScanline_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("rgb 8, LZW") << Kind{PHOTOMETRIC_RGB, 8, 3, COMPRESSION_LZW, false, false, 0, 100000};
    // Planes of one strip each: read a scanline of each plane in turn.
    QTest::newRow("rgb 8, planes, deflate") << Kind{PHOTOMETRIC_RGB, 8, 3, COMPRESSION_ADOBE_DEFLATE, true, false, 0, 100000};
    QTest::newRow("rgb 16, planes, none") << Kind{PHOTOMETRIC_RGB, 16, 3, COMPRESSION_NONE, true, false, 0, 100000};
    QTest::newRow("rgba 8, planes, LZW")
        << Kind{PHOTOMETRIC_RGB, 8, 4, COMPRESSION_LZW, true, false, EXTRASAMPLE_UNASSALPHA, 100000};
    QTest::newRow("cmyk 8, planes, PackBits") << Kind{PHOTOMETRIC_SEPARATED, 8, 4, COMPRESSION_PACKBITS, true, false, 0, 100000};
}

// A page of one strip (or one a plane) whose decoded size is beyond one block: read a scanline at a time.
void TiffTest::oneStripLargerThanABlockIsReadByScanline()
{
    QFETCH(Kind, kind);
    const QString file = path("one-strip.tif");
    TIFF *t = TIFFOpen(file.toLocal8Bit().constData(), "w");
    QVERIFY(t);
    const bool ok = writePage(t, kind, QSize(3000, 2000), 8); // 18 MB in its one strip, 24 MB as RGBA
    TIFFClose(t);
    QVERIFY(ok);
    QCOMPARE(failureOf(file), QString());
    const velmora::LoadedPhoto photo = LoadPhoto(file);
    QCOMPARE(photo.pixelSize, QSize(3000, 2000));
    QCOMPARE(photo.picture.size(), QSize(152, 101));
    for (int q = 0; q < 4; ++q) { // inks to RGB round a level either way
        const QColor got = photo.picture.pixelColor((q % 2 ? 114 : 38), (q / 2 ? 75 : 25)), want = expectedOf(kind, q);
        QVERIFY2(colourDistance(got, want, true) <= (kind.photometric == PHOTOMETRIC_SEPARATED ? 1 : 0),
                 qPrintable(QStringLiteral("quadrant %1: %2 vs %3").arg(q).arg(got.name(QColor::HexArgb), want.name(QColor::HexArgb))));
    }
}

void TiffTest::largestPageLastOfEquals()
{
    const Kind kind{PHOTOMETRIC_RGB, 8, 3, COMPRESSION_LZW};
    struct Case {
        std::vector<QSize> pages;
        int chosen;
    };
    // Pages are ranked by pixel count. In the second case 100 x 50 and 50 x 100 both hold 5000 and
    // the later one wins; in the third, three pages of 1200 tie and index 2 is the last of them.
    for (const Case &c : {Case{{QSize(300, 200), QSize(640, 480), QSize(100, 50)}, 1},
                          Case{{QSize(100, 50), QSize(50, 100), QSize(20, 20)}, 1},
                          Case{{QSize(40, 30), QSize(30, 40), QSize(60, 20), QSize(10, 10)}, 2}}) {
        const QString file = path("pages.tif");
        TIFF *t = TIFFOpen(file.toLocal8Bit().constData(), "w");
        QVERIFY(t);
        for (size_t p = 0; p < c.pages.size(); ++p) // the chosen page alone is turned, to tell it apart
            QVERIFY(writePage(t, kind, c.pages[p], int(p) == c.chosen ? 3 : 1));
        TIFFClose(t);
        const velmora::LoadedPhoto photo = LoadPhoto(file);
        QCOMPARE(photo.pixelSize, c.pages[size_t(c.chosen)]);
        const QSize fit = photo.picture.size();
        QCOMPARE(fit, velmora::FitIntoBox(c.pages[size_t(c.chosen)]));
        // If the chosen page were shown with another page's orientation, the yellow quadrant would
        // be here instead of the red.
        QCOMPARE(photo.picture.pixelColor(fit.width() / 4, fit.height() / 4), kQuadrants[0]);
    }
}

void TiffTest::tenThousandPagesInOnePass()
{
    const QString file = path("many.tif");
    TIFF *t = TIFFOpen(file.toLocal8Bit().constData(), "w");
    QVERIFY(t);
    // Page 6000 has 24 pixels against 4 in the others and sits mid-file, so neither the first nor
    // the last page will do. 10000 stays below the 16384 pages at which reading is refused.
    for (int p = 0; p < 10000; ++p)
        QVERIFY(writePage(t, {PHOTOMETRIC_MINISBLACK, 8, 1, COMPRESSION_NONE}, p == 6000 ? QSize(6, 4) : QSize(2, 2), 1));
    TIFFClose(t);
    const velmora::LoadedPhoto photo = LoadPhoto(file);
    QCOMPARE(photo.pixelSize, QSize(6, 4));
}

void TiffTest::hostileFilesEndWithTheirMessage_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QSize>("size"); // of a file that loads
    QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    QTest::newRow("a PNG named .tif") << png << "Not a TIFF or MDI file, bad magic number 20617 (0x5089)" << QSize();
    QTest::newRow("width 2 x 10^9") << handMade(grayPage(2'000'000'000, 1, 8, 4))
                                    << tooLarge(2000000000, 1) << QSize();
    QTest::newRow("width 4 x 10^8") << handMade(grayPage(400'000'000, 2, 8, 4))
                                    << tooLarge(400000000, 2) << QSize();
    QTest::newRow("100000 x 100000, deflate") << handMade(grayPage(100'000, 100'000, 8, 4))
                                              << tooLarge(100000, 100000) << QSize();
    // Pages that name an earlier one as the next: the walk ends at the loop, the pages before it count.
    QTest::newRow("a page naming itself next") << handMade(grayPage(1, 1, 8, 1), 8) << "" << QSize(1, 1);
    QByteArray twoLoop = handMade(grayPage(1, 1, 8, 1), 0);
    const qsizetype second = twoLoop.size();
    twoLoop.chop(4);
    twoLoop += char(second), twoLoop += QByteArray(3, '\0');
    twoLoop += handMade(grayPage(2, 1, 8, 1), 8).mid(8);
    QTest::newRow("two pages naming each other") << twoLoop << "" << QSize(2, 1);
    // libtiff names the file in some messages; the load's message names it once, elsewhere.
    QTest::newRow("first page past the end") << QByteArray("II*\0\xe8\x03\0\0", 8) << "Can not read TIFF directory count"
                                             << QSize();
    // A tag libtiff refuses costs that tag alone: an unknown Orientation reads as upright, a tag of
    // a type libtiff cannot hold (none, 99; an 8-byte integer in a classic file) is left unread.
    for (std::uint32_t orientation : {9u, 65535u}) {
        std::vector<Entry> turned = grayPage(3, 2, 8 + 2 + 12 * 9 + 4, 6);
        turned.insert(turned.begin() + 5, {274, 3, 1, orientation});
        QTest::newRow(qPrintable(QStringLiteral("orientation %1").arg(orientation)))
            << handMade(turned) + QByteArray(6, 'x') << "" << QSize(3, 2);
    }
    for (int type : {0, 99, 16}) {
        std::vector<Entry> tagged = grayPage(3, 2, 8 + 2 + 12 * 10 + 4, 6);
        tagged.push_back({305, std::uint16_t(type), 1, 1});   // Software
        tagged.push_back({65000, std::uint16_t(type), 1, 1}); // private
        QTest::newRow(qPrintable(QStringLiteral("tags of type %1").arg(type)))
            << handMade(tagged) + QByteArray(6, 'x') << "" << QSize(3, 2);
    }
    // More pages than are looked at: 16385 one-pixel pages, refused rather than sized by a part.
    QByteArray chain = handMade(grayPage(1, 1, 8, 1)).left(8);
    const qsizetype ifdSize = 2 + 12 * 8 + 4;
    for (std::uint32_t p = 0; p < 16385; ++p) {
        const auto next = std::uint32_t(p < 16384 ? 8 + (p + 1) * ifdSize : 0);
        chain += handMade(grayPage(1, 1, 8, 1), next).mid(8);
    }
    QTest::newRow("16385 pages") << chain << "TIFF file has more than 16384 pages" << QSize();
    // Three planes of one strip each, each claiming 15 MB stored: more than the planes' readers may hold.
    const std::uint32_t arrays = 8 + 2 + 12 * 10 + 4;
    QByteArray planes = handMade({{256, 4, 1, 4000}, {257, 4, 1, 3000}, {258, 3, 3, arrays}, {259, 3, 1, 8}, {262, 3, 1, 2},
                                  {273, 4, 3, arrays + 6}, {277, 3, 1, 3}, {278, 4, 1, 3000}, {279, 4, 3, arrays + 18}, {284, 3, 1, 2}});
    planes += QByteArray("\x08\0\x08\0\x08\0", 6); // 8 bits a sample
    for (std::uint32_t value : {200u, 200u, 200u, 15'000'000u, 15'000'000u, 15'000'000u})
        planes += QByteArray::fromRawData(reinterpret_cast<const char *>(&value), 4);
    QTest::newRow("planes of 3 x 15 MB stored") << planes + QByteArray(64, '\0')
                                                << named(velmora::photo::tiff::kBlockTooLarge, {"45000000", "40"}) << QSize();
}

// Each ends at once (a hostile file that bought minutes would hit the test's time limit), with its
// message or its size.
void TiffTest::hostileFilesEndWithTheirMessage()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QFETCH(QSize, size);
    const QString file = m_dir.write("hostile.tif", bytes);
    QCOMPARE(failureOf(file), message);
    // Rows that must fail carry an invalid QSize, so only files with an empty message are loaded
    // again for their size.
    if (size.isValid())
        QCOMPARE(LoadPhoto(file).pixelSize, size);
}

// 30000 x 30000 deflate, one row a strip, every strip the same 40-odd bytes: only the rows the
// box samples are inflated.
void TiffTest::aLargeClaimOnSharedDataCostsOnlyTheBox()
{
    // Colour, where the box samples a few rows of each box row (a grey page counts every row).
    const std::uint32_t side = 30000;
    const QByteArray blob = qCompress(QByteArray(qsizetype(3 * side), '\x80')).mid(4); // a zlib stream
    std::vector<Entry> entries = grayPage(side, side, 0, 0);
    entries[3].value = COMPRESSION_ADOBE_DEFLATE;
    entries[4].value = PHOTOMETRIC_RGB;
    entries[6].value = 1; // rows per strip
    entries.insert(entries.begin() + 6, Entry{277, 3, 1, 3}); // three samples, 8 bits each
    const std::uint32_t arrays = 8 + 2 + 12 * 9 + 4;
    const std::uint32_t blobAt = arrays + 8 * side;
    entries[5] = {273, 4, side, arrays};
    entries[8] = {279, 4, side, arrays + 4 * side};
    QByteArray bytes = handMade(entries);
    for (std::uint32_t value : {blobAt, std::uint32_t(blob.size())})
        for (std::uint32_t s = 0; s < side; ++s)
            bytes += QByteArray::fromRawData(reinterpret_cast<const char *>(&value), 4);
    bytes += blob;
    const velmora::LoadedPhoto photo = LoadPhoto(m_dir.write("shared.tif", bytes));
    QCOMPARE(photo.pixelSize, QSize(30000, 30000));
    QCOMPARE(photo.picture.size(), QSize(150, 150));
    QCOMPARE(photo.picture.pixelColor(75, 75), QColor(128, 128, 128));
}

// A grey scan with a one-pixel line every 7 rows, uncompressed (where skipping rows would save
// reading them): each box row is the exact mean of its 20 rows, so no row bands or loses a line.
void TiffTest::thinLinesOfAGreyScanShowInEveryBoxRow()
{
    const std::uint32_t width = 152, height = 3000;
    const std::uint32_t dataAt = 8 + 2 + 12 * 8 + 4;
    QByteArray bytes = handMade(grayPage(width, height, dataAt, width * height));
    for (std::uint32_t y = 0; y < height; ++y)
        bytes += QByteArray(qsizetype(width), y % 7 == 0 ? '\0' : '\xff');
    const QImage box = LoadPhoto(m_dir.write("lines.tif", bytes)).picture;
    QCOMPARE(box.size(), QSize(7, 150));
    for (int row = 0; row < 150; ++row) {
        int lines = 0;
        for (int y = 20 * row; y < 20 * row + 20; ++y)
            lines += y % 7 == 0;
        QCOMPARE(qGray(box.pixel(3, row)), (255 * (20 - lines) + 10) / 20);
    }
}

QTEST_GUILESS_MAIN(TiffTest)
#include "tiff_test.moc"
