/*
 * Draws a counter on standard error and wipes it with blanks. show() and clear() share
 * m_shownWidth, which is zero whenever no text is up, so clear() can be called at any time and a
 * repeated call writes nothing.
 */
#include "progress.h"

#include "output.h"

#include <string>

#include <unistd.h>

namespace velmora {

namespace {

constexpr std::chrono::seconds kQuietStart(1);

} // namespace

Progress::Progress(std::size_t total)
    : m_total(total), m_terminal(::isatty(STDERR_FILENO) == 1), m_start(std::chrono::steady_clock::now())
{
}

Progress::~Progress()
{
    clear();
}

void Progress::clear()
{
    if (m_shownWidth == 0)
        return;
    // Blanks over the text rather than an erase sequence: any terminal understands them.
    WriteErrorText('\r' + std::string(m_shownWidth, ' ') + '\r');
    m_shownWidth = 0;
}

void Progress::show(std::size_t done)
{
    // Nothing is drawn after the last file, since no wait follows it.
    if (!m_terminal || done >= m_total || std::chrono::steady_clock::now() - m_start <= kQuietStart)
        return;
    const std::string text = std::to_string(done) + '/' + std::to_string(m_total) + " files";
    clear();
    WriteErrorText(text);
    m_shownWidth = text.size();
}

} // namespace velmora
