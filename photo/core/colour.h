// How a file says its colours are meant, and the box picture converted to sRGB from it with
// LittleCMS. Only the box (its 152 x 150 pixels at most, times the screen's pixel ratio) is
// converted, after the source pixels are averaged, so a profile costs the same whatever the
// megapixels. A damaged, hostile or unsupported profile is ignored: the picture shows as sRGB.
#pragma once

#include <QImage>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace velmora::photo {

struct ColourTags {
    std::vector<std::uint8_t> icc; // an embedded ICC profile as stored (JPEG APP2 pieces joined)
    double gamma = 0;              // PNG gAMA: the file's gamma (0.45455 for 1/2.2); 0 when absent
    // PNG cHRM: white x, y, red x, y, green x, y, blue x, y; used with gAMA when no profile is given.
    std::optional<std::array<double, 8>> chromaticities;
    bool srgb = false; // PNG sRGB: the colours already are sRGB

    bool any() const { return !srgb && (!icc.empty() || gamma > 0); }
};

// The conversion of pictures of one format (Grayscale8, RGB888 or RGBA8888, alpha left as it
// is) to sRGB. LittleCMS takes some milliseconds to build it, which a reader whose loading thread
// waits on another (inflating, decoding) can spend before the picture exists. Not ready when the
// tags give no usable conversion (no profile, a damaged one, or one of another colour space).
class SrgbConversion {
public:
    SrgbConversion(const ColourTags &tags, QImage::Format format);
    ~SrgbConversion();
    SrgbConversion(SrgbConversion &&) noexcept;
    SrgbConversion &operator=(SrgbConversion &&) noexcept;

    bool ready() const { return m_state != nullptr; }
    QImage::Format format() const { return m_format; }
    // `image`, of format(), converted in place (a gray one becomes RGB888); false, changing
    // nothing, when not ready or of another format.
    bool apply(QImage &image) const;

private:
    struct State;
    std::unique_ptr<State> m_state;
    QImage::Format m_format;
};

// Converts `image` to sRGB in place, as SrgbConversion(tags, image.format()).apply(image).
// For CMYK boxes see ConvertCmykToSrgb.
bool ConvertToSrgb(QImage &image, const ColourTags &tags);

// `cmyk`: width x height pixels of ink amounts (0 none, 255 full) made RGB888 sRGB through the
// file's CMYK profile; nothing when the tags hold no usable CMYK profile.
std::optional<QImage> ConvertCmykToSrgb(const std::uint8_t *cmyk, int width, int height, const ColourTags &tags);

// The plain formula for CMYK without a profile: each of R, G, B is (255 - ink) x (255 - black) / 255.
//   inks (0, 255, 255, 0) -> (255, 0, 0);  (0, 0, 0, 128) -> (127, 127, 127)
QImage PlainCmykToRgb(const std::uint8_t *cmyk, QSize size);

} // namespace velmora::photo
