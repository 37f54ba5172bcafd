// What the icon readers say of a file they cannot read.
#pragma once

#include "core/failure.h"

namespace velmora::photo::icon {

inline constexpr FailureText kNotIcon{"Not an icon file"};
inline constexpr FailureText kNotIcns{"Not an ICNS file"};
inline constexpr FailureText kDirectoryCut{"Damaged icon file: its directory is cut short"};
inline constexpr FailureText kNoImage{"Damaged icon file: it holds no image"};
inline constexpr FailureText kPastEnd{"Damaged icon file: its image lies past the end of the file"};
inline constexpr FailureText kUnreadableEntry{"Damaged icon file: its chosen image cannot be read"};

} // namespace velmora::photo::icon
