// The one filter over Qt's messages, in the window and in velmora-cli alike. While a photo
// loads, nothing that Qt, its image plugins or a library says reaches standard error on its
// own: a load that fails says so in its one message, and what a reader only warns about it has
// settled itself. Outside a load, and for a fatal message at any time, messages go where they
// went before (Qt's own handler, or whatever handler was installed first).
//
//   InstallMessageFilter();                            // once, at start-up
//   { const QuietWhileLoading quiet; LoadPhoto(f); }   // a qWarning() in here is dropped
//   qWarning("x");                                     // printed as always
//   { const QuietWhileLoading quiet; qFatal("x"); }    // printed, then the process aborts
#pragma once

namespace velmora {

// Idempotent: a second call keeps the first filter.
void InstallMessageFilter();

// Marks a photo load for as long as it lives. Counted, so loads may nest or overlap on threads.
class QuietWhileLoading {
public:
    QuietWhileLoading();
    ~QuietWhileLoading();
    QuietWhileLoading(const QuietWhileLoading &) = delete;
    QuietWhileLoading &operator=(const QuietWhileLoading &) = delete;
};

} // namespace velmora
