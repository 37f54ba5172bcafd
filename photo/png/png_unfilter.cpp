#include "png/png_unfilter.h"

#include <algorithm>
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
// one run of the predictor, not one for each byte (each pixel waits on the one before it). Eight
// bytes are read at once while eight are left; the last pixels go byte by byte.
using Lanes = std::int16_t __attribute__((vector_size(16)));
using EightBytes = std::uint8_t __attribute__((vector_size(8)));

inline Lanes widened(const std::uint8_t *bytes)
{
    EightBytes eight;
    std::memcpy(&eight, bytes, 8);
    return __builtin_convertvector(eight, Lanes);
}

// `K` rows of Paeth pixels abreast, row j a pixel behind row j - 1, for the pixels with eight
// bytes to read; what row j takes from the row above comes out of the step before, in registers.
template <std::size_t Step, std::size_t K>
void paethAbreast(std::uint8_t *const *rows, const std::uint8_t *above, std::size_t pixels)
{
    Lanes a[K] = {}, c[K] = {}, up[K] = {};
    const auto pixel = [&](std::size_t j, std::size_t p, Lanes *fresh) {
        const Lanes b = j == 0 ? widened(above + p * Step) : up[j - 1];
        const Lanes out = (widened(rows[j] + p * Step) + paeth(a[j], b, c[j])) & 0xFF;
        const EightBytes bytes = __builtin_convertvector(out, EightBytes);
        std::memcpy(rows[j] + p * Step, &bytes, Step);
        a[j] = out, c[j] = b, fresh[j] = out;
    };
    // The first and last steps, where some rows have not begun or are done.
    const auto edge = [&](std::size_t t) {
        Lanes fresh[K];
        for (std::size_t j = 0; j < K; ++j) {
            fresh[j] = up[j];
            if (t >= j && t - j < pixels)
                pixel(j, t - j, fresh);
        }
        std::copy(fresh, fresh + K, up);
    };
    std::size_t t = 0;
    for (; t < K - 1; ++t)
        edge(t);
    for (; t < pixels; ++t) {
        Lanes fresh[K];
        for (std::size_t j = 0; j < K; ++j)
            pixel(j, t - j, fresh);
        std::copy(fresh, fresh + K, up);
    }
    for (; t < pixels + K - 1; ++t)
        edge(t);
}

template <std::size_t Step>
void paethRowsBy(std::uint8_t *const *rows, std::size_t count, const std::uint8_t *above, std::size_t pixels)
{
    switch (count) {
    case 1: return paethAbreast<Step, 1>(rows, above, pixels);
    case 2: return paethAbreast<Step, 2>(rows, above, pixels);
    case 3: return paethAbreast<Step, 3>(rows, above, pixels);
    default: return paethAbreast<Step, 4>(rows, above, pixels);
    }
}

// Rows of pixels of 3 to 8 bytes: those with eight bytes to read abreast, then the last pixels
// of each row byte by byte, in order, each row's above whole by then.
void paethRows(std::uint8_t *const *rows, std::size_t count, const std::uint8_t *above, std::size_t bytes, std::size_t step)
{
    const std::size_t pixels = bytes < 8 ? 0 : (bytes - 8) / step + 1;
    switch (step) {
    case 3: paethRowsBy<3>(rows, count, above, pixels); break;
    case 4: paethRowsBy<4>(rows, count, above, pixels); break;
    case 6: paethRowsBy<6>(rows, count, above, pixels); break;
    default: paethRowsBy<8>(rows, count, above, pixels); break;
    }
    for (std::size_t j = 0; j < count; ++j) {
        const std::uint8_t *over = j == 0 ? above : rows[j - 1];
        for (std::size_t i = pixels * step; i < bytes; ++i) {
            const int a = i >= step ? rows[j][i - step] : 0, c = i >= step ? over[i - step] : 0;
            rows[j][i] = std::uint8_t(rows[j][i] + paeth(a, int(over[i]), c));
        }
    }
}

void unfilterPaeth(std::uint8_t *row, const std::uint8_t *above, std::size_t bytes, std::size_t step)
{
    switch (step) {
    case 1: return unfilterPaethBy<1>(row, above, bytes);
    case 2: return unfilterPaethBy<2>(row, above, bytes);
    default: return paethRows(&row, 1, above, bytes, step);
    }
}

} // namespace

void UnfilterPaethRows(std::uint8_t *const *rows, std::size_t count, const std::uint8_t *above, std::size_t bytes,
                       std::size_t step)
{
    for (std::size_t j = 0; j < count; j += step >= 3 ? kPaethRows : 1) {
        const std::uint8_t *over = j == 0 ? above : rows[j - 1];
        if (step >= 3)
            paethRows(rows + j, std::min(count - j, kPaethRows), over, bytes, step);
        else
            unfilterPaeth(rows[j], over, bytes, step);
    }
}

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
