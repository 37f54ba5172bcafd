/*
 * Reads a TIFF through one TiffFile handle that probe() and stream() share. probe() makes the
 * largest page current and reports its size and orientation; stream() selects no page itself, so
 * it sends the colour profile and pixels of whichever page is current then.
 */
#include "tiff/tiff.h"

#include "core/limits.h"
#include "tiff/tiff_file.h"
#include "tiff/tiff_stream.h"

namespace velmora::photo::tiff {

namespace {

// The page's embedded ICC profile; a larger one than any real profile is ignored.
ColourTags colourOf(TIFF *tiff)
{
    ColourTags tags;
    std::uint32_t length = 0;
    const std::uint8_t *profile = nullptr;
    // The profile bytes belong to libtiff, so they are copied into the tags; an absent or
    // oversized profile leaves them empty.
    if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &length, &profile) && profile
        && std::int64_t(length) <= limits::kMaxIccBytes)
        tags.icc.assign(profile, profile + length);
    return tags;
}

// The page with the largest area, the last of equals, sampled in stored orientation.
class TiffReader final : public Reader {
public:
    explicit TiffReader(const SourceFile &file) : m_tiff(file) {}

    Probe probe() override
    {
        m_tiff.selectLargestPage();
        std::uint32_t width = 0, height = 0;
        std::uint16_t orientation = ORIENTATION_TOPLEFT;
        TIFFGetField(m_tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(m_tiff.get(), TIFFTAG_IMAGELENGTH, &height);
        TIFFGetFieldDefaulted(m_tiff.get(), TIFFTAG_ORIENTATION, &orientation);
        return Probe{QSize(int(width), int(height)), OrientationTurn(orientation)};
    }

    void stream(BoxStream &out) override
    {
        out.setColour(colourOf(m_tiff.get()));
        StreamTiffPage(m_tiff, out);
    }

private:
    TiffFile m_tiff;
};

} // namespace

bool Recognises(ByteView head)
{
    using namespace std::string_view_literals;
    // The sv suffix keeps the zero byte inside each mark; as a plain C string "MM\0*" would end
    // after "MM".
    return head.startsWith("II*\0"sv) || head.startsWith("MM\0*"sv) || head.startsWith("II+\0"sv)
           || head.startsWith("MM\0+"sv);
}

std::unique_ptr<Reader> Open(const SourceFile &file) { return std::make_unique<TiffReader>(file); }

} // namespace velmora::photo::tiff
