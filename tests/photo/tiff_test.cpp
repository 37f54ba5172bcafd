// The TIFF reader against pages of every kind made here with libtiff: each page holds an upright
// picture of four coloured quadrants, so the box picture shows whether the colours, the size and
// the turn are right; and small hostile files that must end promptly with their message.
#include "photo_loading.h"

#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <vector>

#include <tiffio.h>
#include <unistd.h>

using velmora::LoadPhoto;

namespace {

// The upright picture: top-left, top-right, bottom-left, bottom-right.
const QColor kQuadrants[4] = {QColor(200, 30, 30), QColor(30, 200, 30), QColor(30, 30, 200), QColor(220, 220, 60)};
const int kGrays[4] = {40, 100, 160, 220};
constexpr int kInk = 30;    // the black ink under every CMYK quadrant
constexpr int kAlpha = 200; // the opacity of every page with alpha

struct Kind {
    std::uint16_t photometric, bits, samples, compression;
    bool planar = false;
    bool tiled = false;
    std::uint16_t extra = 0; // EXTRASAMPLE_ASSOCALPHA or _UNASSALPHA, or none
    std::uint32_t rowsPerStrip = 7;
};
} // namespace
Q_DECLARE_METATYPE(Kind)

namespace {

// Where stored pixel (x, y) lies upright, Orientation 1 to 8 (row 0 / column 0 are: 5 left/top,
// 6 right/top, 7 right/bottom, 8 left/bottom).
QPoint uprightOf(int orientation, int x, int y, QSize stored)
{
    const int w = stored.width(), h = stored.height();
    switch (orientation) {
    case 2: return {w - 1 - x, y};
    case 3: return {w - 1 - x, h - 1 - y};
    case 4: return {x, h - 1 - y};
    case 5: return {y, x};
    case 6: return {h - 1 - y, x};
    case 7: return {h - 1 - y, w - 1 - x};
    case 8: return {y, w - 1 - x};
    default: return {x, y};
    }
}

std::uint32_t scaled(int value8, int bits) { return std::uint32_t((value8 * ((1 << bits) - 1) + 127) / 255); }
int eightBit(std::uint32_t value, int bits) { return int((value * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1)); }

// The stored samples of one pixel of quadrant q.
std::vector<std::uint32_t> samplesOf(const Kind &k, int q)
{
    std::vector<std::uint32_t> s;
    const QColor c = kQuadrants[q];
    switch (k.photometric) {
    case PHOTOMETRIC_MINISBLACK: s = {scaled(kGrays[q], k.bits)}; break;
    case PHOTOMETRIC_MINISWHITE: s = {((1u << k.bits) - 1) - scaled(kGrays[q], k.bits)}; break;
    case PHOTOMETRIC_PALETTE: s = {std::uint32_t(q)}; break;
    case PHOTOMETRIC_SEPARATED: // inks that print the quadrant's colour over kInk of black
        for (int v : {c.red(), c.green(), c.blue()})
            s.push_back(scaled(255 - v * 255 / (255 - kInk), k.bits));
        s.push_back(scaled(kInk, k.bits));
        break;
    default: s = {scaled(c.red(), k.bits), scaled(c.green(), k.bits), scaled(c.blue(), k.bits)};
    }
    if (k.extra) {
        if (k.extra == EXTRASAMPLE_ASSOCALPHA)
            for (std::uint32_t &v : s)
                v = v * std::uint32_t(kAlpha) / 255;
        s.push_back(scaled(kAlpha, k.bits));
    }
    return s;
}

// What the box should show for quadrant q: the colour as stored, after the reader's conversion.
QColor expectedOf(const Kind &k, int q)
{
    const std::vector<std::uint32_t> s = samplesOf(k, q);
    const auto alpha = [&](QColor c) { return k.extra ? QColor(c.red(), c.green(), c.blue(), kAlpha) : c; };
    switch (k.photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE: {
        const int g = eightBit(scaled(kGrays[q], k.bits), k.bits);
        return alpha(QColor(g, g, g));
    }
    case PHOTOMETRIC_SEPARATED: {
        int rgb[3];
        for (int c = 0; c < 3; ++c)
            rgb[c] = (255 - eightBit(s[size_t(c)], k.bits)) * (255 - eightBit(s[3], k.bits)) / 255;
        return alpha(QColor(rgb[0], rgb[1], rgb[2]));
    }
    default: return alpha(kQuadrants[q]);
    }
}

// Packs samples at `bits` each as libtiff takes them: big-endian bit order below 8 bits, the
// machine's order at 16.
std::vector<std::uint8_t> packed(const std::vector<std::uint32_t> &samples, int bits)
{
    std::vector<std::uint8_t> bytes((samples.size() * size_t(bits) + 7) / 8, 0);
    for (size_t i = 0; i < samples.size(); ++i) {
        if (bits == 16) {
            const auto v = std::uint16_t(samples[i]);
            std::memcpy(&bytes[2 * i], &v, 2);
            continue;
        }
        for (int b = 0; b < bits; ++b) {
            const size_t bit = i * size_t(bits) + size_t(b);
            if (samples[i] >> (bits - 1 - b) & 1)
                bytes[bit / 8] |= std::uint8_t(0x80 >> (bit % 8));
        }
    }
    return bytes;
}

void setFields(TIFF *t, const Kind &k, QSize stored, int orientation)
{
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, std::uint32_t(stored.width()));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, std::uint32_t(stored.height()));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, k.bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(samplesOf(k, 0).size()));
    TIFFSetField(t, TIFFTAG_COMPRESSION, k.compression);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, k.planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ORIENTATION, std::uint16_t(orientation));
    if (k.compression == COMPRESSION_JPEG) { // stored as YCbCr, handed over as RGB
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        TIFFSetField(t, TIFFTAG_JPEGQUALITY, 95);
    } else {
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, k.photometric);
    }
    if (k.extra) {
        const std::uint16_t extra[] = {k.extra};
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (k.photometric == PHOTOMETRIC_PALETTE) {
        std::vector<std::uint16_t> map[3];
        for (auto &m : map)
            m.assign(size_t(1) << k.bits, 0);
        for (int q = 0; q < 4; ++q) {
            map[0][size_t(q)] = std::uint16_t(kQuadrants[q].red() * 257);
            map[1][size_t(q)] = std::uint16_t(kQuadrants[q].green() * 257);
            map[2][size_t(q)] = std::uint16_t(kQuadrants[q].blue() * 257);
        }
        TIFFSetField(t, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
    }
    if (k.tiled) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, 64u);
        TIFFSetField(t, TIFFTAG_TILELENGTH, 48u);
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, std::min<std::uint32_t>(k.rowsPerStrip, std::uint32_t(stored.height())));
    }
}

