#include "core/limits.h"

#include "core/failure.h"

#include <string>

namespace velmora::photo::limits {

void CheckPictureSize(std::int64_t width, std::int64_t height)
{
    if (width <= 0 || height <= 0)
        Fail(kNoPixels);
    if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels)
        Fail(kTooLarge, {std::to_string(width), std::to_string(height), std::to_string(kMaxPixels / 1'000'000)});
}

} // namespace velmora::photo::limits
