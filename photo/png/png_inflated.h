// The inflated bytes of the rows the box needs, in order, for the row decoder. A large picture
// is inflated on a second thread, a few blocks ahead of the rows being unfiltered and sampled,
// so both cores work; a small one right here, as the rows are taken. A very large one also has
// its stream's last part inflated on a third thread (StreamTail): the second stops where the
// tail's bytes begin, once its own inflater has shown that the tail started at a block.
//   InflatedBytes bytes(idat, 36010, false);  bytes.take(row, 3601) -> true, the first row
//   taking past the stream's end -> false;  damaged data -> the IdatStream's failure, here
#pragma once

#include "png/png_blocks.h"
#include "png/png_idat.h"
#include "png/png_tail.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <thread>

namespace velmora::photo::png {

class InflatedBytes {
public:
    // `total`: how many bytes the rows will take, all told; `ahead`: inflate on a second thread;
    // `tail`: the stream's last part, already started (with `ahead` only).
    InflatedBytes(IdatStream &idat, std::uint64_t total, bool ahead, std::unique_ptr<StreamTail> tail = nullptr);
    ~InflatedBytes(); // stops the other threads, if any, and waits for them
    InflatedBytes(const InflatedBytes &) = delete;
    InflatedBytes &operator=(const InflatedBytes &) = delete;

    // The next `count` bytes into `into`; false when the stream ends first.
    bool take(std::uint8_t *into, std::size_t count);
    // After the last row: IdatStream::finish(), with its failure raised here.
    void finish();

    // For tests: whether the last picture's stream met a tail, where, and whether its rows went
    // over to it.
    struct Meeting {
        std::uint64_t byte = 0; // of the bytes out: the tail's first
        std::uint64_t bit = 0;  // of the image data: the block it started at
        bool taken = false;
    };
    static std::optional<Meeting> LastMeeting();

private:
    void inflateAhead();
    std::size_t fillBlock(std::uint8_t *block, std::size_t wanted, std::uint64_t produced);
    void meetTail(std::uint64_t produced);
    void judgeTail(std::uint64_t blocks);

    IdatStream &m_idat;
    std::uint64_t m_total;
    std::unique_ptr<BlockRing> m_ring; // filled by the second thread
    std::unique_ptr<StreamTail> m_tail;
    std::optional<StreamTail::Meeting> m_meeting; // the second thread's, once it stops for it
    bool m_decided = false;                        // the second thread's: tail taken or dropped
    std::uint64_t m_waitedBefore = 0;              // the second thread's: for judgeTail()
    std::uint64_t m_handOver = UINT64_MAX;         // where the tail's bytes begin, once taken
    std::atomic<bool> m_handedOver{false};         // the second thread stopped there
    bool m_onTail = false;                         // the rows take the tail's bytes now
    std::exception_ptr m_finishFailure;            // of IdatStream::finish()
    std::thread m_thread;
};

} // namespace velmora::photo::png
