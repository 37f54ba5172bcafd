// Internal to the calculation: a figure rounded the way DecimalToText shows it.
#pragma once

#include "extended.h"

#include <cstdint>

namespace velmora::detail {

enum class Held { Extended, Double };

// |x| nudged, then rounded to 15 significant digits with halves up, on its exact binary value.
// digits holds `count` decimal digits (15, or 16 when the rounding carried into "1" and 15
// zeros); the first of them stands for 10^exponent. count is 0 for a zero x.
struct ShownFigure {
    bool negative = false;
    std::uint64_t digits = 0;
    int count = 0;
    int exponent = 0;
};

ShownFigure ShowFigure(Extended x, Held held);

// The whole part of the figure as shown, cut toward zero; a zero keeps the sign of x.
// Figures shown without fraction digits (|x| >= 1E15 or so) are cut as they stand.
Extended WholePartAsShown(Extended x);

} // namespace velmora::detail
