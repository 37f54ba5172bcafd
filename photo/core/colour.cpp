#include "core/colour.h"

#include "core/limits.h"

#include <lcms2.h>

#include <cmath>
#include <memory>
#include <type_traits>

namespace velmora::photo {

namespace {

void quiet(cmsContext, cmsUInt32Number, const char *) {} // a bad profile is ignored, not reported

struct ContextFree {
    void operator()(cmsContext context) const { cmsDeleteContext(context); }
};
struct ProfileClose {
    void operator()(void *profile) const { cmsCloseProfile(cmsHPROFILE(profile)); }
};
struct TransformFree {
    void operator()(void *transform) const { cmsDeleteTransform(cmsHTRANSFORM(transform)); }
};
using Context = std::unique_ptr<std::remove_pointer_t<cmsContext>, ContextFree>;
using Profile = std::unique_ptr<void, ProfileClose>;
using Transform = std::unique_ptr<void, TransformFree>;

// A context of its own for each conversion: loads on several threads never share one.
Context newContext()
{
    Context context(cmsCreateContext(nullptr, nullptr));
    if (context)
        cmsSetLogErrorHandlerTHR(context.get(), quiet);
    return context;
}

// PNG's gAMA (and cHRM, else the sRGB primaries) as a matrix profile. Nothing for a gamma that
// is sRGB's own within what PNG writers round it to, without primaries of their own.
Profile gammaProfile(cmsContext context, const ColourTags &tags)
{
    if (!(tags.gamma > 0.05 && tags.gamma < 20) || (!tags.chromaticities && std::abs(tags.gamma - 1 / 2.2) < 0.01))
        return nullptr;
    const std::array<double, 8> c = tags.chromaticities.value_or(std::array<double, 8>{
        0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06});
    const cmsCIExyY white{c[0], c[1], 1};
    const cmsCIExyYTRIPLE primaries{{c[2], c[3], 1}, {c[4], c[5], 1}, {c[6], c[7], 1}};
    cmsToneCurve *curve = cmsBuildGamma(context, 1 / tags.gamma);
    if (!curve)
        return nullptr;
    cmsToneCurve *curves[3] = {curve, curve, curve};
    Profile profile(cmsCreateRGBProfileTHR(context, &white, &primaries, curves));
    cmsFreeToneCurve(curve);
    return profile;
}

Profile sourceProfile(cmsContext context, const ColourTags &tags)
{
    if (!tags.icc.empty() && tags.icc.size() <= std::size_t(limits::kMaxIccBytes))
        return Profile(cmsOpenProfileFromMemTHR(context, tags.icc.data(), cmsUInt32Number(tags.icc.size())));
    return tags.icc.empty() ? gammaProfile(context, tags) : nullptr;
}

// The transform from the file's profile to sRGB for pixels of `format`, if the profile is of
// `space`. Relative colorimetric: in-gamut colours stay as measured, as ImageMagick's and
// libvips' own conversions do, so the box agrees with what prepress tools show.
Transform toSrgb(cmsContext context, const ColourTags &tags, cmsColorSpaceSignature space, cmsUInt32Number in,
                 cmsUInt32Number out, cmsUInt32Number flags = 0)
{
    const Profile source = sourceProfile(context, tags);
    if (!source || cmsGetColorSpace(source.get()) != space)
        return nullptr;
    const Profile srgb(cmsCreate_sRGBProfileTHR(context));
    if (!srgb)
        return nullptr;
    return Transform(cmsCreateTransformTHR(context, source.get(), in, srgb.get(), out, INTENT_RELATIVE_COLORIMETRIC, flags));
}

} // namespace

struct SrgbConversion::State {
    Context context;
    Transform transform; // destroyed first
};

SrgbConversion::SrgbConversion(const ColourTags &tags, QImage::Format format) : m_format(format)
{
    const bool gray = format == QImage::Format_Grayscale8;
    const bool alpha = format == QImage::Format_RGBA8888;
    if (!tags.any() || (!gray && !alpha && format != QImage::Format_RGB888))
        return;
    Context context = newContext();
    if (!context)
        return;
    Transform transform = gray ? toSrgb(context.get(), tags, cmsSigGrayData, TYPE_GRAY_8, TYPE_RGB_8)
                          : alpha ? toSrgb(context.get(), tags, cmsSigRgbData, TYPE_RGBA_8, TYPE_RGBA_8, cmsFLAGS_COPY_ALPHA)
                                  : toSrgb(context.get(), tags, cmsSigRgbData, TYPE_RGB_8, TYPE_RGB_8);
    if (transform)
        m_state.reset(new State{std::move(context), std::move(transform)});
}

SrgbConversion::~SrgbConversion() = default; // the transform goes before its context

SrgbConversion::SrgbConversion(SrgbConversion &&) noexcept = default;
SrgbConversion &SrgbConversion::operator=(SrgbConversion &&) noexcept = default;

bool SrgbConversion::apply(QImage &image) const
{
    if (!m_state || image.isNull() || image.format() != m_format)
        return false;
    QImage converted(image.size(), m_format == QImage::Format_Grayscale8 ? QImage::Format_RGB888 : m_format);
    for (int y = 0; y < image.height(); ++y)
        cmsDoTransform(m_state->transform.get(), image.constScanLine(y), converted.scanLine(y), cmsUInt32Number(image.width()));
    image = std::move(converted);
    return true;
}

bool ConvertToSrgb(QImage &image, const ColourTags &tags)
{
    return !image.isNull() && SrgbConversion(tags, image.format()).apply(image);
}

std::optional<QImage> ConvertCmykToSrgb(const std::uint8_t *cmyk, int width, int height, const ColourTags &tags)
{
    if (tags.icc.empty() || width <= 0 || height <= 0)
        return std::nullopt;
    const Context context = newContext();
    // A press profile's tables take LittleCMS longer to precalculate (some 20 ms) than a box
    // of pixels takes to go through them as they are.
    const Transform transform
        = context ? toSrgb(context.get(), tags, cmsSigCmykData, TYPE_CMYK_8, TYPE_RGB_8, cmsFLAGS_NOOPTIMIZE) : nullptr;
    if (!transform)
        return std::nullopt;
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        cmsDoTransform(transform.get(), cmyk + std::size_t(y) * std::size_t(width) * 4, image.scanLine(y), cmsUInt32Number(width));
    return image;
}

QImage PlainCmykToRgb(const std::uint8_t *cmyk, QSize size)
{
    if (size.isEmpty())
        return QImage();
    QImage image(size, QImage::Format_RGB888);
    for (int y = 0; y < size.height(); ++y) {
        std::uint8_t *rgb = image.scanLine(y);
        for (int x = 0; x < size.width(); ++x, cmyk += 4, rgb += 3) {
            for (int c = 0; c < 3; ++c)
                rgb[c] = std::uint8_t(((255 - cmyk[c]) * (255 - cmyk[3]) + 127) / 255);
        }
    }
    return image;
}

} // namespace velmora::photo