// One page of kind k showing the quadrants upright, stored turned by `orientation`.
bool writePage(TIFF *t, const Kind &k, QSize upright, int orientation)
{
    const QSize stored = orientation >= 5 ? upright.transposed() : upright;
    setFields(t, k, stored, orientation);
    const size_t spp = samplesOf(k, 0).size();
    const auto sampleAt = [&](int x, int y, size_t s) {
        const QPoint u = uprightOf(orientation, x, y, stored);
        return samplesOf(k, (u.x() >= upright.width() / 2 ? 1 : 0) + (u.y() >= upright.height() / 2 ? 2 : 0))[s];
    };
    const auto rowOf = [&](int y, int x0, int count, size_t plane) { // samples of one row, or of one plane
        std::vector<std::uint32_t> row;
        for (int x = x0; x < x0 + count; ++x)
            for (size_t s = 0; s < spp; ++s)
                if (!k.planar || s == plane)
                    row.push_back(x < stored.width() && y < stored.height() ? sampleAt(x, y, s) : 0);
        return packed(row, k.bits);
    };
    if (k.tiled) {
        for (int y0 = 0; y0 < stored.height(); y0 += 48)
            for (int x0 = 0; x0 < stored.width(); x0 += 64) {
                std::vector<std::uint8_t> tile;
                for (int y = y0; y < y0 + 48; ++y) {
                    const std::vector<std::uint8_t> row = rowOf(y, x0, 64, 0);
                    tile.insert(tile.end(), row.begin(), row.end());
                }
                if (TIFFWriteTile(t, tile.data(), std::uint32_t(x0), std::uint32_t(y0), 0, 0) < 0)
                    return false;
            }
    } else {
        for (size_t plane = 0; plane < (k.planar ? spp : 1); ++plane)
            for (int y = 0; y < stored.height(); ++y)
                if (TIFFWriteScanline(t, rowOf(y, 0, stored.width(), plane).data(), std::uint32_t(y), std::uint16_t(plane)) < 0)
                    return false;
    }
    return TIFFWriteDirectory(t) != 0;
}

