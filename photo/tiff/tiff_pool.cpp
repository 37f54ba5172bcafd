/*
 * Runs jobs on worker threads and hands their results to the calling thread in job order, through
 * a fixed ring of slots guarded by one mutex and one condition variable. Workers claim a batch
 * under the lock, decode without it, then mark the slots ready; the caller waits for its next job,
 * takes it and frees the slot, which lets workers claim further. Where no worker can be started or
 * only one thread is asked for, the caller does both steps itself.
 */
#include "tiff/tiff_pool.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/cpus.h"

namespace velmora::photo::tiff {

namespace {

// The slot belongs to a worker from the claim until ready is set, then to the caller until it
// clears ready, so the pixels need no lock while in use.
struct Turn {
    Slot slot;
    std::size_t job = 0;
    bool ready = false;
    std::exception_ptr failure;
};

// The ring and the workers; the destructor stops and joins them on every path. A worker claims
// a batch of consecutive jobs at once and hands them over together, so that tiny blocks do not
// cost a lock and a wake-up each.
class Ring {
public:
    Ring(std::size_t jobs, std::size_t slots, std::size_t batch) : m_jobs(jobs), m_batch(batch), m_turns(slots) {}
    ~Ring()
    {
        {
            // Setting the flag under the lock keeps a worker that has just tested its wait
            // condition from missing the wake-up and sleeping through the join.
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        for (std::thread &worker : m_workers)
            worker.join();
    }

    // The workers that could be started: out of threads, those started do the work.
    std::size_t start(int threads, const std::function<void(int, std::size_t, Slot &)> &decode)
    {
        try {
            for (int w = 0; w < threads; ++w)
                m_workers.emplace_back([this, w, &decode] { work(w, decode); });
        } catch (const std::system_error &) {
        }
        return m_workers.size();
    }

    // Waits for job `job`, hands it to take, and frees its slot.
    void take(std::size_t job, const std::function<void(std::size_t, Slot &)> &take)
    {
        Turn &turn = m_turns[job % m_turns.size()];
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return turn.ready && turn.job == job; });
        }
        // The slot stays unfreed here: the exception passes out of DecodeInOrder, whose ring then
        // stops and joins the workers.
        if (turn.failure)
            std::rethrow_exception(turn.failure);
        take(job, turn.slot);
        bool room = false;
        {
            const std::lock_guard lock(m_mutex);
            turn.ready = false;
            m_taken = job + 1;
            room = roomForABatch();
        }
        if (room) // a worker may be waiting for it
            m_changed.notify_all();
    }

private:
    std::size_t claimable() const { return std::min(m_batch, m_jobs - m_next); }
    // Needs the lock held. Job n uses slot n modulo the ring size, so with 8 slots and batches of
    // 4, once jobs 0 to 7 are claimed the next batch waits until 4 are taken; claiming sooner
    // would overwrite pixels not yet handed over.
    bool roomForABatch() const { return m_next < m_jobs && m_taken + m_turns.size() - m_next >= claimable(); }

    void work(int worker, const std::function<void(int, std::size_t, Slot &)> &decode)
    {
        for (;;) {
            std::size_t first = 0, count = 0;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stop || m_next >= m_jobs || roomForABatch(); });
                if (m_stop || m_next >= m_jobs)
                    return;
                first = m_next;
                count = claimable();
                m_next += count;
            }
            std::exception_ptr failure;
            std::size_t done = 0;
            // A failing job is still counted in done, so it is published with its exception as the
            // last of the shortened batch.
            for (; done < count && !failure; ++done) {
                try {
                    decode(worker, first + done, m_turns[(first + done) % m_turns.size()].slot);
                } catch (...) {
                    failure = std::current_exception(); // the jobs after it are never taken
                }
            }
            {
                const std::lock_guard lock(m_mutex);
                for (std::size_t k = 0; k < done; ++k) {
                    Turn &turn = m_turns[(first + k) % m_turns.size()];
                    turn.failure = k + 1 == done ? failure : nullptr;
                    turn.job = first + k;
                    turn.ready = true;
                }
            }
            m_changed.notify_all();
        }
    }

    const std::size_t m_jobs, m_batch;
    std::vector<Turn> m_turns;
    std::vector<std::thread> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_next = 0, m_taken = 0;
    bool m_stop = false;
};

} // namespace

int DecodeThreads()
{
    if (const char *asked = std::getenv("VELMORA_TIFF_THREADS")) {
        const int threads = std::atoi(asked);
        if (threads >= 1)
            return std::min(threads, 8);
    }
    return std::clamp(AvailableCpus(), 1, 4);
}

void DecodeInOrder(std::size_t jobs, int threads, std::size_t slots, std::size_t batch,
                   const std::function<void(int, std::size_t, Slot &)> &decode,
                   const std::function<void(std::size_t, Slot &)> &take)
{
    if (threads > 1 && jobs > 1 && slots > 1) {
        // With at most half the ring in a batch, one batch can be decoded while another is taken;
        // having more than one slot keeps the upper bound at 1 or above.
        Ring ring(jobs, slots, std::clamp<std::size_t>(batch, 1, slots / 2));
        if (ring.start(threads, decode) > 0) {
            for (std::size_t job = 0; job < jobs; ++job)
                ring.take(job, take);
            return;
        }
    }
    Slot slot;
    for (std::size_t job = 0; job < jobs; ++job) {
        decode(0, job, slot);
        take(job, slot);
    }
}

} // namespace velmora::photo::tiff
