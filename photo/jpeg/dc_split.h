// The DC walk of a baseline scan that holds every component and has no restart markers, on two
// cores.
//
// Huffman-coded data has nowhere to start but its beginning, yet a decoder started at any bit
// soon falls into step with the true one (codes resynchronise within a few blocks). So a second
// thread starts at the middle byte of the data as if an MCU began there, and notes where each MCU
// it decodes starts (in data bits after that byte) and the DC values of its blocks, predicted from
// 0. The loading thread decodes from the beginning; past the middle, at each MCU it starts it
// looks for one the second thread started at the same bit: from there on the two decode the same
// MCUs, so the second thread's values, shifted by the difference of the predictions, are the
// file's. Found nowhere (the second thread met a bad code, or never fell into step), the loading
// thread decodes on alone: the result never depends on the guess, only the time.
//   12000 x 9000, 4:2:0: 421,875 MCUs; the second thread starts near MCU 210,000, falls into
//   step within a few MCUs, and the loading thread stops there
// Where the second thread's notes end before the picture does (a bad code, the data ending), the
// loading thread decodes on from the point where the two agree, and fails in its own words.
// The marker after the data is looked for from where the picture's last block ends, whichever
// thread decoded it (the second thread notes waypoints for that), so stray bytes count alike.
#pragma once

#include "core/reader.h"
#include "jpeg/dc_box.h"
#include "jpeg/dc_tables.h"

namespace velmora::photo::jpeg {

// `bytes` stands at the scan's data, just after its SOS segment. The DC values go into `box`.
// Gives the marker after the data (-1 for the end of the file).
int WalkBaselineScan(ByteReader &bytes, const SourceFile &file, const JpegFrame &frame, const JpegTables &tables,
                     const JpegScan &scan, JpegDcBox &box, BoxStream &out);

// Whether the last walk on this thread took the second thread's values (for the tests: a split
// that never falls into step costs time, not pixels).
bool LastBaselineWalkSplit();

} // namespace velmora::photo::jpeg
