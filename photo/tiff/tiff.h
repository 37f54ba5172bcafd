// TIFF through libtiff: the page with the largest area (the last of equals), its strips or
// tiles decoded only where they hold rows the box samples, in stored orientation and turned
// upright once the box picture is made (tiff_file.h, tiff_samples.h, tiff_stream.h).
#pragma once

#include "core/byte_reader.h"
#include "core/reader.h"

#include <memory>

namespace velmora::photo::tiff {

bool Recognises(ByteView head); // II*\0, MM\0*, and their BigTIFF forms
std::unique_ptr<Reader> Open(const SourceFile &file);

} // namespace velmora::photo::tiff
