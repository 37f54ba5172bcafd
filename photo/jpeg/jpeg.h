// JPEG: libjpeg reads the header (the size, the EXIF orientation, the ICC profile, libjpeg's own
// words for a file that is no JPEG). Then, by the kind of file, where the DC values give the box
// 3 of them a box pixel (else as the last row says):
//   progressive, or baseline   the DC values alone, read by our own walk of the scans
//   without restart markers    (dc_preview.h, dc_tables.h, entropy.h; arith_dc.h for arithmetic
//                              coding), straight into the box (dc_box.h); a baseline scan of every
//                              component walked on two cores (dc_split.h)
//   baseline with restart      libjpeg's scaled decode into the box (jpeg_scaled.h), in two parts
//   markers                    on two cores (jpeg_split.h)
//   a scan per component, or   the DC walk too where the DC image covers the box at all
//   too large or too many scans
//   for libjpeg's whole decode
//   anything else              libjpeg's whole decode at the scale jpeg_scaled.h picks, in the
//                              memory bound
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
