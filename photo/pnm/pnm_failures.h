// What the PNM reader says of a file it cannot read.
#pragma once

#include "core/failure.h"

namespace velmora::photo::pnm {

inline constexpr FailureText kNotPnm{"Not a PNM file"};
inline constexpr FailureText kHeaderDamaged{"PNM header is damaged"};
inline constexpr FailureText kMaxValue{"PNM maximum value is out of range (1 to 65535)"};
inline constexpr FailureText kCutShort{"PNM pixel data is cut short"};
inline constexpr FailureText kDamaged{"PNM pixel data is damaged"};
inline constexpr FailureText kBlanksTooLong{"PNM file has over {} MiB of comments or blanks in one place"};

} // namespace velmora::photo::pnm
