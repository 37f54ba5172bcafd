// Where in bytes of deflate data, read from nowhere near its start, a dynamic block may begin:
// a bit where a whole, sound header starts (complete codes, an end-of-block code, repeats inside
// the lengths: encoders write nothing else, and random bits seldom pass) and from which the data
// inflates soundly for a while. A first look at 128 bits turns nearly every bit away at the cost
// of a few shifts.
//   NextBlockHeader(bytes, 0, stop) -> 8 * 1021 + 3: a header 3 bits into byte 1021
//   NextBlockHeader(bytes, that + 1, stop) -> the next, or 8 * bytes.size() (none, or stopped)
#pragma once

#include <atomic>
#include <cstdint>
#include <span>

namespace velmora::photo::png {

// The first such bit at or after bit `from`; 8 * data.size() where none is, or once `stop` is set
// (looked at every 4096 bits).
std::uint64_t NextBlockHeader(std::span<const std::uint8_t> data, std::uint64_t from, const std::atomic<bool> &stop);

} // namespace velmora::photo::png
