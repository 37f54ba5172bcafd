// The X11 colour names, as X11's rgb.txt lists them, and the few web names ImageMagick adds
// (silver, teal, ...): what hand-made and X11-era XPM files write instead of #rrggbb.
//   X11Colour("darkslategray") -> 47, 79, 79, 255;  X11Colour("nosuchcolour") -> nothing
// The name is taken lowercase, without spaces, "grey" spelt "gray"; grayN is the caller's.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora::photo::xpm {

std::optional<std::array<std::uint8_t, 4>> X11Colour(std::string_view name);

} // namespace velmora::photo::xpm
