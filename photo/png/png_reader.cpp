#include "png/png.h"

#include "core/exif.h"
#include "core/limits.h"
#include "png/png_failures.h"
#include "png/png_rows.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace velmora::photo::png {

namespace {

// libpng's state, its bytes (a window of the file) and its last error.
struct Decoder {
    Decoder(const SourceFile &file, std::int64_t offset, std::int64_t length);
    ~Decoder() { png_destroy_read_struct(&png, &info, nullptr); }
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    png_structp png = nullptr;
    png_infop info = nullptr;
    ByteReader in;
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
    if (d->in.readSome(into, count) != count)
        png_error(png, kEndsEarly.words);
}

Decoder::Decoder(const SourceFile &file, std::int64_t offset, std::int64_t length) : in(file, offset, length)
{
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, onError, onWarning);
    info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        Fail(kOutOfMemory);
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
        FailWith(d.message);
    return step();
}

// The size IHDR claims, checked before libpng sizes anything from it.
void checkClaimedSize(const SourceFile &file, std::int64_t offset, std::int64_t length)
{
    png_byte head[24];
    if (length < 24 || file.readAt(offset, head, 24) != 24 || std::memcmp(head + 12, "IHDR", 4) != 0)
        return; // not a PNG header: libpng says what is wrong
    limits::CheckPictureSize(png_get_uint_32(head + 16), png_get_uint_32(head + 20));
}

struct Header {
    QSize size;
    int depth = 8;
    int colourType = 0;
    bool interlaced = false;
    Turn turn = kUpright;
};

Header readHeader(Decoder &d)
{
    png_read_info(d.png, d.info);
    Header h{QSize(int(png_get_image_width(d.png, d.info)), int(png_get_image_height(d.png, d.info))),
             png_get_bit_depth(d.png, d.info), png_get_color_type(d.png, d.info),
             png_get_interlace_type(d.png, d.info) != PNG_INTERLACE_NONE, kUpright};
    png_bytep exif = nullptr;
    png_uint_32 exifSize = 0;
    if (png_get_eXIf_1(d.png, d.info, &exifSize, &exif) != 0)
        h.turn = ExifTiffTurn(exif, exifSize);
    return h;
}

struct RowSetup {
    bool packed = false; // gray or palette, expanded by PackedRows; otherwise libpng's transforms
    PackedRows rows;     // for packed rows
    Channels channels = Channels::Gray;
    size_t rowBytes = 0; // of a whole row as libpng hands it over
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

// One row buffer as libpng fills it, and the sampler's pixels made from it.
struct Rows {
    const RowSetup &setup;
    std::vector<png_byte> raw;
    std::vector<std::uint8_t> pixels;

    const std::uint8_t *pixelsOf(std::uint32_t width)
    {
        if (!setup.packed)
            return raw.data();
        ExpandPacked(setup.rows, raw.data(), width, pixels.data());
        return pixels.data();
    }
};

// Every row up to the last the box samples is inflated; only the sampled ones are expanded.
void readRows(Decoder &d, Rows &rows, BoxSampler &sampler, BoxStream &out)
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
        out.advance(read, height);
    }
}

// Pass 0 alone covers the box: its rows stream straight into the sampler, up to the last it wants.
void readFirstPass(Decoder &d, Rows &rows, QSize picture, BoxSampler &sampler, BoxStream &out)
{
    const std::uint32_t passRows = PNG_PASS_ROWS(std::uint32_t(picture.height()), 0u);
    const std::uint32_t passColumns = PNG_PASS_COLS(std::uint32_t(picture.width()), 0u);
    for (std::uint32_t r = 0; passColumns > 0 && sampler.nextWantedRow(r) < passRows; ++r) {
        png_read_row(d.png, rows.raw.data(), nullptr);
        out.advance(r + 1, passRows);
        if (sampler.wantsRow(r))
            sampler.addRow(r, rows.pixelsOf(passColumns));
    }
}

