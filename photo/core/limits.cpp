/*
 * Refuses empty and oversized pictures, the two-argument form supplying the numbers' own digits as
 * text.
 */
#include "core/limits.h"

#include "core/failure.h"

#include <string>

namespace velmora::photo::limits {

void CheckPictureSize(std::int64_t width, std::int64_t height)
{
    CheckPictureSize(width, height, std::to_string(width), std::to_string(height));
}

void CheckPictureSize(std::int64_t width, std::int64_t height, std::string_view widthText, std::string_view heightText)
{
    if (width <= 0 || height <= 0)
        Fail(kNoPixels);
    // Sides are tested first, so the product is at most 10^12 and cannot overflow.
    if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels)
        Fail(kTooLarge, {widthText, heightText, std::to_string(kMaxPixels / 1'000'000)});
}

} // namespace velmora::photo::limits
