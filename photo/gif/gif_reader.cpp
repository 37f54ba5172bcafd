#include "gif/gif.h"

#include "gif/gif_failures.h"
#include "gif/gif_lzw.h"

#include <QRect>

#include <algorithm>
#include <cstring>
#include <vector>

namespace velmora::photo::gif {

namespace {

// The first image as the blocks before its data say: where it is, its colours, how its rows
// are ordered and where its data starts.
struct FirstImage {
    QSize size;
    bool interlaced = false;
    int transparent = -1; // the colour index shown as nothing, from the first graphic control
    std::vector<std::uint8_t> colours; // RGB triples, the image's own table or the global one
    int minCodeSize = 0;
    std::int64_t dataAt = 0; // the first sub-block of LZW data
};

// Skips a chain of data sub-blocks, up to and including its empty terminator.
void skipSubBlocks(ByteReader &in)
{
    for (std::uint8_t size = in.u8(); size != 0; size = in.u8()) {
        if (in.remaining() < size)
            Fail(kBlockEnds);
        in.skip(size);
    }
}

std::vector<std::uint8_t> readColourTable(ByteReader &in, std::uint8_t flags)
{
    if (!(flags & 0x80))
        return {};
    std::vector<std::uint8_t> table(3 * (std::size_t(1) << ((flags & 0x07) + 1)));
    if (in.readSome(table.data(), table.size()) != table.size())
        Fail(kColourTableEnds);
    return table;
}

// The signature and the logical screen, whose size plays no part: only its colour table is kept.
std::vector<std::uint8_t> readScreen(ByteReader &in)
{
    std::uint8_t header[13]; // signature, version, logical screen descriptor
    const std::size_t got = in.readSome(header, sizeof header);
    const ByteView view(header, got);
    if (!view.startsWith("GIF87a") && !view.startsWith("GIF89a"))
        Fail(kNotGif);
    if (got != sizeof header)
        Fail(kHeaderEnds);
    return readColourTable(in, header[10]);
}

// A graphic control extension's first sub-block: flags, delay, the transparent index.
void readGraphicControl(ByteReader &in, FirstImage &image)
{
    const std::uint8_t size = in.u8();
    std::uint8_t control[255];
    in.read(control, size);
    if (size >= 4 && (control[0] & 0x01))
        image.transparent = control[3];
    if (size != 0)
        skipSubBlocks(in);
}

// Extensions before the first image: a label, then sub-blocks. Gives the block that follows.
int readExtensions(ByteReader &in, FirstImage &image)
{
    bool controlSeen = false;
    int block = in.get();
    for (; block == 0x21; block = in.get()) {
        const int label = in.get();
        if (label < 0)
            Fail(kExtensionEnds);
        if (label == 0xF9 && !controlSeen) {
            controlSeen = true;
            readGraphicControl(in, image);
        } else {
            skipSubBlocks(in);
        }
    }
    return block;
}

// Everything before the first image's pixels. Its own rectangle is its size wherever the
// rectangle lies and whatever the logical screen says.
FirstImage readFirstImage(const SourceFile &file)
{
    ByteReader in(file, 0, -1, kBlockEnds);
    FirstImage image;
    std::vector<std::uint8_t> global = readScreen(in);
    if (readExtensions(in, image) != 0x2C)
        Fail(kNoImage);
    std::uint8_t d[9];
    if (in.readSome(d, 9) != 9)
        Fail(kDescriptorEnds);
    image.size = QSize(int(Le16(d + 4)), int(Le16(d + 6)));
    image.interlaced = d[8] & 0x40;
    image.colours = d[8] & 0x80 ? readColourTable(in, d[8]) : std::move(global);
    const int codeSize = in.get();
    if (codeSize < 0)
        Fail(kImageEnds);
    if (codeSize < 1 || codeSize > 11)
        Fail(kCodeSize, {std::to_string(codeSize)});
    image.minCodeSize = codeSize;
    image.dataAt = in.position();
    return image;
}

// The colour of every index the codes can give, 4 bytes each: a table's missing entries are
// black, and a file without any table shows its indices as grays.
std::vector<std::uint8_t> palette(const FirstImage &image)
{
    const std::size_t count = std::size_t(1) << std::max(image.minCodeSize, 8);
    std::vector<std::uint8_t> rgba(4 * count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t *entry = &rgba[4 * i];
        if (image.colours.empty())
            entry[0] = entry[1] = entry[2] = std::uint8_t(std::min<std::size_t>(i, 255));
        else if (3 * i + 2 < image.colours.size())
            std::copy_n(&image.colours[3 * i], 3, entry);
        entry[3] = int(i) == image.transparent ? 0 : 255;
    }
    return rgba;
}

// The stored row of each row in file order: interlaced images come in four passes.
class RowOrder {
public:
    RowOrder(int height, bool interlaced) : m_height(height), m_pass(interlaced ? 0 : 4) {}
    int next()
    {
        const int row = m_y;
        m_y += kStep[m_pass];
        while (m_pass < 3 && m_y >= m_height)
            m_y = kStart[++m_pass];
        return row;
    }

private:
    static constexpr int kStart[5] = {0, 4, 2, 1, 0};
    static constexpr int kStep[5] = {8, 8, 4, 2, 1};
    int m_height;
    int m_pass;
    int m_y = 0;
};

// Indices through the palette, `channels` bytes a pixel: each a 4-byte move, the row having
// a byte to spare after its last pixel.
template <int channels>
void toPixels(const std::uint16_t *indices, std::size_t count, const std::vector<std::uint8_t> &colours, std::uint8_t *pixel)
{
    for (std::size_t i = 0; i < count; ++i) {
        std::memcpy(pixel, &colours[4 * std::size_t(indices[i])], 4);
        pixel += channels;
    }
}

class GifReader final : public Reader {
public:
    explicit GifReader(const SourceFile &file) : m_file(file) {}

