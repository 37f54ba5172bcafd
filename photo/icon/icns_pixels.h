// The ICNS elements read here rather than by the PNG reader, whole (128 x 128 x 4 bytes at most):
//  - 24-bit RGB (is32, il32, ih32, it32; it32 after 4 zero bytes): the red, green and blue
//    planes one after another in Apple's run lengths (a byte n < 128: n + 1 bytes as they are;
//    n >= 128: the next byte n - 125 times), or 4 bytes a pixel stored as they are; alpha from
//    the mask element of the same size (s8mk, l8mk, h8mk, t8mk: one byte a pixel), if any;
//  - ARGB (ic04, ic05): "ARGB", then the alpha, red, green and blue planes in those run lengths.
// A run past its plane's end, or data ending before the last plane is full, fails the load.
#pragma once

#include "core/reader.h"
#include "icon/icon_entry.h"

#include <memory>
#include <optional>

namespace velmora::photo::icon {

std::unique_ptr<Reader> OpenIcnsPixels(const SourceFile &file, const Entry &element, std::optional<Entry> mask, bool argb);

// The four letters of an element type, for messages.
std::string TypeName(std::uint32_t type);

} // namespace velmora::photo::icon
