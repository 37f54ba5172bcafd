/*
 * Pins down which results of the Extended arithmetic raise an exception and which are rounded
 * quietly. Faults go through expectFailure, which matches both the exception type and its message,
 * while tiny and inexact results are compared as plain values.
 */
#include "extended.h"

#include <gtest/gtest.h>

#include <limits>

namespace velmora {
namespace {

template <typename Failure>
void expectFailure(auto operation, const std::string &message)
{
    try {
        operation();
        // This records the failure without throwing, so the test goes on to its next check; an
        // exception of another type leaves the helper and GoogleTest fails the test.
        ADD_FAILURE() << "no failure, expected \"" << message << "\"";
    } catch (const Failure &e) {
        EXPECT_EQ(e.message(), message);
    }
}

TEST(ExtendedArithmetic, FaultsAreRaised)
{
    expectFailure<EDivByZero>([] { Divide(5, 0); }, "Division by zero");
    expectFailure<EDivByZero>([] { Divide(-5, -0.0L); }, "Division by zero");
    expectFailure<EInvalidOp>([] { Divide(0, 0); }, "Invalid floating point operation");
    const Extended big = std::numeric_limits<Extended>::max();
    expectFailure<EOverflow>([big] { Multiply(big, 2); }, "Floating point overflow");
    expectFailure<EOverflow>([big] { Divide(big, 0.5L); }, "Floating point overflow");
    expectFailure<EOverflow>([] { RoundToDouble(1e400L); }, "Floating point overflow");
    expectFailure<EOverflow>([] { RoundToDouble(-1e309L); }, "Floating point overflow");
}

TEST(ExtendedArithmetic, UnderflowAndInexactPassSilently)
{
    EXPECT_EQ(Divide(1, 4), 0.25L);
    EXPECT_EQ(Multiply(std::numeric_limits<Extended>::denorm_min(), 0.25L), 0);
    EXPECT_EQ(RoundToDouble(1e-400L), 0.0);
    EXPECT_EQ(RoundToDouble(2.54L), 2.54);
    // Just past the largest double, but rounding back onto it: no overflow.
    const double largest = std::numeric_limits<double>::max();
    // The excess of 1e-17 is under half a double step, about 5.5e-17 here.
    EXPECT_EQ(RoundToDouble(static_cast<Extended>(largest) * (1 + 1e-17L)), largest);
}

} // namespace
} // namespace velmora
