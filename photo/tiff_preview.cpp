/*
 * Averages a plain 8-bit page into a small image in one pass over its scanlines, without holding
 * the page. plainPage decides whether the page qualifies; TiffRowPreview then adds each pixel to
 * the sum of its preview cell, counts the source rows and columns that fall to each, and divides
 * at the end. A refusal or a failed read gives nothing rather than a partial picture.
 */
#include "tiff_preview.h"

#include <QFile>

#include <memory>
#include <vector>

#include <tiffio.h>

namespace velmora::detail {

namespace {

// unique_ptr calls this only for a non-null handle, so a failed open never reaches TIFFClose.
struct TiffCloser {
    void operator()(TIFF *tiff) const { TIFFClose(tiff); }
};

// Rows read for each row of the preview, where rows can be read out of order.
constexpr quint32 kRowsPerPreviewRow = 4;

struct Page {
    quint32 width = 0;
    quint32 height = 0;
    int channels = 0;
    bool compressed = true;
};

std::optional<Page> plainPage(TIFF *tiff)
{
    Page page;
    quint16 bits = 0, samples = 0, photometric = 0, planar = 0, orientation = 0, compression = 0;
    quint16 extraCount = 0;
    quint16 *extra = nullptr;
    // These three tags get no fallback, so a page lacking one is refused; the others take
    // libtiff's defaults.
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &page.width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &page.height)
        || !TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric))
        return std::nullopt;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    const bool rgb = photometric == PHOTOMETRIC_RGB && samples == 3;
    const bool gray = photometric == PHOTOMETRIC_MINISBLACK && samples == 1;
    if (bits != 8 || !(rgb || gray) || extraCount != 0 || planar != PLANARCONFIG_CONTIG
        || orientation != ORIENTATION_TOPLEFT || TIFFIsTiled(tiff))
        return std::nullopt;
    page.channels = samples;
    page.compressed = compression != COMPRESSION_NONE;
    return page;
}

} // namespace

std::optional<QImage> TiffRowPreview(const QString &fileName, int pageNumber, QSize fit)
{
    const std::unique_ptr<TIFF, TiffCloser> tiff(TIFFOpen(QFile::encodeName(fileName).constData(), "rm"));
    if (!tiff || !TIFFSetDirectory(tiff.get(), tdir_t(pageNumber)))
        return std::nullopt;
    const std::optional<Page> page = plainPage(tiff.get());
    // A fit larger than the page in either direction would leave preview cells with no source
    // pixel, and so a count of 0 to divide by.
    if (!page || fit.isEmpty() || quint32(fit.width()) > page->width || quint32(fit.height()) > page->height)
        return std::nullopt;

    const int channels = page->channels;
    const auto fw = quint32(fit.width());
    const auto fh = quint32(fit.height());
    std::vector<quint32> column(page->width); // preview column of each page column
    // Ten columns into 4 go to 0 0 0 1 1 2 2 2 3 3, so columnsIn becomes 3 2 3 2 and each cell
    // needs its own count. The product is taken in 64 bits because it can pass 32.
    for (quint32 x = 0; x < page->width; ++x)
        column[x] = quint32(quint64(x) * fw / page->width);
    std::vector<quint64> sums(size_t(fw) * fh * size_t(channels), 0);
    std::vector<quint32> rowsIn(fh, 0);
    std::vector<quint32> columnsIn(fw, 0);
    for (quint32 x = 0; x < page->width; ++x)
        ++columnsIn[column[x]];

    std::vector<unsigned char> line(size_t(TIFFScanlineSize(tiff.get())));
    if (line.size() < size_t(page->width) * size_t(channels))
        return std::nullopt;
    // A compressed strip has to be decoded in order, so each of its rows is read and counted. An
    // uncompressed page of 6000 rows shrunk to 150 gives 6000 / 600 = 10 and reads every tenth
    // row.
    const quint32 step = page->compressed ? 1 : std::max<quint32>(1, page->height / (fh * kRowsPerPreviewRow));
    for (quint32 y = 0; y < page->height; y += step) {
        if (TIFFReadScanline(tiff.get(), line.data(), y, 0) < 0)
            return std::nullopt;
        const quint32 py = quint32(quint64(y) * fh / page->height);
        ++rowsIn[py];
        quint64 *row = sums.data() + size_t(py) * fw * size_t(channels);
        const unsigned char *pixel = line.data();
        for (quint32 x = 0; x < page->width; ++x) {
            quint64 *cell = row + size_t(column[x]) * size_t(channels);
            for (int c = 0; c < channels; ++c)
                cell[c] += *pixel++;
        }
    }

    QImage preview(fit, channels == 3 ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    if (preview.isNull())
        return std::nullopt;
    for (quint32 py = 0; py < fh; ++py) {
        if (rowsIn[py] == 0)
            return std::nullopt;
        uchar *out = preview.scanLine(int(py));
        const quint64 *row = sums.data() + size_t(py) * fw * size_t(channels);
        for (quint32 px = 0; px < fw; ++px) {
            const quint64 count = quint64(rowsIn[py]) * columnsIn[px];
            // Half the count is added to round to nearest: a sum of 1019 over 6 pixels gives 1022
            // / 6 = 170.
            for (int c = 0; c < channels; ++c)
                *out++ = uchar((row[size_t(px) * size_t(channels) + size_t(c)] + count / 2) / count);
        }
    }
    return preview;
}

} // namespace velmora::detail
