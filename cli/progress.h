// "12/240 files" on standard error while a long run goes on, for a person at a terminal: only
// when standard error is a terminal and the run has taken over a second, so a quick run or a
// script's log never sees it. The line is rewritten in place and wiped before anything else is
// written (a report or a message) and at the end, so it never stays on screen among them.
//
//   Progress progress(240);
//   progress.clear(); <write the report of file 12>; progress.show(12);  // "\r12/240 files"
#pragma once

#include <chrono>
#include <cstddef>

namespace velmora {

class Progress {
public:
    explicit Progress(std::size_t total);
    ~Progress(); // clears
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    // Wipes the line, if one is shown: call before any other write to either stream.
    void clear();
    // `done` files of the total are reported; shown when it is worth showing.
    void show(std::size_t done);

private:
    std::size_t m_total;
    bool m_terminal;
    std::chrono::steady_clock::time_point m_start;
    std::size_t m_shownWidth = 0; // characters on screen now, 0 when none
};

} // namespace velmora
