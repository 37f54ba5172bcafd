// Inflated bytes handed from the thread that inflates them to the thread that takes them, in
// a ring of fixed blocks: the inflating thread waits while the ring is full, the taking one
// while it is empty. A failure of the inflating thread comes out after the last bytes before it.
//   BlockRing ring(4, 256 * 1024);
//   thread A: auto block = ring.free(); ... ring.fill(n); ... ring.end();
//   thread B: ring.take(row, 3601) -> 3601, or fewer once the ring has ended
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <span>
#include <vector>

namespace velmora::photo::png {

class BlockRing {
public:
    BlockRing(std::size_t blocks, std::size_t blockBytes);

    // The inflating side. free(): the next block to fill, once the taking side has left one;
    // empty once stopped. fill(): that block holds `size` bytes. end(): nothing more comes,
    // and `failure` (if any) is raised where the bytes end.
    std::span<std::uint8_t> free();
    void fill(std::size_t size);
    void end(std::exception_ptr failure = {});

    // The taking side: up to `count` bytes, fewer only where the ring has ended (or the
    // failure raised there); stop(): the inflating side's next free() comes back empty.
    std::size_t take(std::uint8_t *into, std::size_t count);
    void stop();
    // Waits for end(): the failure it was given, if any.
    std::exception_ptr waitForEnd();

    // What the ring holds before anything is taken.
    std::size_t capacity() const { return (m_blocks.size() - 1) * m_blockBytes; }
    // For the inflating side: how many times free() found the ring full, so far.
    std::uint64_t waitedFull() const { return m_waitedFull; }

private:
    struct Block {
        std::vector<std::uint8_t> bytes;
        std::size_t size = 0;
    };
    bool nextBlock();

    std::vector<Block> m_blocks;
    std::size_t m_blockBytes;
    std::size_t m_at = 0;       // read so far of the block being taken
    std::uint64_t m_filled = 0; // blocks filled, all told
    std::uint64_t m_taken = 0;  // blocks taken, all told (the one in use included)
    std::uint64_t m_waitedFull = 0; // the inflating side's alone
    bool m_ended = false;
    bool m_stopped = false;
    std::exception_ptr m_failure;
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

} // namespace velmora::photo::png
