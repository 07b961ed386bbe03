// One press of "Calc.": parse five texts, compute, format; beside the C
// library's one-decimal formatting of the same value, as a yardstick.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "calc/ShaftWeight.h"

namespace {

// Times the whole calculation and then the formatting alone, so that the difference shows what
// parsing and computing cost. The fields are text, in the order density, outside diameter, inner
// value, length, quantity.
const TWeightInputs kInputs{"7850", "168.3", "154.1", "6000", "12"};

void BM_Calc(benchmark::State& state)
{
    for (auto _ : state) {
        std::string text = FormatWeight(CalcShaftWeight(TSectionMode::smInsideDia, kInputs));
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_Calc);

void BM_FormatWeight(benchmark::State& state)
{
    // Computed once, outside the loop, so that only the formatting is timed.
    const long double w = CalcShaftWeight(TSectionMode::smInsideDia, kInputs);
    for (auto _ : state) {
        std::string text = FormatWeight(w);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_FormatWeight);

void BM_SnprintfOneDecimal(benchmark::State& state)
{
    const long double w = CalcShaftWeight(TSectionMode::smInsideDia, kInputs);
    char buffer[64];
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%.1Lf", w));
        // Nothing reads the buffer; this makes the compiler treat its contents as needed.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SnprintfOneDecimal);

void BM_FormatWeightExponentForm(benchmark::State& state)
{
    // In plain notation this value would take 41 digits before the point.
    const long double w = 1.234e40L;
    for (auto _ : state) {
        std::string text = FormatWeight(w);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_FormatWeightExponentForm);

}  // namespace
