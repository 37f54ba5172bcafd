#include "png_stream.h"

#include "box_picture.h"
#include "exif.h"
#include "png_rows.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace velmora::detail {

namespace {

constexpr size_t kReadAhead = 256 * 1024;

// libpng's state, its bytes (a window of the file, read ahead in large pieces) and its last error.
struct Decoder {
    Decoder(const SourceFile &source, qint64 offset, qint64 length);
    ~Decoder() { png_destroy_read_struct(&png, &info, nullptr); }
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    png_structp png = nullptr;
    png_infop info = nullptr;
    const SourceFile &file;
    qint64 next; // the first file offset not yet buffered
    qint64 end;
    std::unique_ptr<png_byte[]> buffer{new png_byte[kReadAhead]};
    size_t at = 0;
    size_t filled = 0;
    char message[256] = "";
};

[[noreturn]] void onError(png_structp png, png_const_charp text)
{
    auto *decoder = static_cast<Decoder *>(png_get_error_ptr(png));
    std::snprintf(decoder->message, sizeof decoder->message, "%s", text);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {} // what libpng only warns about, it has settled itself

// The window's end is the stream's end: libpng is never handed bytes that are not there.
void readBytes(png_structp png, png_bytep into, size_t count)
{
    auto *d = static_cast<Decoder *>(png_get_io_ptr(png));
    while (count > 0) {
        if (d->at == d->filled) {
            const qint64 want = std::min(qint64(kReadAhead), d->end - d->next);
            const qint64 got = want > 0 ? d->file.readAt(d->next, d->buffer.get(), want) : 0;
            if (got <= 0)
                png_error(png, "Read Error"); // libpng's own words for a stream that ends early
            d->next += got;
            d->at = 0;
            d->filled = size_t(got);
        }
        const size_t piece = std::min(count, d->filled - d->at);
        std::memcpy(into, d->buffer.get() + d->at, piece);
        d->at += piece;
        into += piece;
        count -= piece;
    }
}

Decoder::Decoder(const SourceFile &source, qint64 offset, qint64 length)
    : file(source), next(offset), end(offset + length)
{
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, onError, onWarning);
    info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        throw EInvalidGraphic("Out of memory");
    }
    png_set_read_fn(png, this, readBytes);
    // Text, colour profiles and the like do not change the box picture: skipped, never stored.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    static const png_byte kExif[] = "eXIf";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kExif, 1);
    // Every chunk's CRC is still checked; zlib's own sum over the inflated bytes would add an
    // eighth to the inflating of a large file and find nothing those CRCs miss.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
}

// Runs libpng calls; libpng's error jumps back here and leaves as the load's failure. A step keeps
// nothing that needs destroying in its own frame, since the jump skips it.
template <class Step>
auto Guarded(Decoder &d, Step step)
{
    if (setjmp(png_jmpbuf(d.png)))
        throw EInvalidGraphic(d.message);
    return step();
}

// The size IHDR claims, checked before libpng sizes anything from it.
void checkClaimedSize(const SourceFile &file, qint64 offset, qint64 length)
{
    png_byte head[24];
    if (length < 24 || file.readAt(offset, head, 24) != 24 || std::memcmp(head + 12, "IHDR", 4) != 0)
        return; // not a PNG header: libpng says what is wrong
    CheckPictureSize(png_get_uint_32(head + 16), png_get_uint_32(head + 20));
}

struct Header {
    QSize size;
    int depth;
    int colourType;
    bool interlaced;
    Turn turn;
};

Header readHeader(Decoder &d)
{
    png_read_info(d.png, d.info);
    Header h{QSize(int(png_get_image_width(d.png, d.info)), int(png_get_image_height(d.png, d.info))),
             png_get_bit_depth(d.png, d.info), png_get_color_type(d.png, d.info),
             png_get_interlace_type(d.png, d.info) != PNG_INTERLACE_NONE, QImageIOHandler::TransformationNone};
    png_bytep exif = nullptr;
    png_uint_32 exifSize = 0;
    if (png_get_eXIf_1(d.png, d.info, &exifSize, &exif) != 0)
        h.turn = ExifTiffTurn(exif, exifSize);
    return h;
}

struct RowSetup {
    bool packed;     // gray or palette, expanded by PackedRows; otherwise libpng's transforms
    PackedRows rows; // for packed rows
    Channels channels;
    size_t rowBytes; // of a whole row as libpng hands it over
};

PackedRows packedRows(Decoder &d, const Header &h)
{
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    png_color_16p transparent = nullptr;
    const bool hasTrns = png_get_tRNS(d.png, d.info, &alphas, &alphaCount, &transparent) != 0;
    if (h.colourType != PNG_COLOR_TYPE_PALETTE)
        return GrayRows(h.depth, hasTrns && transparent != nullptr ? int(transparent->gray) : -1);
    png_colorp palette = nullptr;
    int colours = 0;
    png_get_PLTE(d.png, d.info, &palette, &colours);
    std::uint8_t rgb[256 * 3] = {};
    for (int i = 0; i < std::min(colours, 256); ++i) {
        rgb[3 * i] = palette[i].red;
        rgb[3 * i + 1] = palette[i].green;
        rgb[3 * i + 2] = palette[i].blue;
    }
    return PaletteRows(h.depth, rgb, std::min(colours, 256), hasTrns ? alphas : nullptr, alphaCount);
}

