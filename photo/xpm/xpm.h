// X pixmaps (XPM3, the C source form): the values line, the colour lines, then the pixel rows,
// each a quoted string, streamed into the box a row at a time (xpm_text.h reads the strings,
// xpm_colours.h the colours). Rows missing or short fail the load.
#pragma once

#include "core/byte_reader.h"
#include "core/reader.h"

#include <memory>

namespace velmora::photo::xpm {

bool Recognises(ByteView head); // "/* XPM", or "! XPM2" (plain lines for strings)
std::unique_ptr<Reader> Open(const SourceFile &file);

} // namespace velmora::photo::xpm
