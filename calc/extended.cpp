#include "extended.h"

#include <cmath>

namespace velmora {

namespace {

// Operands are always finite: nothing in the program ever holds an inf or a NaN.
void requireFinite(Extended a, Extended b)
{
    if (!std::isfinite(a) || !std::isfinite(b))
        throw EInvalidOp();
}

Extended checked(Extended result)
{
    if (std::isnan(result))
        throw EInvalidOp();
    if (std::isinf(result))
        throw EOverflow();
    return result;
}

} // namespace

Extended Divide(Extended a, Extended b)
{
    requireFinite(a, b);
    if (b == 0) {
        if (a == 0)
            throw EInvalidOp();
        throw EDivByZero();
    }
    return checked(a / b);
}

Extended Multiply(Extended a, Extended b)
{
    requireFinite(a, b);
    return checked(a * b);
}

double RoundToDouble(Extended x)
{
    if (!std::isfinite(x))
        throw EInvalidOp();
    const double rounded = static_cast<double>(x);
    if (std::isinf(rounded))
        throw EOverflow();
    return rounded;
}

} // namespace velmora