// Passes 0 .. grid.lastPass gathered into the pass grid (only for pictures under 8 times the box).
void gatherPasses(Decoder &d, Rows &rows, QSize picture, const Adam7Grid &grid, std::uint8_t *gathered, BoxStream &out)
{
    const auto width = std::uint32_t(picture.width());
    const auto height = std::uint32_t(picture.height());
    const auto channels = size_t(rows.setup.channels);
    for (int pass = 0; pass <= grid.lastPass; ++pass) {
        const std::uint32_t passRows = PNG_PASS_ROWS(height, unsigned(pass));
        const std::uint32_t passColumns = PNG_PASS_COLS(width, unsigned(pass));
        for (std::uint32_t r = 0; r < passRows && passColumns > 0; ++r) {
            png_read_row(d.png, rows.raw.data(), nullptr);
            out.advance(pass, grid.lastPass + 1);
            const std::uint8_t *pixels = rows.pixelsOf(passColumns);
            const size_t y = PNG_ROW_FROM_PASS_ROW(size_t(r), unsigned(pass)) / grid.stepY;
            for (std::uint32_t c = 0; c < passColumns; ++c) {
                const size_t x = PNG_COL_FROM_PASS_COL(size_t(c), unsigned(pass)) / grid.stepX;
                std::memcpy(gathered + (y * size_t(grid.size.width()) + x) * channels, pixels + c * channels, channels);
            }
        }
    }
}

class PngReader final : public Reader {
public:
    PngReader(const SourceFile &file, std::int64_t offset, std::int64_t length)
        : m_file(file), m_offset(offset), m_length(length)
    {
    }

    Probe probe() override
    {
        checkClaimedSize(m_file, m_offset, m_length);
        m_decoder = std::make_unique<Decoder>(m_file, m_offset, m_length);
        m_header = Guarded(*m_decoder, [this] { return readHeader(*m_decoder); });
        return Probe{m_header.size, m_header.turn};
    }

    void stream(BoxStream &out) override
    {
        Decoder &d = *m_decoder;
        const RowSetup setup = Guarded(d, [&] { return setUpRows(d, m_header); });
        const auto channels = size_t(setup.channels);
        Rows rows{setup, std::vector<png_byte>(setup.rowBytes), std::vector<std::uint8_t>(size_t(m_header.size.width()) * channels)};
        if (!m_header.interlaced) {
            BoxSampler &sampler = out.sampler(m_header.size, setup.channels);
            Guarded(d, [&] { readRows(d, rows, sampler, out); });
            return;
        }
        const Adam7Grid grid = GridFor(m_header.size, out.fit());
        BoxSampler &sampler = out.sampler(grid.size, setup.channels);
        if (grid.lastPass == 0) {
            Guarded(d, [&] { readFirstPass(d, rows, m_header.size, sampler, out); });
            return;
        }
        const size_t gridRow = size_t(grid.size.width()) * channels;
        std::vector<std::uint8_t> gathered(gridRow * size_t(grid.size.height()));
        Guarded(d, [&] { gatherPasses(d, rows, m_header.size, grid, gathered.data(), out); });
        for (int y = 0; y < grid.size.height(); ++y)
            sampler.addRow(std::uint32_t(y), gathered.data() + size_t(y) * gridRow);
    }

private:
    const SourceFile &m_file;
    std::int64_t m_offset;
    std::int64_t m_length;
    std::unique_ptr<Decoder> m_decoder;
    Header m_header;
};

} // namespace

bool Recognises(ByteView head) { return head.startsWith(std::string_view("\x89PNG\r\n\x1a\n", 8)); }

std::unique_ptr<Reader> Open(const SourceFile &file) { return OpenAt(file, 0, file.size()); }

std::unique_ptr<Reader> OpenAt(const SourceFile &file, std::int64_t offset, std::int64_t length)
{
    return std::make_unique<PngReader>(file, offset, length);
}

} // namespace velmora::photo::png
