// The inflated bytes of the rows the box needs, in order, for the row decoder. A large picture
// is inflated on a second thread, a few blocks ahead of the rows being unfiltered and sampled,
// so both cores work; a small one right here, as the rows are taken.
//   InflatedBytes bytes(idat, 36010, false);  bytes.take(row, 3601) -> true, the first row
//   taking past the stream's end -> false;  damaged data -> the IdatStream's failure, here
#pragma once

#include "png/png_idat.h"

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora::photo::png {

class InflatedBytes {
public:
    // `total`: how many bytes the rows will take, all told; `ahead`: inflate on a second thread.
    InflatedBytes(IdatStream &idat, std::uint64_t total, bool ahead);
    ~InflatedBytes(); // stops the second thread, if any, and waits for it
    InflatedBytes(const InflatedBytes &) = delete;
    InflatedBytes &operator=(const InflatedBytes &) = delete;

    // The next `count` bytes into `into`; false when the stream ends first.
    bool take(std::uint8_t *into, std::size_t count);
    // After the last row: IdatStream::finish(), with its failure raised here.
    void finish();

private:
    struct Block {
        std::vector<std::uint8_t> bytes;
        std::size_t size = 0;
    };
    void inflateAhead();
    bool nextBlock();

    IdatStream &m_idat;
    std::uint64_t m_total;
    std::vector<Block> m_blocks; // a ring, filled by the second thread
    std::size_t m_at = 0;        // read so far of the block being taken
    std::uint64_t m_filled = 0;  // blocks filled, all told
    std::uint64_t m_taken = 0;   // blocks the rows have taken, all told (the one in use included)
    bool m_done = false;         // the second thread filled its last block and finished
    bool m_stop = false;
    std::exception_ptr m_failure;       // of the rows' bytes
    std::exception_ptr m_finishFailure; // of IdatStream::finish()
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_thread;
};

} // namespace velmora::photo::png
