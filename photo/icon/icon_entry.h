// What the icon readers share: an entry of a directory or element chain, the choice among them,
// and the reader of the chosen entry.
#pragma once

#include "core/reader.h"

#include <QByteArray>

#include <memory>
#include <vector>

namespace velmora::photo::icon {

// One image of an icon file: the width its directory claims and where its bytes are.
struct Entry {
    int width = 0;
    std::int64_t offset = 0;
    std::int64_t size = 0;
    QByteArray directoryEntry; // an ICO entry as stored, or an ICNS element's type
};

// The entry whose claimed width is nearest the icon size, the first of equals; refused when
// there is none or its bytes lie past the end of the file.
//   widths 256 (stored 0), 64, 16 -> the 64
const Entry &ChosenEntry(const std::vector<Entry> &entries, const SourceFile &file);

bool IsPngEntry(const SourceFile &file, const Entry &entry);

// The entry's bytes, read whole (an entry of a size the file bears out).
QByteArray BytesOf(const SourceFile &file, const Entry &entry);

// A reader for a picture Qt decodes from memory: `single`, a one-entry file of `format`.
std::unique_ptr<Reader> DecodedByQt(QByteArray single, const char *format);

} // namespace velmora::photo::icon
