// The one table of picture formats: their names, extensions, how their contents are recognised,
// and their readers. A known extension is trusted: its reader gets the file whatever it holds.
// A name without an extension is recognised by its first bytes, trying the formats from the
// table's last row (GIF) back to its first (bitmap), as they were registered.
//   FormatForExtension("JPG")       -> the JPEG row;  FormatForExtension("txt") -> nullptr
//   FormatForContents("GIF89a…")    -> the GIF row;   FormatForContents("hello") -> nullptr
#pragma once

#include "core/byte_reader.h"
#include "core/reader.h"
#include "core/source_file.h"

#include <QByteArrayView>

#include <initializer_list>
#include <memory>

namespace velmora::photo {

struct Format {
    const char *name;
    std::initializer_list<const char *> extensions; // lower case, without the dot
    bool (*recognises)(ByteView head);              // head: the first kHeadBytes (fewer for a short file)
    std::unique_ptr<Reader> (*open)(const SourceFile &file);
};

inline constexpr std::int64_t kHeadBytes = 16;

const Format *FormatForExtension(QByteArrayView extension);
const Format *FormatForContents(ByteView head);

} // namespace velmora::photo
