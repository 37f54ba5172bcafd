// One photo load on a thread of its own, so the window keeps painting and answering while a large
// file streams in from a slow disk, a memory card or a share.
//
//   BackgroundLoad load(velmora::LoadPhoto, "big.png", PhotoBox(), form, [](LoadOutcome outcome) { ... });
//   load.progress()   -> {rows or bytes done, of total}; {0, 0} before the reader's first report
//   ~BackgroundLoad() -> asks the reader to stop and forgets the load: `finished` never runs, and
//                        the thread ends on its own (a read blocked on a dead share holds nothing)
//
// `finished` runs once, through the event loop of `receiver`'s thread, and only while both the
// handle and the receiver are alive, so a late reader never touches a window that is gone.
#pragma once

#include "photo_loading.h"

#include <QObject>
#include <QSize>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

namespace velmora {

// What reads a photo: LoadPhoto, or a test's stand-in. Called on the loading thread.
using PhotoLoader = std::function<LoadedPhoto(const QString &fileName, PhotoBox box, LoadControl *control)>;

struct LoadOutcome {
    LoadedPhoto photo;           // when neither of the two below
    std::exception_ptr failure;  // the reader's failure, to be raised on the window's thread
    bool stopped = false;        // the reader stopped without being asked (ELoadStopped)
};

struct LoadProgress {
    std::int64_t done = 0;
    std::int64_t total = 0; // 0: nothing reported yet
};

class BackgroundLoad {
public:
    BackgroundLoad(PhotoLoader loader, const QString &fileName, PhotoBox box, QObject *receiver,
                   std::function<void(LoadOutcome)> finished);
    ~BackgroundLoad();
    BackgroundLoad(const BackgroundLoad &) = delete;
    BackgroundLoad &operator=(const BackgroundLoad &) = delete;

    LoadProgress progress() const;

    struct Shared; // between the handle, the thread and the queued result

private:
    std::shared_ptr<Shared> m_shared;
};

// For the end of main(): joins the threads of the loads that have ended (at once: they have) and
// says whether that was all of them. False while a thread is still inside its reader, stopped or
// not, perhaps blocked in a read: it may still use Qt and the readers' libraries, which static
// destruction tears down, so the program then ends at once instead of returning from main().
// Loads are started, and this is called, on one thread: the window's.
bool JoinLoadThreads();

} // namespace velmora
