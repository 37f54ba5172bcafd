// Every limit a photo load keeps, in one place. What a file claims is checked against these
// before it sizes anything; the driver checks the probed size, the readers the rest where the
// claim is read.
#pragma once

#include <cstdint>
#include <string_view>

namespace velmora::photo::limits {

// Pictures larger than any camera or scanner makes are refused before anything is allocated.
inline constexpr std::int64_t kMaxPixels = 1'000'000'000;
inline constexpr std::int64_t kMaxSide = 1'000'000;

// The most one strip, tile or row of a TIFF may take in memory.
inline constexpr std::uint64_t kMaxTiffBlock = std::uint64_t(16) << 20;
// TIFF pages looked at, at most (well past any scanned document; the walk stays under a second).
inline constexpr std::uint32_t kMaxTiffPages = 16384;
// Strips or tiles on one TIFF page, at most: libtiff holds two 8-byte numbers for each (16 MiB).
inline constexpr std::uint64_t kMaxTiffBlocks = std::uint64_t(1) << 20;
// What decoding the blocks a TIFF box needs may cost, counted in bytes decoded plus a fixed cost
// per block (setting up its decoder; far more for a JPEG block): at most the floor plus
// kTiffDecodePerFileByte for each byte of the file, and never beyond the ceiling, so that a page
// of tiny tiles or a small file of huge claims fails at once instead of taking minutes.
inline constexpr std::uint64_t kTiffBlockCost = std::uint64_t(16) << 10;
inline constexpr std::uint64_t kTiffJpegBlockCost = std::uint64_t(64) << 10;
inline constexpr std::uint64_t kTiffDecodeFloor = std::uint64_t(64) << 20;
inline constexpr std::uint64_t kTiffDecodePerFileByte = 1024; // deflate's most
inline constexpr std::uint64_t kTiffDecodeCeiling = std::uint64_t(4) << 30;
// What TIFF blocks in flight may hold, at most: those decoded and waiting for the box, and the
// compressed bytes of those being decoded on other threads.
inline constexpr std::uint64_t kMaxTiffInFlight = std::uint64_t(40) << 20;
// A safety net under libtiff's own allocations (tag arrays, codec state).
inline constexpr std::int64_t kMaxLibtiffAllocation = std::int64_t(256) << 20;

// libjpeg's own working memory: one MCU row for sequential files; a progressive file read the
// ordinary way (a small one) keeps its coefficients, which this bounds.
inline constexpr long kMaxJpegMemory = 96L * 1024 * 1024;
// The coefficients (128 bytes a block) of a progressive JPEG decoded whole by libjpeg for a sharper
// box than its DC values give, at most (about 10 MP at 4:2:0); a larger one is drawn from its DC values.
inline constexpr std::int64_t kMaxJpegWholeCoefficientBytes = std::int64_t(32) << 20;
// libjpeg passes over every block in each scan: such a file is decoded whole only with this many
// scans at most (a real one has about 10), found within this many bytes after its first.
inline constexpr int kMaxJpegWholeScans = 100;
inline constexpr std::int64_t kMaxJpegWholeBytes = std::int64_t(16) << 20;
// The EXIF block kept for the orientation (a JPEG segment cannot hold more).
inline constexpr std::int64_t kMaxExifBytes = 64 * 1024;
// Stray bytes, or fill bytes (FF), read between two JPEG markers at most: a real file has none
// or a few, so a file of gigabytes of zeros after its SOI fails at once instead of being scanned.
inline constexpr std::int64_t kMaxJpegStrayBytes = std::int64_t(4) << 20;

// An embedded colour profile larger than this is ignored (real ones are a few KiB to a few
// hundred KiB), so a hostile one costs neither memory nor time.
inline constexpr std::int64_t kMaxIccBytes = std::int64_t(4) << 20;

// Qt's image readers decode no photo; should any image reach one, it may cost no more than this.
inline constexpr int kMaxQtAllocationMiB = 256;
// Comments, blanks and C text between two strings of an XPM file, at most: gigabytes of nothing
// (a sparse file) fail at once instead of being read through.
inline constexpr std::int64_t kMaxXpmSkipped = std::int64_t(4) << 20;
// Colours an XPM file may list (a photo saved as XPM lists tens of thousands).
inline constexpr std::int64_t kMaxXpmColours = std::int64_t(1) << 20;

// Elements of an ICNS file looked at, at most (a real one has a few dozen).
inline constexpr std::int64_t kMaxIcnsElements = 65536;

// Numbers in a PNM header past this read as this: far beyond any picture, within 64 bits. A
// number of more digits than kMaxPnmDigits is no number a picture has.
inline constexpr std::int64_t kMaxPnmNumber = std::int64_t(1) << 40;
inline constexpr int kMaxPnmDigits = 40;
// Blanks and comments between two fields or samples of a PNM file, at most: a comment of
// gigabytes (a sparse file) fails at once instead of being read through.
inline constexpr std::int64_t kMaxPnmBlankRun = std::int64_t(4) << 20;

// Raises EInvalidGraphic when a claimed size is empty, negative or beyond the bounds above.
//   CheckPictureSize(100000, 100000) -> "Image too large: 100000 x 100000 pixels (at most 1000 megapixels)"
//   CheckPictureSize(0, 10)          -> "Image has no pixels"
void CheckPictureSize(std::int64_t width, std::int64_t height);
// The same, naming the size as the file writes it (a number too large to hold is shown whole).
//   CheckPictureSize(kMaxPnmNumber, 4, "1099511627777777", "4") -> "Image too large: 1099511627777777 x 4 pixels …"
void CheckPictureSize(std::int64_t width, std::int64_t height, std::string_view widthText, std::string_view heightText);

} // namespace velmora::photo::limits