// A hand-made little-endian TIFF of one page: entries (tag, type, count, value) then `data` at `dataAt`.
struct Entry {
    std::uint16_t tag, type;
    std::uint32_t count, value;
};

QByteArray handMade(const std::vector<Entry> &entries, std::uint32_t next = 0)
{
    QByteArray bytes("II*\0\x08\0\0\0", 8);
    const auto put = [&](std::uint32_t v, int size) {
        for (int b = 0; b < size; ++b)
            bytes += char(v >> (8 * b));
    };
    put(std::uint32_t(entries.size()), 2);
    for (const Entry &e : entries) {
        put(e.tag, 2), put(e.type, 2), put(e.count, 4), put(e.value, 4);
    }
    put(next, 4);
    return bytes;
}

std::vector<Entry> grayPage(std::uint32_t width, std::uint32_t height, std::uint32_t dataAt, std::uint32_t bytes)
{
    return {{256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 1, 8},       {259, 3, 1, 1},
            {262, 3, 1, 1},     {273, 4, 1, dataAt}, {278, 4, 1, height}, {279, 4, 1, bytes}};
}

} // namespace

class TiffTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    QString written(const char *name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", name);
        return file.fileName();
    }

    // The message a load fails with, or "" when it loads.
    static QString failureOf(const QString &file)
    {
        try {
            LoadPhoto(file);
        } catch (const velmora::Exception &e) {
            return QString::fromStdString(e.what());
        }
        return QString();
    }

private slots:
    void initTestCase()
    {
        velmora::SetUpPhotoReaders();
        QVERIFY(m_dir.isValid());
    }

    void everyKindShowsItsQuadrantsUpright_data();
    void everyKindShowsItsQuadrantsUpright();
    void oneStripLargerThanABlockIsReadByScanline();
    void largestPageLastOfEquals();
    void tenThousandPagesInOnePass();
    void hostileFilesEndWithTheirMessage_data();
    void hostileFilesEndWithTheirMessage();
    void aLargeClaimOnSharedDataCostsOnlyTheBox();
    void damagedStripsAreReportedInLibtiffsWords();
    void nothingReachesStandardError();
};


void TiffTest::everyKindShowsItsQuadrantsUpright_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QSize>("upright");
    QTest::addColumn<int>("orientation");
    const QSize size(1000, 700);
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
    Q_UNUSED(size);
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
    const int tolerance = kind.compression == COMPRESSION_JPEG ? 12 : 4;
    for (int q = 0; q < 4; ++q) {
        const QPoint at((q % 2 ? 3 : 1) * fit.width() / 4, (q / 2 ? 3 : 1) * fit.height() / 4);
        const QColor got = photo.picture.pixelColor(at);
        const QColor want = expectedOf(kind, q);
        QVERIFY2(qAbs(got.red() - want.red()) <= tolerance && qAbs(got.green() - want.green()) <= tolerance
                     && qAbs(got.blue() - want.blue()) <= tolerance && qAbs(got.alpha() - want.alpha()) <= tolerance,
                 qPrintable(QStringLiteral("quadrant %1: %2 vs %3").arg(q).arg(got.name(QColor::HexArgb), want.name(QColor::HexArgb))));
    }
}

