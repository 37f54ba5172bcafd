// What the PNG reader says of a file it cannot read, beyond libpng's own words.
#pragma once

#include "core/failure.h"

namespace velmora::photo::png {

// libpng's own words for a stream that ends early.
inline constexpr FailureText kEndsEarly{"Read Error"};

} // namespace velmora::photo::png
