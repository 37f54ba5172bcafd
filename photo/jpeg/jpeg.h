// JPEG: libjpeg reads the header (the size, the EXIF orientation, the ICC profile, libjpeg's own
// words for a file that is no JPEG). Then, by the size of its DC image (1/8) and the kind of file:
//   at least 3x the box         the DC values alone, read by our own walk of the scans
//                               (dc_preview.h, dc_tables.h, entropy.h; arith_dc.h for arithmetic
//                               coding), straight into the box (dc_box.h); a baseline scan of
//                               every component walked on two cores (dc_split.h, dc_mcu.h)
//   smaller, baseline, one scan libjpeg's scaled decode into the box (jpeg_scaled.h), in two parts
//                               on two cores where restart markers allow (jpeg_split.h)
//   smaller, progressive or a   the DC walk where the DC image covers the box and libjpeg would
//   scan per component          keep too much or read too many scans; else libjpeg's whole
//                               decode at the scale jpeg_scaled.h picks, in the memory bound
// libjpeg is held in jpeg_library.h: its warnings, reads, skips and bounds; the texts of our own
// failures are in jpeg_failures.h.
#pragma once

#include "core/byte_reader.h"
#include "core/reader.h"

#include <memory>

namespace velmora::photo::jpeg {

bool Recognises(ByteView head); // FF D8
std::unique_ptr<Reader> Open(const SourceFile &file);

} // namespace velmora::photo::jpeg
