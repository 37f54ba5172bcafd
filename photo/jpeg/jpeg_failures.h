// What the JPEG reader says of a file it cannot read, beyond libjpeg's own words. The DC walk of
// progressive files speaks libjpeg's words for the faults libjpeg would meet.
#pragma once

#include "core/failure.h"

namespace velmora::photo::jpeg {

// Chosen by DataEnded for marker -1. JpegLibrary::onMessage also uses it once the file's end was
// handed over as EOI and libjpeg still warns of missing data.
inline constexpr FailureText kFileEnds{"Premature end of JPEG file"};
inline constexpr FailureText kSegmentEnds{"Corrupt JPEG data: premature end of data segment"};
inline constexpr FailureText kScansIncomplete{"Progressive JPEG ends before its first scans are complete"};
inline constexpr FailureText kNoScan{"Corrupt JPEG data: no scan where libjpeg found one"};
inline constexpr FailureText kTwoSoi{"Invalid JPEG file structure: two SOI markers"};
inline constexpr FailureText kTwoSof{"Invalid JPEG file structure: two SOF markers"};
inline constexpr FailureText kBadLength{"Bogus marker length"};
inline constexpr FailureText kBadHuffmanTable{"Bogus Huffman table definition"};
inline constexpr FailureText kBadDhtIndex{"Bogus DHT index {}"};
inline constexpr FailureText kBadDqtIndex{"Bogus DQT index {}"};
inline constexpr FailureText kBadComponent{"Invalid component ID {} in SOS"};
// Takes four values, filled in the order the text names them: Ss, Se, Ah, Al.
inline constexpr FailureText kBadProgression{"Invalid progressive parameters Ss={} Se={} Ah={} Al={}"};
inline constexpr FailureText kNoHuffmanTable{"Huffman table {} was not defined"};
inline constexpr FailureText kNoQuantTable{"Quantization table {} was not defined"};
// The coefficient is fixed at 0 because the walk follows DC values alone.
inline constexpr FailureText kInconsistent{"Inconsistent progression sequence for component {} coefficient 0"};
inline constexpr FailureText kSamplingTooLarge{"Sampling factors too large for interleaved scan"};
inline constexpr FailureText kNotSequential{"Invalid SOS parameters for sequential JPEG"};
inline constexpr FailureText kBadArithCode{"Corrupt JPEG data: bad arithmetic code"};
inline constexpr FailureText kNoArithTable{"Arithmetic table {} was not defined"};
inline constexpr FailureText kBadDacIndex{"Bogus DAC index {}"};
// The text holds the 0x itself, so the value goes in as bare hex digits; Hex() would double the
// prefix.
inline constexpr FailureText kBadDacValue{"Bogus DAC value 0x{}"};
inline constexpr FailureText kBadCode{"Corrupt JPEG data: bad Huffman code"};
// The limit goes in as whole MiB (bytes >> 20), so 4194304 reads as 4.
inline constexpr FailureText kStrayBytes{"Corrupt JPEG data: more than {} MiB of stray bytes before a marker"};
// Replaces libjpeg's JERR_NO_BACKING_STORE message in onError, raised when decoding would pass
// max_memory_to_use.
inline constexpr FailureText kNeedsTooMuchMemory{
    "This JPEG's scans need more than {} MiB to decode; saving it again as a baseline JPEG makes it readable"};
inline constexpr FailureText kExtraneous{"Corrupt JPEG data: {} extraneous bytes before marker {}"};
// The marker found is a whole code, the one due only its number 0..7: 0xd5 instead of RST3.
inline constexpr FailureText kRestartOrder{"Corrupt JPEG data: found marker {} instead of RST{}"};

} // namespace velmora::photo::jpeg
