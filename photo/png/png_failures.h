// What the PNG reader says of a file it cannot read. Damage in a chunk is named by the chunk's
// type first, as in "IDAT: CRC error", so that the damaged part of the file is plain.
#pragma once

#include "core/failure.h"

namespace velmora::photo::png {

inline constexpr FailureText kNotPng{"Not a PNG file"};
// The file stops before the chunk it is in, or the image data, is complete.
inline constexpr FailureText kEndsEarly{"PNG file ends early: the file is cut short"};
inline constexpr FailureText kCrcError{"{}: CRC error"};
inline constexpr FailureText kBadChunkType{"PNG file is damaged: invalid chunk type"};
inline constexpr FailureText kChunkTooLong{"{}: chunk length out of range"};
inline constexpr FailureText kUnknownCritical{"{}: unknown critical chunk"};
inline constexpr FailureText kMissingIhdr{"Missing IHDR: the PNG header chunk must come first"};
inline constexpr FailureText kIhdrOutOfPlace{"IHDR: out of place"};
inline constexpr FailureText kBadIhdrLength{"IHDR: invalid length"};
inline constexpr FailureText kBadColourType{"IHDR: invalid colour type {}"};
inline constexpr FailureText kBadBitDepth{"IHDR: invalid bit depth {} for colour type {}"};
inline constexpr FailureText kBadCompression{"IHDR: unknown compression method {}"};
inline constexpr FailureText kBadFilterMethod{"IHDR: unknown filter method {}"};
inline constexpr FailureText kBadInterlace{"IHDR: unknown interlace method {}"};
inline constexpr FailureText kBadPalette{"PLTE: invalid number of entries"};
inline constexpr FailureText kMissingPalette{"Missing PLTE before IDAT"};
inline constexpr FailureText kNoImageData{"PNG file has no image data (no IDAT chunk)"};
inline constexpr FailureText kBadZlibHeader{"IDAT: invalid zlib header"};
inline constexpr FailureText kDamagedData{"IDAT: compressed data is damaged"};
inline constexpr FailureText kNotEnoughData{"Not enough image data"};
inline constexpr FailureText kBadFilter{"IDAT: unknown row filter type {} in row {}"};

} // namespace velmora::photo::png
