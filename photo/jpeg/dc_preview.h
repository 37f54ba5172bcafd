// The box picture of a progressive JPEG from its DC scans alone.
//
// A progressive JPEG sends the DC coefficient of every 8 x 8 block in its first scans, and at
// 1/8 scale a block is its DC coefficient: the preview is known once each component's first DC
// scan is in, and the rest of a 100-megapixel file is never read. The blocks go straight into
// the box (JpegDcBox): no coefficient buffer, whatever size the header claims.
//
// The walk starts at the first SOS, after libjpeg has read the header; it reads the tables
// defined between scans, passes over AC scans and DC refinements (a thumbnail cannot tell a
// refined bit), and stops after the last first DC scan. Failures (jpeg_failures.h, in libjpeg's
// words where it has them):
//   data cut short by the end of the file  -> kFileEnds
//   data cut short by a marker             -> kSegmentEnds
//   EOI before every component's DC scan   -> kScansIncomplete
#pragma once

#include "core/reader.h"
#include "jpeg/dc_box.h"
#include "jpeg/dc_tables.h"
#include "jpeg/entropy.h"

#include <array>

namespace velmora::photo::jpeg {

// Whether the DC image (1/8 scale, rounded up) is at least as large as the fit.
bool DcImageCovers(QSize stored, QSize fit);

// `sosOffset`: the offset of the first scan's SOS marker (FF DA). The DC values go into `box`.
void ProgressiveDcPreview(const SourceFile &file, qint64 sosOffset, const JpegFrame &frame,
                          const JpegTables &tables, JpegDcBox &box, BoxStream &out);

} // namespace velmora::photo::jpeg
