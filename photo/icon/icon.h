// Icon files: Windows icons and cursors (a directory of entries) and Apple icons (a chain of
// elements). The size rule picks one entry, the one whose width is nearest the system's icon size
// (32), the first of equals; only that entry is read. A PNG entry streams through the PNG reader
// over the entry's bytes alone; a bitmap entry through the BMP reader, ICNS RGB ones here.
#pragma once

#include "core/byte_reader.h"
#include "core/reader.h"

#include <memory>

namespace velmora::photo::icon {

bool RecognisesIco(ByteView head);  // reserved 0, type 1, at least one entry
bool RecognisesCur(ByteView head);  // reserved 0, type 2, at least one entry
bool RecognisesIcns(ByteView head); // "icns"
std::unique_ptr<Reader> OpenIco(const SourceFile &file);
std::unique_ptr<Reader> OpenCur(const SourceFile &file);
std::unique_ptr<Reader> OpenIcns(const SourceFile &file);

} // namespace velmora::photo::icon
