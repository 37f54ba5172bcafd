#include "icon/icon_entry.h"

#include "icon/icon_failures.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace velmora::photo::icon {

namespace {

// The system's icon size, which decides among the images of an icon or cursor file.
constexpr int kIconWidth = 32;

} // namespace

void EntryChoice::offer(const Entry &entry)
{
    if (!m_best || std::abs(entry.width - kIconWidth) < std::abs(m_best->width - kIconWidth))
        m_best = entry;
}

Entry EntryChoice::chosen(const SourceFile &file) const
{
    if (!m_best)
        Fail(kNoImage);
    Entry best = *m_best;
    if (best.size <= 0 || best.offset < 0 || best.offset >= file.size())
        Fail(kPastEnd);
    // A byte count past the file's end is a claim: the entry's own reader finds whether the
    // picture in the bytes there is whole.
    best.size = std::min<std::int64_t>(best.size, file.size() - best.offset);
    return best;
}

bool IsPngEntry(const SourceFile &file, const Entry &entry)
{
    char signature[8];
    return entry.size >= 8 && file.readAt(entry.offset, signature, 8) == 8
           && std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8) == 0;
}

} // namespace velmora::photo::icon
