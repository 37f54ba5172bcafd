/*
 * Loads photos on several threads while the caller receives the results in file order. Workers
 * claim the next index under the mutex, load without it, and store the result in that file's slot;
 * take() waits for its slot, empties it and moves the window that limits how far loading runs
 * ahead. A single condition variable serves both directions.
 */
#include "load_pool.h"

#include "message_filter.h"
#include "output.h"
#include "photo_loading.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

constexpr unsigned kMostWorkers = 8;

// Why `path` cannot be opened, asked of the system again: the loader refuses without saying.
std::string whyUnopenable(const std::string &path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return SystemReason(errno);
    // Tested before open(), because a directory can be opened read-only without an error.
    if (S_ISDIR(status.st_mode))
        return SystemReason(EISDIR);
    if (!S_ISREG(status.st_mode))
        return "Not a regular file"; // a FIFO or a device is never opened: it could hang the run
    // O_NONBLOCK keeps this from hanging if the path turned into a FIFO after stat().
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return SystemReason(errno);
    ::close(fd);
    return std::string(); // readable now: it changed since
}

PhotoResult load(std::string_view file)
{
    PhotoResult result;
    // This runs on a worker thread, where an escaping exception would end the process, so every
    // failure is stored in the result.
    try {
        const QuietWhileLoading quiet;
        result.pixelSize = LoadPhotoFromPath(QByteArray(file.data(), qsizetype(file.size()))).pixelSize;
        result.loaded = true;
    } catch (const EFOpenError &failure) {
        const std::string reason = whyUnopenable(std::string(file));
        result.message = failure.message() + (reason.empty() ? "" : ": " + reason);
    } catch (const Exception &failure) {
        result.message = failure.message();
    } catch (...) {
        result.unexpected = std::current_exception(); // raised again at this photo's turn
    }
    return result;
}

} // namespace

unsigned LoadWorkerCount()
{
    if (const char *jobs = std::getenv("VELMORA_CLI_JOBS")) {
        char *end = nullptr;
        const unsigned long count = std::strtoul(jobs, &end, 10);
        // strtoul() also accepts leading spaces and a sign, hence the test of the first character.
        // "20" gives 8; "0", "4x" and an empty value fall through to the processor count.
        if (*jobs >= '0' && *jobs <= '9' && *end == '\0' && count >= 1)
            return unsigned(std::min<unsigned long>(count, kMostWorkers));
    }
    // hardware_concurrency() may return 0 when the count is unknown; the clamp makes that one
    // worker.
    return std::clamp(std::thread::hardware_concurrency(), 1u, kMostWorkers);
}

LoadPool::LoadPool(const std::vector<std::string_view> &files, unsigned workers)
    : m_files(files), m_ahead(workers + 2), m_results(files.size())
{
    const std::size_t count = std::min<std::size_t>(workers, files.size());
    for (std::size_t i = 0; i < count; ++i)
        m_workers.emplace_back([this] { work(); });
}

LoadPool::~LoadPool()
{
    {
        const std::lock_guard lock(m_mutex);
        // Set under the mutex so that a worker between testing its condition and going to sleep
        // cannot miss the wake-up. Loads already running are finished before join() returns.
        m_stopping = true;
    }
    m_changed.notify_all();
    for (std::thread &worker : m_workers)
        worker.join();
}

PhotoResult LoadPool::take(std::size_t index)
{
    std::unique_lock lock(m_mutex);
    // Take each index once and in ascending order: the slot is emptied afterwards, so a second
    // call for it would wait forever.
    m_changed.wait(lock, [&] { return m_results[index].has_value(); });
    PhotoResult result = std::move(*m_results[index]);
    m_results[index].reset();
    m_taken = index + 1;
    lock.unlock();
    m_changed.notify_all(); // room for one more load ahead
    if (result.unexpected)
        std::rethrow_exception(result.unexpected);
    return result;
}

void LoadPool::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] {
            // With 4 workers the window is 6: files 0 to 5 may start at once, and file 6 only
            // after take(0). This bounds the results waiting in memory.
            return m_stopping || m_next == m_files.size() || m_next < m_taken + m_ahead;
        });
        if (m_stopping || m_next == m_files.size())
            return;
        // Claimed while the mutex is held, so no two workers load the same file.
        const std::size_t index = m_next++;
        lock.unlock();
        PhotoResult result = load(m_files[index]);
        lock.lock();
        m_results[index] = std::move(result);
        m_changed.notify_all();
    }
}

} // namespace velmora
