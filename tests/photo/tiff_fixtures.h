// Pages for the TIFF reader's test, made with libtiff: each shows an upright picture of four
// coloured quadrants in a given kind and turn; and hand-made one-page files for hostile cases.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QMetaType>
#include <QPoint>
#include <QSize>

#include <cstdint>
#include <cstring>
#include <vector>

#include <tiffio.h>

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
    std::uint16_t format = SAMPLEFORMAT_UINT; // _INT: signed; _IEEEFP: 0 to 1
    std::uint16_t predictor = PREDICTOR_NONE;
    const char *profile = nullptr; // an ICC profile of /usr/share/color/icc/ghostscript/ embedded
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

std::uint64_t topOf(int bits) { return (std::uint64_t(1) << bits) - 1; }
std::uint32_t scaled(int value8, int bits) { return std::uint32_t((std::uint64_t(value8) * topOf(bits) + 127) / 255); }
int eightBit(std::uint64_t value, int bits) { return int((value * 255 + topOf(bits) / 2) / topOf(bits)); }

// A stored sample of kind k for an 8-bit level: integers at their depth (signed ones up to their
// largest positive value), floats as the level itself (written as level / 255).
std::uint32_t stored(const Kind &k, int value8)
{
    if (k.format == SAMPLEFORMAT_IEEEFP)
        return std::uint32_t(value8);
    return scaled(value8, k.format == SAMPLEFORMAT_INT ? k.bits - 1 : k.bits);
}
// The 8-bit level the reader should make of a stored sample.
int levelOf(const Kind &k, std::uint32_t sample)
{
    if (k.format == SAMPLEFORMAT_IEEEFP)
        return int(sample);
    return eightBit(sample, k.format == SAMPLEFORMAT_INT ? k.bits - 1 : k.bits);
}

// The stored samples of one pixel of quadrant q.
std::vector<std::uint32_t> samplesOf(const Kind &k, int q)
{
    std::vector<std::uint32_t> s;
    const QColor c = kQuadrants[q];
    switch (k.photometric) {
    case PHOTOMETRIC_MINISBLACK: s = {stored(k, kGrays[q])}; break;
    case PHOTOMETRIC_MINISWHITE: s = {std::uint32_t(topOf(k.bits)) - scaled(kGrays[q], k.bits)}; break;
    case PHOTOMETRIC_PALETTE: s = {std::uint32_t(q)}; break;
    case PHOTOMETRIC_SEPARATED: // inks that print the quadrant's colour over kInk of black
        for (int v : {c.red(), c.green(), c.blue()})
            s.push_back(scaled(255 - v * 255 / (255 - kInk), k.bits));
        s.push_back(scaled(kInk, k.bits));
        break;
    default: s = {stored(k, c.red()), stored(k, c.green()), stored(k, c.blue())};
    }
    if (k.extra) {
        if (k.extra == EXTRASAMPLE_ASSOCALPHA)
            for (std::uint32_t &v : s)
                v = v * std::uint32_t(kAlpha) / 255;
        s.push_back(stored(k, kAlpha));
    }
    return s;
}

// What the box should show for quadrant q: the colour as stored, after the reader's conversion.
[[maybe_unused]] QColor expectedOf(const Kind &k, int q)
{
    const std::vector<std::uint32_t> s = samplesOf(k, q);
    const auto alpha = [&](QColor c) { return k.extra ? QColor(c.red(), c.green(), c.blue(), kAlpha) : c; };
    switch (k.photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE: {
        const int g = levelOf(k, stored(k, kGrays[q]));
        return alpha(QColor(g, g, g));
    }
    case PHOTOMETRIC_SEPARATED: {
        int rgb[3];
        for (int c = 0; c < 3; ++c)
            rgb[c] = (255 - eightBit(s[size_t(c)], k.bits)) * (255 - eightBit(s[3], k.bits)) / 255;
        return alpha(QColor(rgb[0], rgb[1], rgb[2]));
    }
    case PHOTOMETRIC_PALETTE: return alpha(kQuadrants[q]);
    default: {
        const QColor c = kQuadrants[q];
        return alpha(QColor(levelOf(k, stored(k, c.red())), levelOf(k, stored(k, c.green())), levelOf(k, stored(k, c.blue()))));
    }
    }
}

// Packs samples at `bits` each as libtiff takes them: big-endian bit order below 8 bits, the
// machine's order from 16 (24-bit samples as 3-byte words); floats as level / 255.
std::vector<std::uint8_t> packed(const std::vector<std::uint32_t> &samples, int bits, int format = SAMPLEFORMAT_UINT)
{
    std::vector<std::uint8_t> bytes((samples.size() * size_t(bits) + 7) / 8, 0);
    for (size_t i = 0; i < samples.size(); ++i) {
        const auto put = [&](auto v) { std::memcpy(&bytes[sizeof v * i], &v, sizeof v); };
        if (format == SAMPLEFORMAT_IEEEFP && bits == 32) {
            put(float(samples[i]) / 255);
        } else if (format == SAMPLEFORMAT_IEEEFP) {
            put(double(samples[i]) / 255);
        } else if (bits == 16) {
            put(std::uint16_t(samples[i]));
        } else if (bits == 32) {
            put(samples[i]);
        } else if (bits == 24) {
            for (size_t b = 0; b < 3; ++b) // the machine's order, this being a little-endian one
                bytes[3 * i + b] = std::uint8_t(samples[i] >> (8 * b));
        }
        if (bits >= 16)
            continue;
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
    TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, k.format);
    if (k.predictor != PREDICTOR_NONE)
        TIFFSetField(t, TIFFTAG_PREDICTOR, k.predictor);
    if (k.compression == COMPRESSION_JPEG && k.photometric == PHOTOMETRIC_RGB) { // stored as YCbCr, handed over as RGB
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        TIFFSetField(t, TIFFTAG_JPEGQUALITY, 95);
    } else {
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, k.photometric);
    }
    if (k.profile) {
        QFile file(QStringLiteral("/usr/share/color/icc/ghostscript/") + QLatin1String(k.profile));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("no colour profile %s (Debian's libgs-common)", k.profile);
        const QByteArray icc = file.readAll();
        TIFFSetField(t, TIFFTAG_ICCPROFILE, std::uint32_t(icc.size()), icc.constData());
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
    const std::vector<std::uint32_t> quadrants[4] = {samplesOf(k, 0), samplesOf(k, 1), samplesOf(k, 2), samplesOf(k, 3)};
    const size_t spp = quadrants[0].size();
    const auto sampleAt = [&](int x, int y, size_t s) {
        const QPoint u = uprightOf(orientation, x, y, stored);
        return quadrants[(u.x() >= upright.width() / 2 ? 1 : 0) + (u.y() >= upright.height() / 2 ? 2 : 0)][s];
    };
    const auto rowOf = [&](int y, int x0, int count, size_t plane) { // samples of one row, or of one plane
        std::vector<std::uint32_t> row;
        for (int x = x0; x < x0 + count; ++x)
            for (size_t s = 0; s < spp; ++s)
                if (!k.planar || s == plane)
                    row.push_back(x < stored.width() && y < stored.height() ? sampleAt(x, y, s) : 0);
        return packed(row, k.bits, k.format);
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

[[maybe_unused]] std::vector<Entry> grayPage(std::uint32_t width, std::uint32_t height, std::uint32_t dataAt, std::uint32_t bytes)
{
    return {{256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 1, 8},       {259, 3, 1, 1},
            {262, 3, 1, 1},     {273, 4, 1, dataAt}, {278, 4, 1, height}, {279, 4, 1, bytes}};
}

} // namespace

