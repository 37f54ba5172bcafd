// What the BMP reader says of a file it cannot read.
#pragma once

#include "core/failure.h"

namespace velmora::photo::bmp {

// Fixed messages that the header, row and run-length readers hand to Fail when they refuse input.
// A plain file under 18 bytes gets kNotBmp; an icon entry with under 4 header bytes gets
// kHeaderCut, having no signature to test.
inline constexpr FailureText kNotBmp{"Not a BMP file"};
inline constexpr FailureText kHeaderSize{"Unsupported BMP header size"};
inline constexpr FailureText kHeaderCut{"BMP header is cut short"};
inline constexpr FailureText kUnsupported{"Unsupported BMP bit depth or compression"};
inline constexpr FailureText kPaletteTooLarge{"BMP palette is too large"};
inline constexpr FailureText kPaletteCut{"BMP palette is cut short"};
inline constexpr FailureText kDataPastEnd{"BMP pixel data starts past the end of the file"};
inline constexpr FailureText kCutShort{"BMP pixel data is cut short"};
inline constexpr FailureText kMaskCut{"The transparency mask of an icon's bitmap is cut short"};

} // namespace velmora::photo::bmp
