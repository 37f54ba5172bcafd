// What the GIF reader says of a file it cannot read.
#pragma once

#include "core/failure.h"

namespace velmora::photo::gif {

// Also raised for a file too short to hold the signature, which is checked before the header's
// length.
inline constexpr FailureText kNotGif{"Not a GIF file"};
inline constexpr FailureText kHeaderEnds{"Damaged GIF file: the file ends inside its header"};
inline constexpr FailureText kBlockEnds{"Damaged GIF file: the file ends inside a block"};
inline constexpr FailureText kColourTableEnds{"Damaged GIF file: the file ends inside a colour table"};
// Only for a missing label byte after 0x21; sub-blocks cut short after it raise kBlockEnds.
inline constexpr FailureText kExtensionEnds{"Damaged GIF file: the file ends inside an extension"};
inline constexpr FailureText kNoImage{"Damaged GIF file: it has no image"};
inline constexpr FailureText kDescriptorEnds{"Damaged GIF file: the file ends inside the first image's descriptor"};
inline constexpr FailureText kImageEnds{"Damaged GIF file: the file ends inside the first image"};
inline constexpr FailureText kEmptyImage{"Damaged GIF file: its first image is empty"};
// At 11 codes start 12 bits wide, the widest the decoder's 4096 entries allow; 12 would start at
// 13.
inline constexpr FailureText kCodeSize{"Damaged GIF file: its first image's LZW code size is {} (1 to 11 are read)"};
inline constexpr FailureText kBadCode{"Damaged GIF file: its first image's data holds a code past its table"};
// Unlike kImageEnds, the chain's empty block or the end code was read with pixels still due.
inline constexpr FailureText kDataEnds{"Damaged GIF file: its first image's data ends before its last row"};

} // namespace velmora::photo::gif
