// GIF: the first image's own size (not the logical screen's), later frames ignored.
#pragma once

#include "core/byte_reader.h"
#include "core/reader.h"

#include <memory>

namespace velmora::photo::gif {

bool Recognises(ByteView head); // GIF87a or GIF89a
std::unique_ptr<Reader> Open(const SourceFile &file);

} // namespace velmora::photo::gif