// A page of one strip whose decoded size is beyond one block: read a scanline at a time.
void TiffTest::oneStripLargerThanABlockIsReadByScanline()
{
    const Kind kind{PHOTOMETRIC_RGB, 8, 3, COMPRESSION_LZW, false, false, 0, 100000};
    const QString file = path("one-strip.tif");
    TIFF *t = TIFFOpen(file.toLocal8Bit().constData(), "w");
    QVERIFY(t);
    const bool ok = writePage(t, kind, QSize(3000, 2000), 8); // 18 MB in its one strip
    TIFFClose(t);
    QVERIFY(ok);
    const velmora::LoadedPhoto photo = LoadPhoto(file);
    QCOMPARE(photo.pixelSize, QSize(3000, 2000));
    QCOMPARE(photo.picture.size(), QSize(152, 101));
    QCOMPARE(photo.picture.pixelColor(38, 25), kQuadrants[0]);
    QCOMPARE(photo.picture.pixelColor(114, 75), kQuadrants[3]);
}

void TiffTest::largestPageLastOfEquals()
{
    const Kind kind{PHOTOMETRIC_RGB, 8, 3, COMPRESSION_LZW};
    struct Case {
        std::vector<QSize> pages;
        int chosen;
    };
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
        QCOMPARE(photo.picture.pixelColor(fit.width() / 4, fit.height() / 4), kQuadrants[0]);
    }
}

void TiffTest::tenThousandPagesInOnePass()
{
    const QString file = path("many.tif");
    TIFF *t = TIFFOpen(file.toLocal8Bit().constData(), "w");
    QVERIFY(t);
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
                                    << "Image too large: 2000000000 x 1 pixels (at most 1000 megapixels)" << QSize();
    QTest::newRow("width 4 x 10^8") << handMade(grayPage(400'000'000, 2, 8, 4))
                                    << "Image too large: 400000000 x 2 pixels (at most 1000 megapixels)" << QSize();
    QTest::newRow("100000 x 100000, deflate") << handMade(grayPage(100'000, 100'000, 8, 4))
                                              << "Image too large: 100000 x 100000 pixels (at most 1000 megapixels)" << QSize();
    // Pages that name an earlier one as the next: the walk ends at the loop, the pages before it count.
    QTest::newRow("a page naming itself next") << handMade(grayPage(1, 1, 8, 1), 8) << "" << QSize(1, 1);
    QByteArray twoLoop = handMade(grayPage(1, 1, 8, 1), 0);
    const qsizetype second = twoLoop.size();
    twoLoop.chop(4);
    twoLoop += char(second), twoLoop += QByteArray(3, '\0');
    twoLoop += handMade(grayPage(2, 1, 8, 1), 8).mid(8);
    QTest::newRow("two pages naming each other") << twoLoop << "" << QSize(2, 1);
}

// Each ends at once (a hostile file that bought minutes would hit the test's time limit), with its
// message or its size.
void TiffTest::hostileFilesEndWithTheirMessage()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QFETCH(QSize, size);
    const QString file = written("hostile.tif", bytes);
    QCOMPARE(failureOf(file), message);
    if (size.isValid())
        QCOMPARE(LoadPhoto(file).pixelSize, size);
}

