// The last part of a large picture's image data, inflated on a thread of its own while the
// stream's first part inflates from the start. Deflate data can be read from nowhere but its
// start, yet a block begins wherever a header does, and inflating from there comes out true
// once it stops copying from the 32 KiB before the block (MidStreamInflater). So:
//   - the tail thread walks the IDAT chunks, looks for a block header at a point chosen so that
//     its bytes fill about its ring, inflates from there, and says where it met the data and
//     how many bytes it had to drop (meeting());
//   - the thread inflating from the start stops at that byte and asks its own inflater whether
//     a block truly starts at that bit (IdatStream::blockStartsAt). Only then does it inflate
//     on to the tail's first byte, and the rows go on with the tail's bytes (accept()).
// A guess that is not a block, or a tail that fails, costs time only: the bytes are never the
// tail's unless the start's own inflater found the block. Every chunk the tail reads has its
// CRC checked, from the chunk's start.
#pragma once

#include "core/source_file.h"
#include "png/png_blocks.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace velmora::photo::png {

class StreamTail {
public:
    struct Meeting {
        std::uint64_t bit = 0;     // of the image data (zlib header included): a block's header
        std::uint64_t dropped = 0; // bytes inflated from there before the tail's first
    };
    // Where the image data is: the first IDAT chunk's data and length, and the end of the
    // window the PNG lies in. `total`: the bytes the rows take, of the `whole` the stream holds
    // (less where only the first Adam7 passes are read). nullptr where no tail is worth a
    // thread (a small picture, one processor, an inflater that cannot start mid-stream).
    static std::unique_ptr<StreamTail> Start(const SourceFile &file, std::int64_t windowEnd, std::int64_t firstData,
                                             std::uint32_t firstLength, std::uint64_t total, std::uint64_t whole);
    StreamTail(const SourceFile &file, std::int64_t windowEnd, std::int64_t firstData, std::uint32_t firstLength,
               std::uint64_t total, std::uint64_t whole, std::size_t ringBytes);
    ~StreamTail(); // stops the thread and waits for it
    StreamTail(const StreamTail &) = delete;
    StreamTail &operator=(const StreamTail &) = delete;

    // Once the tail's bytes come out true: where it started. waitForMeeting(): the same, once the
    // tail has met the data or given up (for tests, where the start would not wait).
    std::optional<Meeting> meeting() const;
    std::optional<Meeting> waitForMeeting();
    // No meeting comes at or past this byte of the image data (once the tail knows where it looks).
    std::uint64_t meetsBefore() const { return m_meetsBefore.load(std::memory_order_relaxed); }
    // The rows will take `needed` bytes from the tail. False where the tail cannot give them
    // as the whole stream read from its start would (it failed past them, where the rows would
    // not look): then it stops, as cancel() stops it.
    bool accept(std::uint64_t needed);
    void cancel();

    // The taking side, once accepted: the tail's bytes, then the stream's end checked.
    std::size_t take(std::uint8_t *into, std::size_t count) { return m_ring.take(into, count); }
    void finish();

    // For tests: how small a picture still gets a tail, and the ring's size (0: as built); and
    // whether the stream's start waits for the tail's meeting, so that a small picture's start
    // never runs past the tail's first byte before the tail has found it.
    static void SetTuningForTests(std::uint64_t smallestTotal, std::size_t ringBytes, bool startWaits = false);
    static bool StartWaits();

private:
    void run();
    bool produce(class IdatStream &idat, std::uint64_t &produced);
    void settle(std::uint64_t produced, bool failed);
    void finishAsTheRowsWould(IdatStream &idat, std::uint64_t produced);

    const SourceFile &m_file;
    std::int64_t m_windowEnd;
    std::int64_t m_firstData;
    std::uint32_t m_firstLength;
    std::uint64_t m_total;
    std::uint64_t m_whole;
    BlockRing m_ring;
    std::atomic<bool> m_met{false};
    std::atomic<bool> m_stopping{false};     // cancelled: the walk, the search and a try give up
    std::atomic<std::uint64_t> m_meetsBefore{UINT64_MAX};
    Meeting m_meeting;                       // set before m_met
    std::mutex m_mutex;                      // for the rest
    std::condition_variable m_decided;
    std::optional<std::uint64_t> m_needed;   // accepted for this many bytes
    bool m_cancelled = false;
    bool m_settled = false;                  // the first fill is over: the ring full, a failure, the end ...
    bool m_failed = false;
    std::uint64_t m_endedAt = 0;             // ... after this many bytes
    std::exception_ptr m_finishFailure;
    std::thread m_thread;
};

} // namespace velmora::photo::png
