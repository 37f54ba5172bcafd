// The colour of an XPM colour line: its c (colour) value, else g, g4 or m (grays, mono), read
// as #rgb, #rrggbb, #rrrgggbbb or #rrrrggggbbbb, None (transparent), or an X11 colour name
// (X11's list, xpm_names.h; case and spaces ignored; gray0 .. gray100 too).
//   ColourOf(" c #FF8000")        -> 255, 128, 0, 255
//   ColourOf(" s edge c None")    -> 0, 0, 0, 0
//   ColourOf(" m black c Light Grey") -> 211, 211, 211, 255
// Fails with xpm::kBadColour when the value is none of these; nothing when the line has no value.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora::photo::xpm {

using Rgba = std::array<std::uint8_t, 4>;

std::optional<Rgba> ColourOf(std::string_view line);

} // namespace velmora::photo::xpm
