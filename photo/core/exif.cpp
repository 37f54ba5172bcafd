/*
 * Finds a photo's turn by walking the chain of TIFF directories in its EXIF block. ExifTurn strips
 * the six-byte prefix and passes the rest to ExifTiffTurn, which settles the byte order and then
 * asks orientationIn about one directory after another. A read that falls outside the block yields
 * no value, and the search then ends without a turn.
 */
#include "core/exif.h"

#include "core/byte_reader.h"

#include <cstring>
#include <optional>

namespace velmora::photo {

namespace {

// Later directories are walked too, as Qt's reader does; a loop of offsets ends here.
constexpr int kMaxDirectories = 10;
constexpr std::size_t kEntrySize = 12;

// The Orientation value of the directory at `offset`, or 0 when it has none.
std::uint32_t orientationIn(const ByteView &tiff, std::size_t offset)
{
    const std::optional<std::uint32_t> count = tiff.u16(offset);
    for (std::uint32_t i = 0; count && i < *count; ++i) {
        // Entries follow the two-byte count: in a directory at 8, the second entry starts at 8 + 2
        // + 12 = 22.
        const std::size_t entry = offset + 2 + i * kEntrySize;
        const std::optional<std::uint32_t> tag = tiff.u16(entry);
        if (!tag)
            return 0;
        // The value field follows the tag, type and count; a 16-bit value fills its first two
        // bytes in either byte order.
        if (*tag == 0x0112)
            return tiff.u16(entry + 8).value_or(0);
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
    std::optional<std::uint32_t> directory = tiff.u32(4);
    for (int walked = 0; directory && *directory != 0 && walked < kMaxDirectories; ++walked) {
        // Zero counts as absent and the walk goes on; another value ends it, even one outside
        // 1..8.
        if (const std::uint32_t orientation = orientationIn(tiff, *directory))
            return OrientationTurn(orientation);
        const std::optional<std::uint32_t> count = tiff.u16(*directory);
        if (!count)
            break;
        // The next directory's offset follows the last entry: at 8 with two entries, it is read
        // from 34.
        directory = tiff.u32(std::size_t(*directory) + 2 + *count * kEntrySize);
    }
    return QImageIOHandler::TransformationNone;
}

} // namespace velmora::photo
