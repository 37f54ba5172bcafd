// The inflater under the PNG reader, and the CRC of its chunks. Two units give these: ISA-L's
// (png_inflate_isal.cpp, the fast one) and zlib's (png_inflate_zlib.cpp, where ISA-L is not
// available); the build links one of them. Both inflate raw deflate data: the reader reads the
// 2-byte zlib header itself (ReadZlibHeader), so both say the same of a damaged stream.
//   auto inflater = MakeInflater();
//   inflater->inflate({in, 100}, {out, 4096}) -> {consumed, produced, Status::Ok}
//   Crc32(0, "IEND", 4) -> 0xAE426082
//   MakeMidStreamInflater(3) -> inflates a block that starts 3 bits into its first byte
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace velmora::photo::png {

class Inflater {
public:
    enum class Status { Ok, StreamEnd, Damaged };
    struct Result {
        std::size_t consumed = 0; // input bytes taken (the inflater may hold some of them)
        std::size_t produced = 0;
        Status status = Status::Ok;
    };
    virtual ~Inflater() = default;
    // Inflates from `in` into `out` until the input is used up, the output is full or the
    // deflate stream ends.
    virtual Result inflate(const std::uint8_t *in, std::size_t inSize, std::uint8_t *out, std::size_t outSize) = 0;
    // Whether everything before the last `bitsLeft` bits of the input taken is inflated and a
    // block's header starts right there: asked when the inflater has run out of input.
    virtual bool atBlockStart(unsigned /*bitsLeft*/) const { return false; }
};

// An inflater started mid-stream, at a block header `skipBits` bits into the first byte it is
// given, with the 32 KiB before it unknown. Its first bytes out are the first that depend on
// nothing before the block; `dropped()` says how many came before them. nullptr where
// the linked inflater cannot start mid-stream.
class MidStreamInflater : public Inflater {
public:
    // Bytes inflated and not handed out, because they copy from the unknown window (or from
    // bytes that did); meaningful once bytes are handed out.
    virtual std::uint64_t dropped() const = 0;
    // Whether it found the data no deflate data from the block on.
    virtual bool damaged() const = 0;
    // Whether it called the data damaged for inflating soundly, yet never falling into step:
    // data that copies on and on, as the blocks near it will.
    virtual bool neverInStep() const = 0;
};
// Past `mostUnsure` bytes out with the window still unknown, it calls the data damaged; and
// once `stop` (if given) is set, at its next 64 KiB.
std::unique_ptr<MidStreamInflater> MakeMidStreamInflater(int skipBits, std::uint64_t mostUnsure = 16 << 20,
                                                         const std::atomic<bool> *stop = nullptr);

// A raw deflate inflater with a 32 KiB window.
std::unique_ptr<Inflater> MakeInflater();
// The CRC-32 of PNG chunks (and gzip), carried on from `crc` (0 to start).
std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t *bytes, std::size_t size);
// "isal" or "zlib": which unit is linked.
const char *InflaterName();

// Whether the two bytes open a zlib stream a PNG may hold: deflate, a window of at most 32 KiB,
// a true check value and no preset dictionary.
inline bool ReadZlibHeader(std::uint8_t cmf, std::uint8_t flg)
{
    return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && (unsigned(cmf) << 8 | flg) % 31 == 0 && (flg & 0x20) == 0;
}

} // namespace velmora::photo::png
