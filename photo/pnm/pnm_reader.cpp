/*
 * Decodes PNM pictures into the box sampler in two steps. probe parses the header and leaves the
 * shared input at the first pixel byte; stream depends on that position, so it must come after.
 * Binary kinds then bypass the text parser and read wanted rows straight from the file by offset,
 * while plain kinds carry on through the same parser. Both turn samples into 8 bits through one
 * table built from the maximum value.
 */
#include "pnm/pnm.h"

#include "core/limits.h"
#include "pnm/pnm_failures.h"
#include "pnm/pnm_text.h"

#include <vector>

namespace velmora::photo::pnm {

namespace {

// Sample values to 8 bits, rounded; values past the maximum read as the maximum.
std::vector<std::uint8_t> scaleTable(std::int64_t maxValue)
{
    // There is one entry for each value from 0 to the maximum, which must be at least 1 because it
    // is the divisor. Adding half the maximum rounds to nearest: 50 of 100 gives (12750 + 50) /
    // 100 = 128.
    std::vector<std::uint8_t> table(size_t(maxValue) + 1);
    for (std::int64_t v = 0; v <= maxValue; ++v)
        table[size_t(v)] = std::uint8_t((v * 255 + maxValue / 2) / maxValue);
    return table;
}

void binaryRow(const PnmHeader &header, const std::vector<std::uint8_t> &scale, const std::uint8_t *in,
               std::uint8_t *out)
{
    const size_t samples = size_t(header.width) * size_t(header.channels());
    // Above 255 a sample takes two bytes, high byte first: 0x01 0x2C is 300. The last table index
    // is the maximum value, so clamping to it keeps larger samples inside the table.
    if (header.maxValue > 255) {
        for (size_t i = 0; i < samples; ++i)
            out[i] = scale[std::min<size_t>(size_t(in[2 * i] << 8 | in[2 * i + 1]), scale.size() - 1)];
    } else {
        for (size_t i = 0; i < samples; ++i)
            out[i] = scale[std::min<size_t>(in[i], scale.size() - 1)];
    }
}

void readBinary(const SourceFile &file, std::int64_t offset, const PnmHeader &header, BoxSampler &sampler,
                BoxStream &out)
{
    const std::int64_t samples = header.width * header.channels();
    // Bit rows are padded to a whole byte, so 10 pixels take 2 bytes. An RGB row of 100 pixels
    // with 16-bit samples takes 600.
    const std::int64_t rowBytes = header.bits() ? (header.width + 7) / 8 : samples * (header.maxValue > 255 ? 2 : 1);
    // Checked for the whole picture up front, so a short file fails even when the missing rows are
    // ones the box would skip.
    if (offset + rowBytes * header.height > file.size())
        Fail(kCutShort);
    const std::vector<std::uint8_t> scale = scaleTable(header.maxValue);
    std::vector<std::uint8_t> raw(static_cast<size_t>(rowBytes));
    std::vector<std::uint8_t> row(static_cast<size_t>(samples));
    const auto height = std::uint32_t(header.height);
    for (std::uint32_t y = sampler.nextWantedRow(0); y < height; y = sampler.nextWantedRow(y + 1)) {
        if (file.readAt(offset + std::int64_t(y) * rowBytes, raw.data(), rowBytes) != rowBytes)
            Fail(kCutShort);
        static constexpr std::uint8_t kWhite = 255, kBlack = 0; // a set bit is black
        if (header.bits()) {
            sampler.addBitRow(y, raw.data(), &kWhite, &kBlack);
        } else {
            binaryRow(header, scale, raw.data(), row.data());
            sampler.addRow(y, row.data());
        }
        out.advance(y + 1, header.height);
    }
}

// One sample of a plain file: a single digit for P1, a decimal number otherwise.
std::uint8_t plainSample(PnmText &text, const PnmHeader &header, const std::vector<std::uint8_t> &scale)
{
    if (header.bits()) {
        // Only one character is taken after the blanks, which is what lets digits run together:
        // "0110" gives 255, 0, 0, 255.
        text.skipBlanks();
        const int c = text.get();
        if (c != '0' && c != '1')
            Fail(c < 0 ? kCutShort : kDamaged);
        return c == '1' ? 0 : 255;
    }
    // A negative value means no number could be read; the next character then tells the end of the
    // file from stray text. The lookup below has no clamp of its own and relies on the limit
    // passed here.
    const std::int64_t value = text.number(header.maxValue).value;
    if (value < 0)
        Fail(text.peek() < 0 ? kCutShort : kDamaged);
    return scale[size_t(value)];
}

// Plain files are text: every sample is parsed in order, kept only for the rows the box samples.
void readPlain(PnmText &text, const PnmHeader &header, BoxSampler &sampler, BoxStream &out)
{
    const std::vector<std::uint8_t> scale = scaleTable(header.maxValue);
    const auto samples = size_t(header.width) * size_t(header.channels());
    std::vector<std::uint8_t> row(samples);
    const auto height = std::uint32_t(header.height);
    // Past the last row the box samples, the rest of the file is not read.
    for (std::uint32_t y = 0, wanted = sampler.nextWantedRow(0); wanted < height; ++y) {
        // Numbers vary in length, so the start of a later row is known only by parsing those
        // before it. If rows 0 and 3 are wanted, rows 1 and 2 are parsed into the same buffer and
        // overwritten.
        for (size_t i = 0; i < samples; ++i)
            row[i] = plainSample(text, header, scale);
        out.advance(y + 1, header.height);
        if (y == wanted) {
            sampler.addRow(y, row.data());
            wanted = sampler.nextWantedRow(y + 1);
        }
    }
}

class PnmReader final : public Reader {
public:
    explicit PnmReader(const SourceFile &file) : m_file(file), m_in(file), m_text(m_in) {}

    Probe probe() override
    {
        m_header = ReadHeader(m_text);
        return Probe{QSize(int(m_header.width), int(m_header.height))};
    }

    void stream(BoxStream &out) override
    {
        // Colour rows skipped cost reading nothing; gray and bilevel ones are all averaged.
        const bool rgb = m_header.colour();
        BoxSampler &sampler = out.sampler(QSize(int(m_header.width), int(m_header.height)),
                                          rgb ? Channels::Rgb : Channels::Gray,
                                          rgb && m_header.binary() ? RowCost::Skippable : RowCost::DecodedAnyway);
        if (m_header.binary())
            readBinary(m_file, m_in.position(), m_header, sampler, out);
        else
            readPlain(m_text, m_header, sampler, out);
    }

private:
    // Held by reference, so the file must outlive the reader. The order of the members matters
    // too: m_text is built on m_in, which has to be constructed first.
    const SourceFile &m_file;
    ByteReader m_in;
    PnmText m_text;
    PnmHeader m_header;
};

} // namespace

bool Recognises(ByteView head)
{
    // The length test comes first, so the three bytes exist before they are looked at. "P6\n"
    // passes, "P65" does not.
    return head.has(0, 3) && head.at(0)[0] == 'P' && head.at(1)[0] >= '1' && head.at(1)[0] <= '6'
           && std::string_view(" \t\r\n#").find(char(head.at(2)[0])) != std::string_view::npos;
}

std::unique_ptr<Reader> Open(const SourceFile &file) { return std::make_unique<PnmReader>(file); }

} // namespace velmora::photo::pnm
