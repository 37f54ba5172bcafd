// The tables and scan headers the DC walk (dc_preview.h) reads for itself between scans:
// Huffman tables (DC, and AC to pass over a sequential scan's coefficients), the DC step of each
// quantisation table, the restart interval, and each scan's components and band. Faults in
// libjpeg's words (jpeg_failures.h):
//   DHT for table 5       -> "Bogus DHT index 5"
//   SOS of a sequential frame with Se = 5 -> "Invalid SOS parameters for sequential JPEG"
#pragma once

#include "jpeg/dc_box.h"
#include "jpeg/entropy.h"

#include <array>
#include <vector>

namespace velmora::photo::jpeg {

struct JpegTables {
    std::array<JpegHuffman, 4> dc;
    std::array<JpegHuffman, 4> ac;
    std::array<int, 4> quantDc{-1, -1, -1, -1}; // the DC step of each quantisation table
    unsigned restartInterval = 0;
    std::array<int, 4> dcLower{0, 0, 0, 0}, dcUpper{1, 1, 1, 1}; // arithmetic DC conditioning
};

struct JpegScan {
    int count = 0;
    std::array<std::size_t, 4> components{}; // indices into the frame
    std::array<int, 4> dcTable{};
    std::array<int, 4> acTable{};
    int ss = 0, se = 0, ah = 0, al = 0;
    // A scan that brings its components' DC values (with a sequential frame's AC after them).
    bool firstDc() const { return ss == 0 && ah == 0; }
};

// Segment bodies, after their length field.
void DefineHuffman(JpegTables &tables, const std::vector<std::uint8_t> &bytes);
void DefineQuant(JpegTables &tables, const std::vector<std::uint8_t> &bytes);
void DefineRestartInterval(JpegTables &tables, const std::vector<std::uint8_t> &bytes);
void DefineArithConditioning(JpegTables &tables, const std::vector<std::uint8_t> &bytes);
JpegScan ScanHeader(const JpegFrame &frame, const std::vector<std::uint8_t> &bytes);

} // namespace velmora::photo::jpeg