// 30000 x 30000 deflate, one row a strip, every strip the same 40-odd bytes: only the rows the
// box samples are inflated.
void TiffTest::aLargeClaimOnSharedDataCostsOnlyTheBox()
{
    const std::uint32_t side = 30000;
    const QByteArray blob = qCompress(QByteArray(qsizetype(side), '\x80')).mid(4); // a zlib stream
    std::vector<Entry> entries = grayPage(side, side, 0, 0);
    entries[3].value = COMPRESSION_ADOBE_DEFLATE;
    entries[6].value = 1; // rows per strip
    const std::uint32_t arrays = 8 + 2 + 12 * 8 + 4;
    const std::uint32_t blobAt = arrays + 8 * side;
    entries[5] = {273, 4, side, arrays};
    entries[7] = {279, 4, side, arrays + 4 * side};
    QByteArray bytes = handMade(entries);
    for (std::uint32_t value : {blobAt, std::uint32_t(blob.size())})
        for (std::uint32_t s = 0; s < side; ++s)
            bytes += QByteArray::fromRawData(reinterpret_cast<const char *>(&value), 4);
    bytes += blob;
    const velmora::LoadedPhoto photo = LoadPhoto(written("shared.tif", bytes));
    QCOMPARE(photo.pixelSize, QSize(30000, 30000));
    QCOMPARE(photo.picture.size(), QSize(150, 150));
    QCOMPARE(photo.picture.pixelColor(75, 75), QColor(128, 128, 128));
}

// Strips cut short or lying past the end: the file is damaged, in libtiff's words.
void TiffTest::damagedStripsAreReportedInLibtiffsWords()
{
    // Uncompressed: 100 x 100 claimed, 100 bytes there.
    const QString past = written("past-end.tif", handMade(grayPage(100, 100, 8 + 2 + 12 * 8 + 4, 10000)) + QByteArray(100, 'x'));
    QVERIFY2(failureOf(past).contains("Read error"), qPrintable(failureOf(past)));

    // LZW: a whole page rewritten with its middle strip cut to half its bytes.
    const Kind kind{PHOTOMETRIC_RGB, 8, 3, COMPRESSION_LZW, false, false, 0, 100};
    const QString whole = path("whole.tif");
    TIFF *t = TIFFOpen(whole.toLocal8Bit().constData(), "w");
    QVERIFY(t && writePage(t, kind, QSize(400, 300), 1));
    TIFFClose(t);
    TIFF *in = TIFFOpen(whole.toLocal8Bit().constData(), "r");
    TIFF *out = TIFFOpen(path("cut.tif").toLocal8Bit().constData(), "w");
    QVERIFY(in && out);
    setFields(out, kind, QSize(400, 300), 1);
    std::vector<char> raw(size_t(TIFFRawStripSize(in, 1)));
    for (tstrip_t s = 0; s < TIFFNumberOfStrips(in); ++s) {
        const tmsize_t got = TIFFReadRawStrip(in, s, raw.data(), tmsize_t(raw.size()));
        QVERIFY(got > 0);
        QVERIFY(TIFFWriteRawStrip(out, s, raw.data(), s == 1 ? got / 2 : got) > 0);
    }
    TIFFClose(in);
    TIFFClose(out);
    const QString failure = failureOf(path("cut.tif"));
    QVERIFY2(failure.contains("LZWDecode"), qPrintable(failure));
}

// libtiff's errors and warnings become the message alone: standard error stays empty.
void TiffTest::nothingReachesStandardError()
{
    const QString png = written("png.tif", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    QByteArray unknownTag = handMade(grayPage(1, 1, 8 + 2 + 12 * 9 + 4, 1));
    std::vector<Entry> entries = grayPage(1, 1, 8 + 2 + 12 * 9 + 4, 1);
    entries.push_back({65000, 3, 1, 7}); // an unknown private tag: libtiff warns
    const QString warned = written("warned.tif", handMade(entries) + QByteArray(1, '\x80'));
    const QString captured = path("stderr.txt");
    std::fflush(stderr);
    const int saved = ::dup(2);
    FILE *sink = std::fopen(captured.toLocal8Bit().constData(), "w");
    QVERIFY(sink);
    ::dup2(::fileno(sink), 2);
    const QString pngFailure = failureOf(png);
    const QString warnedFailure = failureOf(warned);
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::fclose(sink);
    QVERIFY(!pngFailure.isEmpty());
    QCOMPARE(warnedFailure, QString());
    QFile text(captured);
    QVERIFY(text.open(QIODevice::ReadOnly));
    QCOMPARE(text.readAll(), QByteArray());
    Q_UNUSED(unknownTag);
}

QTEST_GUILESS_MAIN(TiffTest)
#include "tiff_test.moc"
