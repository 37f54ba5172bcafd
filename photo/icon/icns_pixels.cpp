/*
 * Turns one ICNS element into separate colour planes and hands them to the box sampler as
 * interleaved rows. OpenIcnsPixels only stores what it is given: probe answers from the element's
 * width without touching the file, and the pixel data is read when stream runs. Both storage forms
 * fill the same plane order, so the row loop need not know which one was read.
 */
#include "icon/icns_pixels.h"

#include "icon/icon_failures.h"

#include <vector>

namespace velmora::photo::icon {

namespace {

constexpr std::uint32_t kIt32 = 0x69743332; // "it32"

// One plane of `count` bytes in run lengths.
void readRuns(ByteReader &in, std::uint8_t *plane, std::size_t count, std::uint32_t type)
{
    for (std::size_t filled = 0; filled < count;) {
        const std::uint8_t code = in.u8();
        // Literal runs span 1 to 128 bytes and repeats 3 (128 - 125) to 130 (255 - 125), so a run
        // is never 0 and the loop always advances.
        const std::size_t run = code < 0x80 ? std::size_t(code) + 1 : std::size_t(code) - 125;
        // Checked before anything is written, against the room left in this plane, so a run cannot
        // spill into the next one.
        if (run > count - filled)
            Fail(kRunsPastEnd, {TypeName(type)});
        if (code < 0x80)
            in.read(plane + filled, run);
        else
            std::fill_n(plane + filled, run, in.u8());
        filled += run;
    }
}

class IcnsPixelReader final : public Reader {
public:
    IcnsPixelReader(const SourceFile &file, const Entry &element, std::optional<Entry> mask, bool argb)
        : m_file(file), m_element(element), m_mask(mask), m_argb(argb)
    {
    }

    Probe probe() override { return Probe{QSize(m_element.width, m_element.width)}; }

    void stream(BoxStream &out) override
    {
        const auto count = std::size_t(m_element.width) * std::size_t(m_element.width);
        // Planes red, green, blue, alpha.
        std::vector<std::uint8_t> planes(4 * count, 255);
        readPlanes(planes.data(), count);
        // Without a mask or ARGB data the fourth plane keeps its 255s and is not sent.
        const bool alpha = m_argb || m_mask;
        if (m_mask && !m_argb) {
            ByteReader in(m_file, m_mask->offset, m_mask->size, kElementEnds);
            in.read(&planes[3 * count], count);
        }
        const int channels = alpha ? 4 : 3;
        BoxSampler &sampler = out.sampler(QSize(m_element.width, m_element.width), alpha ? Channels::Rgba : Channels::Rgb);
        std::vector<std::uint8_t> row(std::size_t(m_element.width) * std::size_t(channels));
        for (std::size_t y = 0; y < std::size_t(m_element.width); ++y) {
            for (std::size_t x = 0; x < std::size_t(m_element.width); ++x) {
                // At width 16, count is 256: green of x = 3, y = 2 is planes[256 + 32 + 3], and
                // lands in row[13] with alpha or row[10] without.
                for (int c = 0; c < channels; ++c)
                    row[x * std::size_t(channels) + std::size_t(c)] = planes[std::size_t(c) * count + y * std::size_t(m_element.width) + x];
            }
            sampler.addRow(std::uint32_t(y), row.data());
        }
    }

private:
    void readPlanes(std::uint8_t *planes, std::size_t count) const
    {
        ByteReader in(m_file, m_element.offset, m_element.size, kElementEnds);
        if (m_argb) {
            in.skip(4); // "ARGB"
            // Alpha comes first in the data but belongs in the last plane.
            readRuns(in, planes + 3 * count, count, m_element.type);
            for (int c = 0; c < 3; ++c)
                readRuns(in, planes + std::size_t(c) * count, count, m_element.type);
            return;
        }
        if (m_element.type == kIt32)
            in.skip(4);
        // The it32 prefix must be skipped before this test, which compares the bytes left: 1024 at
        // width 16 means unpacked pixels.
        if (in.remaining() == std::int64_t(4 * count)) { // stored as they are, a pad byte first
            std::vector<std::uint8_t> raw(4 * count);
            in.read(raw.data(), raw.size());
            for (std::size_t i = 0; i < count; ++i) {
                for (std::size_t c = 0; c < 3; ++c)
                    planes[c * count + i] = raw[4 * i + 1 + c];
            }
            return;
        }
        for (int c = 0; c < 3; ++c)
            readRuns(in, planes + std::size_t(c) * count, count, m_element.type);
    }

    // Held by reference, so the file must outlive this reader.
    const SourceFile &m_file;
    Entry m_element;
    std::optional<Entry> m_mask;
    bool m_argb;
};

} // namespace

std::string TypeName(std::uint32_t type)
{
    std::string name;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char(type >> shift & 0xFF);
        // Bytes outside printable ASCII become '?', whether char is signed or not, keeping a
        // damaged type readable in a message.
        name += c >= 0x20 && c < 0x7F ? c : '?';
    }
    return name;
}

std::unique_ptr<Reader> OpenIcnsPixels(const SourceFile &file, const Entry &element, std::optional<Entry> mask, bool argb)
{
    return std::make_unique<IcnsPixelReader>(file, element, mask, argb);
}

} // namespace velmora::photo::icon
