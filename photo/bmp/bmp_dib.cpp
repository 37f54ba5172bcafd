// An icon or cursor entry's bitmap: the colour rows the box samples, with the entry's own alpha.
#include "bmp/bmp.h"

#include "bmp/bmp_failures.h"
#include "bmp/bmp_header.h"
#include "bmp/bmp_pixels.h"

#include <vector>

namespace velmora::photo::bmp {

namespace {

// Whether any row the box samples has a pixel of non-zero alpha: 32-bit entries written before
// alpha existed leave it 0, and their mask says what is transparent.
bool anyAlpha(const SourceFile &file, const Header &header, const BoxSampler &sampler)
{
    const std::int64_t stride = header.width * 4;
    std::vector<std::uint8_t> row(static_cast<size_t>(stride));
    for (std::int64_t fileRow = 0; fileRow < header.height; ++fileRow) {
        if (!sampler.wantsRow(header.storedRow(fileRow)))
            continue;
        if (file.readAt(header.dataOffset + fileRow * stride, row.data(), stride) != stride)
            return false; // the rows themselves fail, read again
        for (std::int64_t x = 3; x < stride; x += 4) {
            if (row[size_t(x)] != 0)
                return true;
        }
    }
    return false;
}

class DibReader final : public Reader {
public:
    DibReader(const SourceFile &file, std::int64_t offset, std::int64_t length)
        : m_file(file), m_offset(offset), m_length(length)
    {
    }

    Probe probe() override
    {
        m_header = ReadDibHeader(m_file, m_offset, m_length);
        return Probe{QSize(int(m_header.width), int(m_header.height))};
    }

    void stream(BoxStream &out) override
    {
        BoxSampler &sampler = out.sampler(QSize(int(m_header.width), int(m_header.height)), Channels::Rgba, RowCost::Skippable);
        const bool plain32 = m_header.bits == 32 && m_header.compression == kRgb;
        if (plain32 && anyAlpha(m_file, m_header, sampler))
            m_header.masks[3] = 0xFF000000;
        const std::int64_t maskBytes = (m_header.width + 31) / 32 * 4 * m_header.height;
        if (m_header.maskOffset > m_header.dataEnd) // the colour rows come first, and fail first
            Fail(kCutShort);
        if (!m_header.hasAlpha() && m_header.maskOffset + maskBytes > m_header.dataEnd) {
            if (!plain32)
                Fail(kMaskCut);
            m_header.maskOffset = -1; // a 32-bit entry without one is opaque
        }
        ReadRows(m_file, m_header, sampler, out);
    }

private:
    const SourceFile &m_file;
    std::int64_t m_offset, m_length;
    Header m_header;
};

} // namespace

std::unique_ptr<Reader> OpenDib(const SourceFile &file, std::int64_t offset, std::int64_t length)
{
    return std::make_unique<DibReader>(file, offset, length);
}

} // namespace velmora::photo::bmp
