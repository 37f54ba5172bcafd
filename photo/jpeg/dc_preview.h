// The box picture of a progressive JPEG, or of a baseline one (a scan per component, or one
// scan without restart markers), from the DC values of its blocks alone.
//
// A progressive JPEG sends the DC coefficient of every 8 x 8 block in its first scans, and at
// 1/8 scale a block is its DC coefficient: the preview is known once each component's first DC
// scan is in, and the rest of a 100-megapixel file is never read. A baseline file has each
// block's AC coefficients decoded and dropped; its one scan of every component, on two cores
// (dc_split.h).
// The blocks go straight into the box (JpegDcBox): no coefficient buffer, whatever size the
// header claims. Huffman or arithmetic coding (arith_dc.h; progressive only).
//
// The walk starts at the first SOS, after libjpeg has read the header; it reads the tables
// defined between scans, passes over AC scans and DC refinements (a thumbnail cannot tell a
// refined bit), and stops after the last first DC scan. Stray bytes between segments are passed
// over as libjpeg passes over them (limits::kMaxJpegStrayBytes at most); restart markers must
// come in order, with nothing before them. Failures (jpeg_failures.h, in libjpeg's words where
// it has them):
//   data cut short by the end of the file  -> kFileEnds
//   data cut short by a marker             -> kSegmentEnds
//   EOI before every component's DC scan   -> kScansIncomplete
//   RST2 where RST1 is due                 -> kRestartOrder "found marker 0xd2 instead of RST1"
//   4 bytes before a restart marker        -> kExtraneous
#pragma once

#include "core/reader.h"
#include "jpeg/dc_box.h"
#include "jpeg/dc_tables.h"
#include "jpeg/entropy.h"

#include <array>

namespace velmora::photo::jpeg {

// Whether the DC image (1/8 scale, rounded up) is at least `times` the fit on both sides.
bool DcImageCovers(QSize stored, QSize fit, int times = 1);

// `sosOffset`: the offset of the first scan's SOS marker (FF DA). The DC values go into `box`.
void ProgressiveDcPreview(const SourceFile &file, qint64 sosOffset, const JpegFrame &frame,
                          const JpegTables &tables, JpegDcBox &box, BoxStream &out);

} // namespace velmora::photo::jpeg
