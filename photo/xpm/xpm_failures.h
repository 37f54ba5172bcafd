// What the XPM reader says of a file it cannot read.
#pragma once

#include "core/failure.h"

namespace velmora::photo::xpm {

inline constexpr FailureText kNoValues{"XPM values line is missing or damaged"};
// Raised from the values line alone, before any pixel is read: a count is zero or negative, or
// claims more than the file's size allows.
inline constexpr FailureText kCutShort{"XPM pixel data is cut short"};
inline constexpr FailureText kTooMuchBetween{"Damaged XPM file: more than {} MiB of comments or other text between two of its strings"};
// The limit is the pixel key's: 8 characters fill its 64 bits.
inline constexpr FailureText kCharsPerPixel{"XPM files of more than 8 characters a pixel are not supported"};
inline constexpr FailureText kTooManyColours{"XPM files of more than {} colours are not supported"};
inline constexpr FailureText kColourLine{"Damaged XPM file: colour line {} is missing or damaged"};
// Quotes the chosen value as ColourOf joined it, before lowercasing.
inline constexpr FailureText kBadColour{"Damaged XPM file: \"{}\" is not a colour"};
// Rows and colour lines are counted from 1 in these messages.
inline constexpr FailureText kRowMissing{"Damaged XPM file: it ends before pixel row {}"};
inline constexpr FailureText kShortRow{"Damaged XPM file: pixel row {} is shorter than the picture is wide"};
inline constexpr FailureText kNoSuchColour{"Damaged XPM file: pixel row {} holds a pixel of no listed colour"};

} // namespace velmora::photo::xpm
