#include "background_load.h"

#include "message_filter.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace velmora {

struct BackgroundLoad::Shared final : LoadControl {
    // Written by the reader, read by the window's bar.
    std::atomic<std::int64_t> done{0};
    std::atomic<std::int64_t> total{0};
    std::atomic<bool> stop{false};

    void progress(std::int64_t doneNow, std::int64_t totalNow) noexcept override
    {
        done.store(doneNow, std::memory_order_relaxed);
        total.store(totalNow, std::memory_order_relaxed);
    }
    bool stopRequested() const noexcept override { return stop.load(std::memory_order_relaxed); }

    // The handle's destructor clears `receiver` under the lock, so the thread posts the result to
    // a live object or to none at all.
    std::mutex mutex;
    QObject *receiver = nullptr;

    // The receiver's thread alone touches these two.
    std::function<void(LoadOutcome)> finished;
    bool forgotten = false;
};

namespace {

// The loads' threads, joined once they have ended. Never destroyed: at exit a thread may still be
// reading, and destroying it unjoined would end the program with std::terminate.
struct LoadThread {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended;
};

std::vector<LoadThread> &loadThreads()
{
    static auto *threads = new std::vector<LoadThread>;
    return *threads;
}

void joinEnded()
{
    std::erase_if(loadThreads(), [](LoadThread &each) {
        if (!each.ended->load())
            return false;
        each.thread.join(); // past its last statement: only the thread's own teardown is left
        return true;
    });
}

LoadOutcome readPhoto(const PhotoLoader &loader, const QString &fileName, PhotoBox box, LoadControl &control)
{
    LoadOutcome outcome;
    const QuietWhileLoading quiet; // the load's one message says what went wrong, nothing else
    try {
        outcome.photo = loader(fileName, box, &control);
    } catch (const ELoadStopped &) {
        outcome.stopped = true;
    } catch (...) { // carried to the window's thread, raised there into the error box
        outcome.failure = std::current_exception();
    }
    return outcome;
}

void deliver(const std::shared_ptr<BackgroundLoad::Shared> &shared, LoadOutcome outcome)
{
    const std::lock_guard lock(shared->mutex);
    if (!shared->receiver)
        return;
    QMetaObject::invokeMethod(
        shared->receiver,
        [shared, outcome = std::move(outcome)]() mutable {
            if (shared->forgotten)
                return; // stopped or replaced after the reader had finished
            shared->forgotten = true;
            // Moved out first: `finished` may well end the handle, which clears the member.
            const std::function<void(LoadOutcome)> finished = std::move(shared->finished);
            finished(std::move(outcome));
        },
        Qt::QueuedConnection);
}

// Everything the thread holds goes with this function's parameters, before it says it has ended.
void load(std::shared_ptr<BackgroundLoad::Shared> shared, PhotoLoader loader, QString fileName, PhotoBox box)
{
    deliver(shared, readPhoto(loader, fileName, box, *shared));
}

} // namespace

BackgroundLoad::BackgroundLoad(PhotoLoader loader, const QString &fileName, PhotoBox box, QObject *receiver,
                               std::function<void(LoadOutcome)> finished)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->receiver = receiver;
    m_shared->finished = std::move(finished);
    joinEnded();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    loadThreads().reserve(loadThreads().size() + 1); // so nothing can fail once the thread runs
    std::thread thread([shared = m_shared, loader = std::move(loader), fileName, box, ended]() mutable noexcept {
        load(std::move(shared), std::move(loader), std::move(fileName), box);
        ended->store(true);
    });
    loadThreads().push_back({std::move(thread), std::move(ended)});
}

BackgroundLoad::~BackgroundLoad()
{
    m_shared->stop.store(true, std::memory_order_relaxed);
    m_shared->forgotten = true;
    m_shared->finished = nullptr;
    const std::lock_guard lock(m_shared->mutex); // held by the thread only while it posts
    m_shared->receiver = nullptr;
}

LoadProgress BackgroundLoad::progress() const
{
    return {m_shared->done.load(std::memory_order_relaxed), m_shared->total.load(std::memory_order_relaxed)};
}

bool JoinLoadThreads()
{
    joinEnded();
    return loadThreads().empty();
}

} // namespace velmora
