// The DC walk of a baseline scan that holds every component, on two cores.
//
// Huffman-coded data has nowhere to start but its beginning, yet a decoder started at any bit
// soon falls into step with the true one (codes resynchronise within a few blocks). So a second
// thread starts at the middle byte of the data as if an MCU began there, and notes where each
// block it decodes starts (in data bits after that byte) and its DC difference. The loading
// thread decodes from the beginning; past the middle, at each MCU it starts it looks for a block
// the second thread started at the same bit, with the same tables ahead: from there on the two
// decode the same blocks, so the second thread's differences are the file's. With restart
// markers the second thread starts just after the first one past the middle, where an MCU does
// begin, and checks the markers after it come in turn. Found nowhere (the second thread met a bad
// code, or never fell into step), the loading thread decodes on alone: the result never depends
// on the guess, only the time.
//   12000 x 9000, 4:2:0: 421,875 MCUs; the second thread starts near MCU 210,000, falls into
//   step within a block or two, and the loading thread stops there
// Where the second thread's notes end before the picture does (a bad code, the data ending), the
// loading thread decodes on from the point where the two agree, and fails in its own words. The
// notes take 6 bytes a block, at most 24 MiB: on a picture too large for them to hold half its
// blocks, the second thread starts late enough that they hold the rest.
#pragma once

#include "core/reader.h"
#include "jpeg/dc_box.h"
#include "jpeg/dc_tables.h"

#include <optional>

namespace velmora::photo::jpeg {

// `bytes` stands at the scan's data, just after its SOS segment. The DC values go into `box`.
// Nothing after the last block is read: the picture is whole there (as libjpeg's scaled decode
// stops after its last row).
void WalkBaselineScan(ByteReader &bytes, const SourceFile &file, const JpegFrame &frame, const JpegTables &tables,
                      const JpegScan &scan, JpegDcBox &box, BoxStream &out);

// Whether the last walk on this thread took the second thread's values, and at which block of an
// MCU the halves met (the second thread's first block taken for one that is not the first of its
// MCU, where the tables allow): for the tests, as a split that never falls into step costs time,
// not pixels.
std::optional<std::size_t> LastBaselineWalkSplit();

} // namespace velmora::photo::jpeg
