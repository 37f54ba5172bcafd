// What the icon readers share: an entry of a directory or element chain, and the choice among
// them, made as the entries go by so that no list of them is kept.
#pragma once

#include "core/reader.h"

#include <cstdint>
#include <optional>

namespace velmora::photo::icon {

// One image of an icon file: the width its directory claims and where its bytes are.
struct Entry {
    int width = 0;
    std::int64_t offset = 0;
    std::int64_t size = 0;
    std::uint32_t type = 0; // an ICNS element's four letters; 0 in a directory
};

// The entry whose claimed width is nearest the icon size, the first of equals.
//   widths 256 (stored 0), 64, 16 -> the 64
class EntryChoice {
public:
    void offer(const Entry &entry);
    // The entry chosen, its bytes cut at the file's end; refused when none was offered or it
    // starts at or past the end.
    Entry chosen(const SourceFile &file) const;

private:
    std::optional<Entry> m_best;
};

bool IsPngEntry(const SourceFile &file, const Entry &entry);

} // namespace velmora::photo::icon
