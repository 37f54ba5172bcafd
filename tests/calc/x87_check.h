// Checking the soft Extended against the x87: an operation's outcome on both sides, and a
// tally of the comparisons. Only where long double is the x87's 80-bit format.
#pragma once

#include "extended.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>

static_assert(LDBL_MANT_DIG == 64, "needs the x87's long double");

namespace velmora::x87 {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kOperations = 100000; // the sanitizers make each operation slow
#else
constexpr int kOperations = 1000000;
#endif

// The same bits as an x87 long double: significand first, then sign and exponent.
inline long double hard(Extended x)
{
    const std::uint64_t parts[2] = {x.significand(), x.signExponent()};
    long double v = 0;
    std::memcpy(&v, parts, 10);
    return v;
}

// A value's bits, or the failure it raised.
struct Outcome {
    std::uint16_t signExponent = 0;
    std::uint64_t significand = 0;
    const char *failure = "";

    bool operator==(const Outcome &o) const
    {
        return std::tie(signExponent, significand) == std::tie(o.signExponent, o.significand)
            && std::string_view(failure) == o.failure;
    }
};

inline std::ostream &operator<<(std::ostream &out, const Outcome &o)
{
    if (*o.failure)
        return out << o.failure;
    return out << Extended::FromBits(o.signExponent, o.significand);
}

template <typename Operation>
Outcome outcome(Operation operation)
{
    try {
        const Extended x = operation();
        return Outcome{x.signExponent(), x.significand()};
    } catch (const EOverflow &) { return Outcome{0, 0, "EOverflow"};
    } catch (const EDivByZero &) { return Outcome{0, 0, "EDivByZero"};
    } catch (const EInvalidOp &) { return Outcome{0, 0, "EInvalidOp"};
    }
}

// The x87's result with an inf or NaN named as the failure the program raises for it.
inline Outcome hardOutcome(long double v, bool divisionByZero)
{
    if (std::isnan(v))
        return Outcome{0, 0, "EInvalidOp"};
    if (std::isinf(v))
        return Outcome{0, 0, divisionByZero ? "EDivByZero" : "EOverflow"};
    return outcome([v] { return Extended(v); });
}

struct Tally {
    int operations = 0;
    int mismatches = 0;
    int failures = 0;
    int denormals = 0;

    // `what` names the operation, called only for a mismatch.
    template <typename What>
    void check(const Outcome &soft, const Outcome &x87, What what)
    {
        ++operations;
        if (*soft.failure)
            ++failures;
        else if ((soft.signExponent & 0x7FFF) == 0 && soft.significand != 0)
            ++denormals;
        if (!(soft == x87) && ++mismatches <= 10)
            ADD_FAILURE() << what() << ": soft " << soft << ", x87 " << x87;
    }
};

inline auto describe(const char *op, Extended a, Extended b)
{
    return [=] {
        std::ostringstream out;
        out << a << ' ' << op << ' ' << b;
        return out.str();
    };
}

} // namespace velmora::x87
