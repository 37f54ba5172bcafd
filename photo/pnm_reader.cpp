// Portable any-maps, P1 to P6, row by row into the box.
//
// The binary kinds (P4 bits, P5 grey, P6 RGB; 8 or 16 bits a sample by the maximum value) have a
// known row length, so only the rows the box samples are read. The plain kinds (P1, P2, P3) are
// text and are parsed in order; a P1 file's pixels are single '0'/'1' characters that may run
// together without blanks ("0110"). Samples are scaled from the maximum value to 8 bits; a sample
// above it counts as the maximum. A maximum value of 0 or above 65535 is damage.
#include "box_picture.h"
#include "readers.h"

#include <vector>

namespace velmora::detail {

namespace {

[[noreturn]] void damaged(const char *message) { throw EInvalidGraphic(message); }

// The file from an offset on, a chunk at a time: for the header and the plain kinds' text.
class TextStream {
public:
    explicit TextStream(const SourceFile &file) : m_file(file) {}

    int peek()
    {
        if (m_at == m_end && !refill())
            return -1;
        return m_chunk[m_at];
    }
    int get()
    {
        const int c = peek();
        m_at += c >= 0 ? 1 : 0;
        return c;
    }
    std::int64_t position() const { return m_offset - std::int64_t(m_end - m_at); }

    // Blanks and '#' comments (to the end of their line) before the next field or pixel.
    void skipBlanks()
    {
        for (int c = peek(); c == '#' || c == ' ' || (c >= '\t' && c <= '\r'); c = peek()) {
            get();
            if (c == '#') {
                while (c >= 0 && c != '\n' && c != '\r')
                    c = get();
            }
        }
    }
    // A decimal number; values past `cap` read as `cap`. -1 when no digit stands here.
    std::int64_t number(std::int64_t cap)
    {
        skipBlanks();
        if (peek() < '0' || peek() > '9')
            return -1;
        std::int64_t value = 0;
        while (peek() >= '0' && peek() <= '9')
            value = std::min(cap, value * 10 + (get() - '0'));
        return value;
    }

private:
    bool refill()
    {
        const qint64 got = m_file.readAt(m_offset, m_chunk, sizeof m_chunk);
        m_offset += std::max<qint64>(got, 0);
        m_at = 0;
        m_end = size_t(std::max<qint64>(got, 0));
        return got > 0;
    }

    const SourceFile &m_file;
    std::int64_t m_offset = 0;
    std::uint8_t m_chunk[64 * 1024];
    size_t m_at = 0;
    size_t m_end = 0;
};

struct PnmHeader {
    int kind = 0; // 1 to 6, from "P1" to "P6"
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t maxValue = 1;

