#include "png/png_unfilter.h"

#include <cstdlib>
#include <cstring>

namespace velmora::photo::png {

namespace {

void unfilterSub(std::uint8_t *row, std::size_t bytes, std::size_t step)
{
    for (std::size_t i = step; i < bytes; ++i)
        row[i] = std::uint8_t(row[i] + row[i - step]);
}

void unfilterUp(std::uint8_t *row, const std::uint8_t *above, std::size_t bytes)
{
    for (std::size_t i = 0; i < bytes; ++i)
        row[i] = std::uint8_t(row[i] + above[i]);
}

void unfilterAverage(std::uint8_t *row, const std::uint8_t *above, std::size_t bytes, std::size_t step)
{
    for (std::size_t i = 0; i < step && i < bytes; ++i)
        row[i] = std::uint8_t(row[i] + (above[i] >> 1));
    for (std::size_t i = step; i < bytes; ++i)
        row[i] = std::uint8_t(row[i] + ((unsigned(row[i - step]) + above[i]) >> 1));
}

// Pixels of one or two bytes: the pixel to the left held in registers. Read back from the row
// just written, each byte would wait on the store before it; wider pixels have work enough
// between the store and the read, and run faster as they are.
template <std::size_t Step>
void unfilterSubBy(std::uint8_t *row, std::size_t bytes)
{
    std::uint8_t a[Step] = {};
    for (std::size_t i = 0; i + Step <= bytes; i += Step) {
        for (std::size_t k = 0; k < Step; ++k)
            row[i + k] = a[k] = std::uint8_t(row[i + k] + a[k]);
    }
}

template <std::size_t Step>
void unfilterAverageBy(std::uint8_t *row, const std::uint8_t *above, std::size_t bytes)
{
    unsigned a[Step] = {};
    for (std::size_t i = 0; i + Step <= bytes; i += Step) {
        for (std::size_t k = 0; k < Step; ++k)
            row[i + k] = std::uint8_t(a[k] = std::uint8_t(row[i + k] + ((a[k] + above[i + k]) >> 1)));
    }
}

void sub(std::uint8_t *row, std::size_t bytes, std::size_t step)
{
    switch (step) {
    case 1: return unfilterSubBy<1>(row, bytes);
    case 2: return unfilterSubBy<2>(row, bytes);
    default: return unfilterSub(row, bytes, step);
    }
}

void average(std::uint8_t *row, const std::uint8_t *above, std::size_t bytes, std::size_t step)
{
    switch (step) {
    case 1: return unfilterAverageBy<1>(row, above, bytes);
    case 2: return unfilterAverageBy<2>(row, above, bytes);
    default: return unfilterAverage(row, above, bytes, step);
    }
}

// The Paeth predictor: the nearest of a, b and c to a + b - c, ties to a, then b. Written for
// ints and for the lanes of a vector alike, without branches.
template <class T>
T paeth(T a, T b, T c)
{
    const auto distance = [](T v) { return v < 0 ? -v : v; };
    const T pa = distance(b - c), pb = distance(a - c), pc = distance(b - c + a - c);
    const T nearB = pb <= pc ? b : c;
    return ((pa <= pb) & (pa <= pc)) ? a : nearB;
}

// Pixels of one or two bytes, one at a time, so the compiler keeps each byte's a and c in registers.
template <std::size_t Step>
void unfilterPaethBy(std::uint8_t *row, const std::uint8_t *above, std::size_t bytes)
{
    int a[Step] = {}, c[Step] = {};
    for (std::size_t i = 0; i + Step <= bytes; i += Step) {
        for (std::size_t k = 0; k < Step; ++k) {
            const int b = above[i + k];
            a[k] = std::uint8_t(row[i + k] + paeth(a[k], b, c[k]));
            row[i + k] = std::uint8_t(a[k]);
            c[k] = b;
        }
    }
}

// Pixels of 3 to 8 bytes: each pixel's bytes in the lanes of one vector, so that a pixel costs
// one predictor's steps in place of one a byte (each pixel waits on the one before it). Eight
// bytes are read at once while eight are left; the last pixels go byte by byte.
using Lanes = std::int16_t __attribute__((vector_size(16)));
using EightBytes = std::uint8_t __attribute__((vector_size(8)));

inline Lanes widened(const std::uint8_t *bytes)
{
    EightBytes eight;
    std::memcpy(&eight, bytes, 8);
    return __builtin_convertvector(eight, Lanes);
}

template <std::size_t Step>
void unfilterPaethByPixel(std::uint8_t *row, const std::uint8_t *above, std::size_t bytes)
{
    static_assert(Step >= 3 && Step <= 8);
    Lanes a{}, c{};
    std::size_t i = 0;
    for (; i + 8 <= bytes; i += Step) {
        const Lanes b = widened(above + i);
        a = (widened(row + i) + paeth(a, b, c)) & 0xFF;
        const EightBytes out = __builtin_convertvector(a, EightBytes);
        std::memcpy(row + i, &out, Step);
        c = b;
    }
    for (; i + Step <= bytes; i += Step) {
        for (std::size_t k = 0; k < Step; ++k) {
            const int b = above[i + k];
            a[k] = std::int16_t((row[i + k] + paeth(int(a[k]), b, int(c[k]))) & 0xFF);
            row[i + k] = std::uint8_t(a[k]);
            c[k] = std::int16_t(b);
        }
    }
}

void unfilterPaeth(std::uint8_t *row, const std::uint8_t *above, std::size_t bytes, std::size_t step)
{
    switch (step) {
    case 1: return unfilterPaethBy<1>(row, above, bytes);
    case 2: return unfilterPaethBy<2>(row, above, bytes);
    case 3: return unfilterPaethByPixel<3>(row, above, bytes);
    case 4: return unfilterPaethByPixel<4>(row, above, bytes);
    case 6: return unfilterPaethByPixel<6>(row, above, bytes);
    default: return unfilterPaethByPixel<8>(row, above, bytes);
    }
}

} // namespace

bool AllZero(const std::uint8_t *bytes, std::size_t count)
{
    constexpr std::size_t kPiece = 256;
    std::size_t at = 0;
    for (; at + kPiece <= count; at += kPiece) {
        std::uint64_t any = 0; // the compiler ORs whole vectors
        for (std::size_t i = 0; i < kPiece; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes + at + i, 8);
            any |= word;
        }
        if (any != 0)
            return false;
    }
    for (; at < count; ++at) {
        if (bytes[at] != 0)
            return false;
    }
    return true;
}

bool Unfilter(std::uint8_t filter, std::uint8_t *row, const std::uint8_t *above, std::size_t bytes, std::size_t step)
{
    switch (filter) {
    case 0: return true;
    case 1: sub(row, bytes, step); return true;
    case 2: unfilterUp(row, above, bytes); return true;
    case 3: average(row, above, bytes, step); return true;
    case 4: unfilterPaeth(row, above, bytes, step); return true;
    default: return false;
    }
}

} // namespace velmora::photo::png
