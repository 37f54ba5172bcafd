// What the XPM reader says of a file it cannot read.
#pragma once

#include "core/failure.h"

namespace velmora::photo::xpm {

inline constexpr FailureText kNoValues{"XPM values line is missing or damaged"};
inline constexpr FailureText kCutShort{"XPM pixel data is cut short"};

} // namespace velmora::photo::xpm