    bool binary() const { return kind >= 4; }
    bool colour() const { return kind == 3 || kind == 6; }
    bool bits() const { return kind == 1 || kind == 4; }
    int channels() const { return colour() ? 3 : 1; }
};

PnmHeader readHeader(TextStream &text)
{
    PnmHeader header;
    if (text.get() != 'P' || text.peek() < '1' || text.peek() > '6')
        damaged("Not a PNM file");
    header.kind = text.get() - '0';
    constexpr std::int64_t kCap = std::int64_t(1) << 40;
    header.width = text.number(kCap);
    header.height = text.number(kCap);
    if (!header.bits())
        header.maxValue = text.number(kCap);
    if (header.width < 0 || header.height < 0 || header.maxValue < 0)
        damaged("PNM header is damaged");
    if (header.maxValue == 0 || header.maxValue > 65535)
        damaged("PNM maximum value is out of range (1 to 65535)");
    CheckPictureSize(header.width, header.height);
    // One blank ends the header of the binary kinds; their pixels start right after it.
    const int blank = text.get();
    if (header.binary() && blank != ' ' && (blank < '\t' || blank > '\r'))
        damaged("PNM header is damaged");
    return header;
}

// Sample values to 8 bits, rounded; values past the maximum read as the maximum.
std::vector<std::uint8_t> scaleTable(std::int64_t maxValue)
{
    std::vector<std::uint8_t> table(size_t(maxValue) + 1);
    for (std::int64_t v = 0; v <= maxValue; ++v)
        table[size_t(v)] = std::uint8_t((v * 255 + maxValue / 2) / maxValue);
    return table;
}

void binaryRow(const PnmHeader &header, const std::vector<std::uint8_t> &scale, const std::uint8_t *in,
               std::uint8_t *out)
{
    const size_t samples = size_t(header.width) * size_t(header.channels());
    if (header.bits()) {
        for (size_t x = 0; x < samples; ++x)
            out[x] = (in[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255; // 1 is black
    } else if (header.maxValue > 255) {
        for (size_t i = 0; i < samples; ++i)
            out[i] = scale[std::min<size_t>(size_t(in[2 * i] << 8 | in[2 * i + 1]), scale.size() - 1)];
    } else {
        for (size_t i = 0; i < samples; ++i)
            out[i] = scale[std::min<size_t>(in[i], scale.size() - 1)];
    }
}

void readBinary(const SourceFile &file, std::int64_t offset, const PnmHeader &header, BoxSampler &sampler)
{
    const std::int64_t samples = header.width * header.channels();
    const std::int64_t rowBytes = header.bits() ? (header.width + 7) / 8 : samples * (header.maxValue > 255 ? 2 : 1);
    if (offset + rowBytes * header.height > file.size())
        damaged("PNM pixel data is cut short");
    const std::vector<std::uint8_t> scale = scaleTable(header.maxValue);
    std::vector<std::uint8_t> raw(static_cast<size_t>(rowBytes));
    std::vector<std::uint8_t> row(static_cast<size_t>(samples));
    const auto height = std::uint32_t(header.height);
    for (std::uint32_t y = sampler.nextWantedRow(0); y < height; y = sampler.nextWantedRow(y + 1)) {
        if (file.readAt(offset + std::int64_t(y) * rowBytes, raw.data(), rowBytes) != rowBytes)
            damaged("PNM pixel data is cut short");
        binaryRow(header, scale, raw.data(), row.data());
        sampler.addRow(y, row.data());
    }
}

// One sample of a plain file: a single digit for P1, a decimal number otherwise.
std::uint8_t plainSample(TextStream &text, const PnmHeader &header, const std::vector<std::uint8_t> &scale)
{
    if (header.bits()) {
        text.skipBlanks();
        const int c = text.get();
        if (c != '0' && c != '1')
            damaged(c < 0 ? "PNM pixel data is cut short" : "PNM pixel data is damaged");
        return c == '1' ? 0 : 255;
    }
    const std::int64_t value = text.number(header.maxValue);
    if (value < 0)
        damaged(text.peek() < 0 ? "PNM pixel data is cut short" : "PNM pixel data is damaged");
    return scale[size_t(value)];
}

// Plain files are text: every sample is parsed in order, kept only for the rows the box samples.
void readPlain(TextStream &text, const PnmHeader &header, BoxSampler &sampler)
{
    const std::vector<std::uint8_t> scale = scaleTable(header.maxValue);
    const auto samples = size_t(header.width) * size_t(header.channels());
    std::vector<std::uint8_t> row(samples);
    const auto height = std::uint32_t(header.height);
    // Past the last row the box samples, the rest of the file is not read.
    for (std::uint32_t y = 0, wanted = sampler.nextWantedRow(0); wanted < height; ++y) {
        for (size_t i = 0; i < samples; ++i)
            row[i] = plainSample(text, header, scale);
        if (y == wanted) {
            sampler.addRow(y, row.data());
            wanted = sampler.nextWantedRow(y + 1);
        }
    }
}

} // namespace

LoadedPhoto ReadPnm(SourceFile &file, QSize box)
{
    TextStream text(file);
    const PnmHeader header = readHeader(text);
    const QSize size(int(header.width), int(header.height));
    const QSize fit = FitInStoredOrientation(size, QImageIOHandler::TransformationNone, box);
    BoxSampler sampler(size, fit, header.colour() ? Channels::Rgb : Channels::Gray);
    if (header.binary())
        readBinary(file, text.position(), header, sampler);
    else
        readPlain(text, header, sampler);
    return Finished(size, QImageIOHandler::TransformationNone, sampler.picture());
}

} // namespace velmora::detail
