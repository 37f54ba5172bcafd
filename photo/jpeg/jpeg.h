// JPEG: libjpeg reads the header (the size, the EXIF orientation, libjpeg's own words for a file
// that is no JPEG); a sequential file is then decoded by libjpeg at the smallest scale that still
// covers the box, row by row into the box, skipping the rows the box does not sample; a
// progressive one large enough is read from its DC scans alone (dc_preview.h).
#pragma once

#include "core/byte_reader.h"
#include "core/reader.h"

#include <memory>

namespace velmora::photo::jpeg {

bool Recognises(ByteView head); // FF D8
std::unique_ptr<Reader> Open(const SourceFile &file);

} // namespace velmora::photo::jpeg
