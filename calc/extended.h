// Extended arithmetic with faults raised, never left behind as inf or NaN.
//
// Extended is the x86-64 80-bit long double (64-bit significand), rounding to nearest, ties
// to even. Underflow and inexact results pass silently: a result too small becomes a
// denormal or zero.
#pragma once

#include "failures.h"

namespace velmora {

using Extended = long double;

// a / b. Raises EDivByZero for x / 0, EInvalidOp for 0 / 0, EOverflow past the range.
//   Divide(5, 0) -> EDivByZero;  Divide(0, 0) -> EInvalidOp;  Divide(1, 4) -> 0.25
Extended Divide(Extended a, Extended b);

// a * b. Raises EOverflow past the range.
Extended Multiply(Extended a, Extended b);

// x rounded to the nearest double. Raises EOverflow where the rounded value leaves the
// double range: RoundToDouble(1e400L) -> EOverflow; RoundToDouble(1e-400L) -> 0.
double RoundToDouble(Extended x);

} // namespace velmora
