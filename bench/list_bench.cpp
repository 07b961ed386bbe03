// A parts list of one million rows weighed from its text to the weighed
// text; beside it, as the yardstick, the same million rows' Calc alone
// (parse five texts, compute, format) on fields already split out.
// items_per_second is rows per second; "s per million rows" is the figure the
// list is held to (one second or less on one core).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "calc/PartsList.h"
#include "calc/ShaftWeight.h"
#include "tests/ListText.h"

namespace {

constexpr std::size_t kRows = 1'000'000;
constexpr std::size_t kDistinct = 1000;  // rows of the yardstick, used over and over

// Row i of a plausible list: tubes and bars of steel and aluminium, diameters
// with one decimal, lengths in whole millimetres, a part name and a note.
TWeightInputs Row(std::size_t i)
{
    const std::size_t outside = 200 + (i * 37) % 4000;  // tenths of a millimetre
    const std::size_t inside = i % 5 == 0 ? 0 : outside - 20 - (i * 13) % (outside - 40);
    const auto tenths = [](std::size_t v) { return std::to_string(v / 10) + "." + std::to_string(v % 10); };
    return {i % 7 == 0 ? "2700" : "7850", tenths(outside), tenths(inside), std::to_string(500 + (i * 101) % 6000),
            std::to_string(1 + i % 24)};
}

const std::string& MillionRowList()
{
    static const std::string list = [] {
        std::string text = "part,density,outside,inside,length,quantity,note\n";
        for (std::size_t i = 0; i < kRows; ++i) {
            const TWeightInputs row = Row(i);
            text += "P-" + std::to_string(100000 + i) + "," + row.density + "," + row.outsideDiameter + "," +
                    row.innerValue + "," + row.length + "," + row.quantity + (i % 10 == 0 ? ",\"cut, deburr\"\n" : ",\n");
        }
        return text;
    }();
    return list;
}

// Takes the weighed list as standard output would, block by block.
class TSink : public IListOutput {
public:
    void Write(std::string_view text) override
    {
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    void BadRow(std::size_t, std::string_view) override { ++bad; }

    std::size_t bytes = 0;
    std::size_t bad = 0;
};

void BM_WeighMillionRowList(benchmark::State& state)
{
    const std::string& list = MillionRowList();
    for (auto _ : state) {
        TListText input(list);
        TSink sink;
        const TListTotal total = WeighList(input, sink, U'.');
        benchmark::DoNotOptimize(total.weight);
        if (total.leftOut != 0 || total.rows != kRows) state.SkipWithError("rows left out");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRows));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * list.size()));
    state.counters["s per million rows"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * 1e6 / kRows,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WeighMillionRowList)->Unit(benchmark::kMillisecond);

void BM_CalcMillionRows(benchmark::State& state)
{
    std::vector<TWeightInputs> rows;
    for (std::size_t i = 0; i < kDistinct; ++i) rows.push_back(Row(i));
    for (auto _ : state) {
        for (std::size_t i = 0; i < kRows; ++i) {
            std::string text = FormatWeight(CalcShaftWeight(TSectionMode::smInsideDia, rows[i % kDistinct]));
            benchmark::DoNotOptimize(text);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRows));
    state.counters["s per million rows"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * 1e6 / kRows,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CalcMillionRows)->Unit(benchmark::kMillisecond);

}  // namespace
