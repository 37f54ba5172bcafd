// Noise and gradient pages for the TIFF block tests, written with libtiff in any depth, byte
// order, fill order or tiling, and the boxes they are checked against: libtiff's own full
// decode, or the samples as written, each averaged into the box by the same sampler.
#pragma once

#include "photo_loading.h"
#include "core/box_sampler.h"
#include "tiff_fixtures.h"

#include <QImage>
#include <QString>

#include <cmath>

namespace {

// A page of `size` whose samples are `value(x, y, sample)`: noise or a smooth gradient.
struct Pattern {
    std::uint16_t photometric, bits, samples, compression;
    bool tiled = false;
    bool smooth = false;
    std::uint32_t rowsPerStrip = 16;
    std::uint16_t predictor = PREDICTOR_NONE;
    bool bigEndian = false;
    std::uint16_t fillOrder = FILLORDER_MSB2LSB; // _LSB2MSB: libtiff reverses each byte's bits
    std::uint32_t tileSide = 0;                  // square tiles of this side; 0: 64 x 48
};
} // namespace
Q_DECLARE_METATYPE(Pattern)

namespace {

std::uint32_t valueAt(const Pattern &p, std::uint32_t x, std::uint32_t y, std::uint32_t s)
{
    const std::uint32_t top = (1u << p.bits) - 1;
    if (p.smooth) // gentle waves: what a scaled DCT keeps, and a misplaced block shows in
        return std::uint32_t(std::lround((128 + 100 * std::sin(x / 150.0 + s) * std::cos(y / 130.0 - s)) * top / 255));
    std::uint32_t h = x * 0x9E3779B1u ^ y * 0x85EBCA77u ^ s * 0xC2B2AE3Du;
    h ^= h >> 15, h *= 0x2C1B3C6Du, h ^= h >> 12;
    return h & top;
}

QString writePattern(const QString &path, const Pattern &p, QSize size)
{
    TIFF *t = TIFFOpen(path.toLocal8Bit().constData(), p.bigEndian ? "wb" : "wl");
    if (!t)
        qFatal("cannot write %s", qPrintable(path));
    const auto w = std::uint32_t(size.width()), h = std::uint32_t(size.height());
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, p.bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, p.samples);
    TIFFSetField(t, TIFFTAG_COMPRESSION, p.compression);
    if (p.predictor != PREDICTOR_NONE) // a field of the codec, once it is set
        TIFFSetField(t, TIFFTAG_PREDICTOR, p.predictor);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, p.photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_FILLORDER, p.fillOrder);
    if (p.photometric == PHOTOMETRIC_YCBCR) {
        TIFFSetField(t, TIFFTAG_YCBCRSUBSAMPLING, 2, 2);
        TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB); // handed RGB, stored YCbCr
    }
    const std::uint32_t bw = p.tiled ? (p.tileSide ? p.tileSide : 64) : w;
    const std::uint32_t bh = p.tiled ? (p.tileSide ? p.tileSide : 48) : p.rowsPerStrip;
    if (p.tiled) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, bw);
        TIFFSetField(t, TIFFTAG_TILELENGTH, bh);
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, bh);
    }
    std::vector<std::uint32_t> samples;
    for (std::uint32_t y0 = 0; y0 < h; y0 += bh)
        for (std::uint32_t x0 = 0; x0 < w; x0 += bw) {
            std::vector<std::uint8_t> bytes; // rows start on a byte
            for (std::uint32_t y = y0; y < y0 + bh && (p.tiled || y < h); ++y) {
                samples.clear();
                for (std::uint32_t x = x0; x < x0 + bw; ++x)
                    for (std::uint32_t s = 0; s < p.samples; ++s)
                        samples.push_back(x < w && y < h ? valueAt(p, x, y, s) : 0);
                const std::vector<std::uint8_t> row = packed(samples, p.bits);
                bytes.insert(bytes.end(), row.begin(), row.end());
            }
            const tmsize_t written = p.tiled ? TIFFWriteTile(t, bytes.data(), x0, y0, 0, 0)
                                             : TIFFWriteEncodedStrip(t, y0 / bh, bytes.data(), tmsize_t(bytes.size()));
            if (written < 0)
                qFatal("cannot write a block of %s", qPrintable(path));
        }
    TIFFClose(t);
    return path;
}

// libtiff's own full decode of the page, averaged into the box by the same sampler.
QImage fullDecodeBox(const QString &path)
{
    TIFF *t = TIFFOpen(path.toLocal8Bit().constData(), "r");
    std::uint32_t w = 0, h = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    std::vector<std::uint32_t> raster(std::size_t(w) * h);
    const bool ok = TIFFReadRGBAImageOriented(t, w, h, raster.data(), ORIENTATION_TOPLEFT, 0);
    TIFFClose(t);
    if (!ok)
        qFatal("libtiff cannot decode %s", qPrintable(path));
    const QSize size{int(w), int(h)};
    velmora::photo::BoxSampler sampler(size, velmora::FitIntoBox(size), velmora::photo::Channels::Rgba);
    for (std::uint32_t y = 0; y < h; ++y)
        sampler.addRow(y, reinterpret_cast<const std::uint8_t *>(raster.data() + std::size_t(y) * w)); // ABGR: R, G, B, A bytes
    return sampler.picture();
}

// The box of the page's samples as the fixture made them, each scaled to 8 bits by its depth:
// for depths libtiff's own RGBA decode does not take.
QImage samplesBox(const Pattern &p, QSize size)
{
    const auto w = std::uint32_t(size.width()), h = std::uint32_t(size.height());
    const auto channels = p.samples == 1 ? velmora::photo::Channels::Gray : velmora::photo::Channels::Rgb;
    velmora::photo::BoxSampler sampler(size, velmora::FitIntoBox(size), channels);
    std::vector<std::uint8_t> row(std::size_t(w) * p.samples);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x)
            for (std::uint32_t s = 0; s < p.samples; ++s)
                row[std::size_t(x) * p.samples + s] = std::uint8_t(eightBit(valueAt(p, x, y, s), p.bits));
        sampler.addRow(y, row.data());
    }
    return sampler.picture();
}

QByteArray bytesOf(const QImage &image)
{
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    return QByteArray(reinterpret_cast<const char *>(rgba.constBits()), rgba.sizeInBytes());
}

QImage loadedWithThreads(const QString &path, int threads)
{
    qputenv("VELMORA_TIFF_THREADS", QByteArray::number(threads));
    QImage picture = velmora::LoadPhoto(path).picture;
    qunsetenv("VELMORA_TIFF_THREADS");
    return picture;
}

} // namespace
