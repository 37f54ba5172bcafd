// What the TIFF reader says of a file it cannot read, beyond libtiff's own words.
#pragma once

#include "core/failure.h"

namespace velmora::photo::tiff {

inline constexpr FailureText kTooManyPages{"TIFF file has more than {} pages"};
inline constexpr FailureText kBlockTooLarge{"TIFF strip or tile too large: {} bytes (at most {} MiB)"};
inline constexpr FailureText kTooManyBlocks{"TIFF page has {} strips or tiles (at most {})"};
inline constexpr FailureText kTooMuchWork{"TIFF page too costly to decode: {} strips or tiles of {} x {} pixels for a file of {} KB"};
inline constexpr FailureText kJpegBlockShort{"TIFF JPEG strip or tile holds fewer pixels than the page says"};
inline constexpr FailureText kCutShortAt{"TIFF file is damaged or cut short at row {}"};

} // namespace velmora::photo::tiff
