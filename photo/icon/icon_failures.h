// What the icon readers say of a file they cannot read.
#pragma once

#include "core/failure.h"

namespace velmora::photo::icon {

inline constexpr FailureText kNotIcon{"Not an icon file"};
inline constexpr FailureText kNotIcns{"Not an ICNS file"};
inline constexpr FailureText kDirectoryCut{"Damaged icon file: its directory is cut short"};
inline constexpr FailureText kNoImage{"Damaged icon file: it holds no image"};
// Raised for an entry of no bytes or one starting at or past the end; one that starts inside the
// file but runs over is cut there and left to its own reader.
inline constexpr FailureText kPastEnd{"Damaged icon file: its image lies past the end of the file"};
// The braces take the limit, not the number of elements found.
inline constexpr FailureText kTooManyElements{"Damaged ICNS file: it has more than {} elements"};
inline constexpr FailureText kJpeg2000{"ICNS icon of type {} is JPEG 2000, which is not supported"};
inline constexpr FailureText kUnknownElement{"ICNS icon of type {} holds no picture this program reads"};
inline constexpr FailureText kRunsPastEnd{"Damaged ICNS file: the runs of its icon of type {} go past its pixels"};
// Passed to the ByteReader of the element and to that of its mask.
inline constexpr FailureText kElementEnds{"Damaged ICNS file: its chosen icon's data ends early"};

} // namespace velmora::photo::icon