RowSetup setUpRows(Decoder &d, const Header &h)
{
    const auto width = size_t(h.size.width());
    if (h.colourType == PNG_COLOR_TYPE_PALETTE || (h.colourType == PNG_COLOR_TYPE_GRAY && h.depth <= 8)) {
        const PackedRows rows = packedRows(d, h);
        return RowSetup{true, rows, rows.channels, (width * size_t(h.depth) + 7) / 8};
    }
    png_set_expand(d.png);   // a tRNS colour becomes an alpha channel
    png_set_strip_16(d.png); // the box shows 8 bits
    png_read_update_info(d.png, d.info);
    const int channels = png_get_channels(d.png, d.info);
    return RowSetup{false, PackedRows{}, Channels(channels), width * size_t(channels)};
}

struct Rows {
    const RowSetup &setup;
    std::vector<png_byte> raw;
    std::vector<std::uint8_t> pixels;

    // The row just read, as the sampler's pixels.
    const std::uint8_t *pixelsOf(std::uint32_t width)
    {
        if (!setup.packed)
            return raw.data();
        ExpandPacked(setup.rows, raw.data(), width, pixels.data());
        return pixels.data();
    }
};

// Every row up to the last the box samples is inflated; only the sampled ones are expanded.
void readRows(Decoder &d, Rows &rows, BoxSampler &sampler)
{
    const auto height = std::uint32_t(sampler.source().height());
    const auto width = std::uint32_t(sampler.source().width());
    std::uint32_t read = 0;
    for (std::uint32_t y = sampler.nextWantedRow(0); y < height; y = sampler.nextWantedRow(y + 1)) {
        for (; read < y; ++read)
            png_read_row(d.png, nullptr, nullptr);
        png_read_row(d.png, rows.raw.data(), nullptr);
        ++read;
        sampler.addRow(y, rows.pixelsOf(width));
    }
}

// Passes 0 .. grid.lastPass, as rows of the pass grid; one pass streams straight into the sampler,
// several are gathered in `gathered` first (only for pictures under 8 times the box).
void readPasses(Decoder &d, Rows &rows, QSize picture, const Adam7Grid &grid, BoxSampler &sampler,
                std::uint8_t *gathered)
{
    const auto width = std::uint32_t(picture.width());
    const auto height = std::uint32_t(picture.height());
    const auto channels = size_t(rows.setup.channels);
    for (int pass = 0; pass <= grid.lastPass; ++pass) {
        const std::uint32_t passRows = PNG_PASS_ROWS(height, unsigned(pass));
        const std::uint32_t passColumns = PNG_PASS_COLS(width, unsigned(pass));
        for (std::uint32_t r = 0; r < passRows && passColumns > 0; ++r) {
            if (grid.lastPass == 0 && sampler.nextWantedRow(r) >= passRows)
                return; // the box has every row it samples
            png_read_row(d.png, rows.raw.data(), nullptr);
            if (grid.lastPass == 0 && !sampler.wantsRow(r))
                continue;
            const std::uint8_t *pixels = rows.pixelsOf(passColumns);
            if (grid.lastPass == 0) {
                sampler.addRow(r, pixels);
                continue;
            }
            const size_t y = PNG_ROW_FROM_PASS_ROW(size_t(r), unsigned(pass)) / grid.stepY;
            for (std::uint32_t c = 0; c < passColumns; ++c) {
                const size_t x = PNG_COL_FROM_PASS_COL(size_t(c), unsigned(pass)) / grid.stepX;
                std::memcpy(gathered + (y * size_t(grid.size.width()) + x) * channels, pixels + c * channels, channels);
            }
        }
    }
}

} // namespace

LoadedPhoto ReadPngAt(const SourceFile &file, qint64 offset, qint64 length, QSize box)
{
    checkClaimedSize(file, offset, length);
    Decoder d(file, offset, length);
    const Header h = Guarded(d, [&d] { return readHeader(d); });
    CheckPictureSize(h.size.width(), h.size.height());
    const RowSetup setup = Guarded(d, [&d, &h] { return setUpRows(d, h); });
    const QSize fit = FitInStoredOrientation(h.size, h.turn, box);
    const auto channels = size_t(setup.channels);
    Rows rows{setup, std::vector<png_byte>(setup.rowBytes), std::vector<std::uint8_t>(size_t(h.size.width()) * channels)};
    if (!h.interlaced) {
        BoxSampler sampler(h.size, fit, setup.channels);
        Guarded(d, [&] { readRows(d, rows, sampler); });
        return Finished(h.size, h.turn, sampler.picture());
    }
    const Adam7Grid grid = GridFor(h.size, fit);
    BoxSampler sampler(grid.size, fit, setup.channels);
    const size_t gridRow = size_t(grid.size.width()) * channels;
    std::vector<std::uint8_t> gathered(grid.lastPass > 0 ? gridRow * size_t(grid.size.height()) : 0);
    Guarded(d, [&] { readPasses(d, rows, h.size, grid, sampler, gathered.data()); });
    for (int y = 0; grid.lastPass > 0 && y < grid.size.height(); ++y)
        sampler.addRow(std::uint32_t(y), gathered.data() + size_t(y) * gridRow);
    return Finished(h.size, h.turn, sampler.picture());
}

} // namespace velmora::detail