    Probe probe() override
    {
        m_image = readFirstImage(m_file);
        if (m_image.size.isEmpty())
            Fail(kEmptyImage);
        return Probe{m_image.size};
    }

    // Rows as the codes give them, each through the palette into the box.
    void stream(BoxStream &out) override
    {
        const bool alpha = m_image.transparent >= 0;
        const int channels = alpha ? 4 : 3;
        BoxSampler &sampler = out.sampler(m_image.size, alpha ? Channels::Rgba : Channels::Rgb);
        const std::vector<std::uint8_t> colours = palette(m_image);
        ByteReader in(m_file, m_image.dataAt, -1, kImageEnds);
        const auto width = std::size_t(m_image.size.width());
        LzwDecoder lzw{SubBlocks(in), m_image.minCodeSize, width};
        std::vector<std::uint8_t> row(width * std::size_t(channels) + 1);
        RowOrder order(m_image.size.height(), m_image.interlaced);
        const std::uint16_t *previous = nullptr; // the decoder keeps the row before
        bool same = false;
        for (int n = 0; n < m_image.size.height(); ++n) {
            const std::uint16_t *indices = lzw.nextRow();
            // A row of the same indices as the one before (a flat background) is the same pixels.
            // After a row that differs only every 8th is compared, so rows that differ at their
            // very end cost little more than their conversion.
            same = previous && (same || n % 8 == 0) && std::equal(indices, indices + width, previous);
            if (!same) {
                if (alpha)
                    toPixels<4>(indices, width, colours, row.data());
                else
                    toPixels<3>(indices, width, colours, row.data());
            }
            previous = indices;
            sampler.addRow(std::uint32_t(order.next()), row.data());
            out.advance(n + 1, m_image.size.height());
        }
    }

private:
    const SourceFile &m_file;
    FirstImage m_image;
};

} // namespace

bool Recognises(ByteView head) { return head.startsWith("GIF87a") || head.startsWith("GIF89a"); }

std::unique_ptr<Reader> Open(const SourceFile &file) { return std::make_unique<GifReader>(file); }

} // namespace velmora::photo::gif
