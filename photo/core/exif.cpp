/*
 * Finds the Orientation value of an EXIF block and makes a Turn of it. ExifTurn drops the six-byte
 * prefix and passes the rest to ExifTiffTurn, which settles the byte order and follows the header
 * to the first directory. Offsets count from the TIFF header, and ByteView answers nothing for
 * reads past the block, so a truncated one ends as 0, no turn.
 */
#include "core/exif.h"

#include "core/byte_reader.h"

#include <cstring>
#include <optional>

namespace velmora::photo {

namespace {

constexpr std::size_t kEntrySize = 12;
constexpr std::uint32_t kShort = 3, kLong = 4;

// The Orientation value of the directory at `offset`, or 0 when it has none that can be read.
// Tags are sorted, but a damaged block may not be: every entry is looked at (65535 at most).
std::uint32_t orientationIn(const ByteView &tiff, std::size_t offset)
{
    const std::optional<std::uint32_t> count = tiff.u16(offset);
    for (std::uint32_t i = 0; count && i < *count; ++i) {
        // Entries follow the two-byte count: for a directory at 8, they start at 10, 22, 34.
        const std::size_t entry = offset + 2 + i * kEntrySize;
        const std::optional<std::uint32_t> tag = tiff.u16(entry);
        // Later entries lie further on, so none of them can fit either.
        if (!tag)
            return 0;
        if (*tag != 0x0112)
            continue;
        const std::uint32_t type = tiff.u16(entry + 2).value_or(0);
        if (tiff.u32(entry + 4).value_or(0) < 1)
            return 0;
        // A SHORT fills the first two value bytes; read as a LONG, a big-endian 6 would be 393216.
        if (type == kShort)
            return tiff.u16(entry + 8).value_or(0);
        return type == kLong ? tiff.u32(entry + 8).value_or(0) : 0;
    }
    return 0;
}

} // namespace

Turn ExifTurn(const std::uint8_t *segment, std::size_t size)
{
    constexpr std::size_t kExifHeader = 6;
    if (size < kExifHeader + 8 || std::memcmp(segment, "Exif\0\0", kExifHeader) != 0)
        return QImageIOHandler::TransformationNone;
    return ExifTiffTurn(segment + kExifHeader, size - kExifHeader);
}

Turn ExifTiffTurn(const std::uint8_t *header, std::size_t size)
{
    if (size < 8)
        return QImageIOHandler::TransformationNone;
    const bool bigEndian = header[0] == 'M' && header[1] == 'M';
    if (!bigEndian && !(header[0] == 'I' && header[1] == 'I'))
        return QImageIOHandler::TransformationNone;
    const ByteView tiff(header, size, bigEndian ? ByteOrder::BigEndian : ByteOrder::LittleEndian);
    if (tiff.u16(2) != 42u)
        return QImageIOHandler::TransformationNone;
    const std::optional<std::uint32_t> directory = tiff.u32(4);
    // A smaller offset would point into the eight-byte header itself.
    if (!directory || *directory < 8)
        return QImageIOHandler::TransformationNone;
    return OrientationTurn(orientationIn(tiff, *directory));
}

} // namespace velmora::photo
