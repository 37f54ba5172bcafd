// Photos loaded on several threads, handed back in the order they were asked for. A load's
// result is only what the report needs (the pixel size, or the failure's message), so a photo
// waiting its turn costs a few bytes; and at most a few loads run ahead of the one being
// reported, so a long list never fills memory. Stopping (a failed write) hands out no more loads
// and waits only for those already running.
//
//   LoadPool pool(files, 4);
//   for (size_t i = 0; i < files.size(); ++i) report(pool.take(i));  // take(i) waits for file i
#pragma once

#include <QSize>

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace velmora {

struct PhotoResult {
    bool loaded = false;
    QSize pixelSize;      // when loaded
    std::string message;  // when not: the reader's message, with the system's reason if any
    std::exception_ptr unexpected; // anything else (out of memory): take() raises it
};

// How many threads load: VELMORA_CLI_JOBS when it is a whole number from 1, else one per core;
// never more than 8 (the disk, not the cores, is the limit past that).
unsigned LoadWorkerCount();

class LoadPool {
public:
    LoadPool(const std::vector<std::string_view> &files, unsigned workers);
    ~LoadPool(); // stops, then joins the workers
    LoadPool(const LoadPool &) = delete;
    LoadPool &operator=(const LoadPool &) = delete;

    // File `index`'s result, once loaded; indexes are taken once each, in order. Raises what
    // the load raised other than a reader's failure, as a one-at-a-time run would have.
    PhotoResult take(std::size_t index);

private:
    void work();

    const std::vector<std::string_view> &m_files;
    std::size_t m_ahead;      // loads allowed past the one being taken
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::optional<PhotoResult>> m_results;
    std::size_t m_next = 0;   // the next file to hand out
    std::size_t m_taken = 0;  // files already taken
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};

} // namespace velmora
