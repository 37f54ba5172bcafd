// The image data: the IDAT chunks one after another, each CRC checked as it ends, inflated.
// Reading stops at the first chunk that is not IDAT; what follows (IEND and the rest) is never
// read. The 2-byte zlib header is checked here; the zlib checksum is not: it sums the inflated
// bytes, which the chunks' CRCs already cover, and libpng too only warns about it.
//   IdatStream idat(in, header.firstIdatLength);
//   idat.inflateInto(row, 3601) -> 3601 bytes of filtered rows; fewer only at the stream's end
//   a chunk cut off by the end of the file -> "PNG file ends early: the file is cut short"
// A stream may also be read from a later chunk on, by an inflater started mid-stream, and a
// stream read from the start may be stopped at a byte, to ask whether a block starts there.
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
    // `in` is at the data of a later IDAT chunk, `length` bytes long, whose data starts
    // `chunkStart` bytes into the image data; its first `skip` bytes are read for the CRC alone.
    IdatStream(ByteReader &in, std::uint32_t length, std::uint64_t chunkStart, std::uint32_t skip,
               std::unique_ptr<Inflater> inflater);

    // Fills `out` with inflated bytes. Fewer than `size` only when the deflate stream or the
    // IDAT chunks end; damaged data and a file cut short fail.
    std::size_t inflateInto(std::uint8_t *out, std::size_t size);
    // After the rows the picture needs: inflates on to the stream's end (at most a few
    // bytes are left in a well-made file) and checks the CRC of the chunk it ends in. Only a
    // wrong CRC fails: anything else past the rows costs the picture nothing. `past`: bytes
    // already inflated after the rows (by a reader that read ahead), counted in what is inflated.
    void finish(std::uint64_t past = 0);

    // The inflater takes no byte at or past `offset` (of the image data, its zlib header
    // included): inflateInto() returns early when everything before it is inflated.
    void stopAt(std::uint64_t offset) { m_stopAt = offset; }
    void clearStop() { m_stopAt = UINT64_MAX, m_atStop = false; }
    bool atStop() const { return m_atStop; }
    std::uint64_t taken() const { return m_taken; }
    // Bytes inflated so far, all told (those before a failure included).
    std::uint64_t produced() const { return m_produced; }
    // At the stop: whether a deflate block starts at bit `bit` of the image data.
    bool blockStartsAt(std::uint64_t bit) const
    {
        return m_atStop && m_taken == m_stopAt && bit <= 8 * m_stopAt && 8 * m_stopAt - bit < 64 && m_inflater->atBlockStart(unsigned(8 * m_stopAt - bit));
    }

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
    std::uint64_t m_taken = 0;  // of the image data, by the inflater (or as header, or skipped)
    std::uint32_t m_skip = 0;   // bytes still to pass over
    std::uint64_t m_produced = 0;
    std::uint64_t m_stopAt = UINT64_MAX;
    bool m_atStop = false;
};

} // namespace velmora::photo::png
