// Blocks decoded on a few threads and handed over in order.
//
// Jobs 0 … n-1 are decoded by up to `threads` workers, each into one of a ring of slots; the
// calling thread takes them strictly in order, so the box receives rows in file order whatever
// thread decoded them, and the same bytes as one thread would give. A worker runs at most
// `ring` jobs ahead of the caller, which bounds memory to the slots, and claims a batch of
// consecutive jobs at once, handing them over together: tiny blocks cost a lock between them. A job that fails is the
// caller's failure when its turn comes; a failure of the caller's (a stop) ends the workers.
// One thread decodes on the caller alone. VELMORA_TIFF_THREADS sets the threads (1 to 8);
// otherwise one for each CPU the process may run on, up to 4.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace velmora::photo::tiff {

// What a job leaves for the caller: the pixels of the rows the box wants.
struct Slot {
    std::vector<std::uint8_t> pixels;
};

// Threads to decode with: VELMORA_TIFF_THREADS, or the CPUs available (at most 4).
int DecodeThreads();

// decode(worker, job, slot) on a worker (worker 0 … threads-1; the caller itself when threads is
// 1), take(job, slot) on the caller, in job order. A worker takes up to `batch` consecutive jobs
// at a time (at most half the ring).
void DecodeInOrder(std::size_t jobs, int threads, std::size_t ring, std::size_t batch,
                   const std::function<void(int worker, std::size_t job, Slot &slot)> &decode,
                   const std::function<void(std::size_t job, Slot &slot)> &take);

} // namespace velmora::photo::tiff
