// Portable any-maps, P1 to P6, row by row into the box.
//
// The binary kinds (P4 bits, P5 grey, P6 RGB; 8 or 16 bits a sample by the maximum value) have a
// known row length, so only the rows the box samples are read. The plain kinds (P1, P2, P3) are
// text and are parsed in order; a P1 file's pixels are single '0'/'1' characters that may run
// together without blanks ("0110"). Samples are scaled from the maximum value to 8 bits; a sample
// above it counts as the maximum. A maximum value of 0 or above 65535 is damage.
#pragma once

#include "core/byte_reader.h"
#include "core/reader.h"

#include <memory>

namespace velmora::photo::pnm {

bool Recognises(ByteView head); // "P1" to "P6" and a blank or '#'
std::unique_ptr<Reader> Open(const SourceFile &file);

} // namespace velmora::photo::pnm
