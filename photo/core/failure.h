// How a reader fails: every text the user may read is named once, in its format's
// <format>_failures.h (the shared ones below), and thrown through Fail(). A library's own words
// (libjpeg, libtiff, zlib's) go through FailWith(). Both raise EInvalidGraphic.
//   Fail(bmp::kCutShort)                       -> "BMP pixel data is cut short"
//   Fail(kTooLarge, {"100000", "100000"})      -> "Image too large: 100000 x 100000 pixels (at most 1000 megapixels)"
//   FailWith("Premature end of JPEG file")     -> the library's words as they stand
// Tests compare a load's message with Text(name, {values}), never a retyped literal.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace velmora::photo {

// A failure's words; each "{}" stands for a value given where it is thrown.
struct FailureText {
    const char *words;
};

// The words with each "{}" replaced by the next of `values`.
std::string Text(FailureText failure, std::initializer_list<std::string_view> values = {});

[[noreturn]] void Fail(FailureText failure, std::initializer_list<std::string_view> values = {});
[[noreturn]] void FailWith(const std::string &libraryWords);

// Shared by every format.
inline constexpr FailureText kNoPixels{"Image has no pixels"};
inline constexpr FailureText kTooLarge{"Image too large: {} x {} pixels (at most {} megapixels)"};
inline constexpr FailureText kUnreadable{"Unable to read image data"};
inline constexpr FailureText kOutOfMemory{"Out of memory"};

} // namespace velmora::photo
