// X pixmaps: the values line checked against the file's size before Qt's reader decodes the
// picture whole and it is shrunk to the box.
#pragma once

#include "core/byte_reader.h"
#include "core/reader.h"

#include <memory>

namespace velmora::photo::xpm {

bool Recognises(ByteView head); // "/* XPM"
std::unique_ptr<Reader> Open(const SourceFile &file);

} // namespace velmora::photo::xpm
