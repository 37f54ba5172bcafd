// The image data: the IDAT chunks one after another, each CRC checked as it ends, inflated.
// Reading stops at the first chunk that is not IDAT; what follows (IEND and the rest) is never
// read. The 2-byte zlib header is checked here; the zlib checksum is not: it sums the inflated
// bytes, which the chunks' CRCs already cover, and libpng too only warns about it.
//   IdatStream idat(in, header.firstIdatLength);
//   idat.inflateInto(row, 3601) -> 3601 bytes of filtered rows; fewer only at the stream's end
//   a chunk cut off by the end of the file -> "PNG file ends early: the file is cut short"
#pragma once

#include "core/byte_reader.h"
#include "png/png_inflate.h"

#include <cstdint>
#include <memory>
#include <span>

namespace velmora::photo::png {

class IdatStream {
public:
    // `in` is at the data of the first IDAT chunk, `length` bytes long.
    IdatStream(ByteReader &in, std::uint32_t length);

    // Fills `out` with inflated bytes. Fewer than `size` only when the deflate stream or the
    // IDAT chunks end; damaged data and a file cut short fail.
    std::size_t inflateInto(std::uint8_t *out, std::size_t size);
    // After the rows the picture needs: inflates on to the stream's end (at most a few
    // bytes are left in a well-made file) and checks the CRC of the chunk it ends in. Only a
    // wrong CRC fails: anything else past the rows costs the picture nothing.
    void finish();

private:
    enum class Need { Strict, Lenient };
    std::size_t inflate(std::uint8_t *out, std::size_t size, Need need);
    bool nextInput(Need need);
    bool endChunk(Need need);
    void takeHeader();

    ByteReader &m_in;
    std::unique_ptr<Inflater> m_inflater;
    std::uint32_t m_left;     // bytes of the current chunk not yet read
    std::uint32_t m_crc;      // of the current chunk so far
    std::span<const std::uint8_t> m_pending; // read, not yet taken by the inflater
    bool m_chunksEnded = false;
    bool m_streamEnded = false;
    bool m_wantsInput = true;
    std::uint8_t m_header[2] = {};
    int m_headerBytes = 0;
};

} // namespace velmora::photo::png
