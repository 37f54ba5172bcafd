// One whole calculation, texts in and four texts out, as a press of «Расчитать» runs it.
// Run: build/bench/print_size_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only
#include "print_size.h"

#include <benchmark/benchmark.h>

namespace {

const velmora::Separators kPoint{U'.', U','};

struct Inputs {
    const char *dpi;
    const char *width;
    const char *height;
};

// The first window's texts, a long digit string, and figures near the ends of the range.
constexpr Inputs kInputs[] = {
    {"300", "2048", "1536"},
    {"72.4999999999999999999999", "123456789012345678901234567890", "0.000000000000000000001"},
    {"1e-300", "1.7976931348623157e308", "4.9406564584124654e-324"},
};

void ComputePrintSizeReport(benchmark::State &state)
{
    const Inputs &in = kInputs[state.range(0)];
    for (auto _ : state) {
        const velmora::PrintSizeReport report = velmora::ComputePrintSizeReport(in.dpi, in.width, in.height, kPoint);
        benchmark::DoNotOptimize(report);
    }
}
BENCHMARK(ComputePrintSizeReport)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

} // namespace
