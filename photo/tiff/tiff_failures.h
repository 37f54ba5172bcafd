// What the TIFF reader says of a file it cannot read, beyond libtiff's own words.
#pragma once

#include "core/failure.h"

namespace velmora::photo::tiff {

inline constexpr FailureText kTooManyPages{"TIFF file has more than {} pages"};
inline constexpr FailureText kBlockTooLarge{"TIFF strip or tile too large: {} bytes (at most {} MiB)"};

} // namespace velmora::photo::tiff
