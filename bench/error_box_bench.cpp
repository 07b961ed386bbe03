// The error box with a long message: the time from making the box to its
// first frame painted (offscreen), for messages of a megabyte and more,
// unbroken or in words, against a short message measured the same way.
//   QT_QPA_PLATFORM=offscreen build/dev/bench/error_box_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>

#include "vcl/ErrorBox.h"

namespace {

QString Message(const benchmark::State& state)
{
    const auto length = static_cast<qsizetype>(state.range(0));
    const QString unit = state.range(1) == 0 ? QStringLiteral("9") : QStringLiteral("12 ab ");
    QString text = unit.repeated(length / unit.size() + 1);
    text.truncate(length);
    return "'" + text + "' is not a valid integer value.";
}

// Made, shown and painted once, as the program opens it.
void ErrorBoxFirstFrame(benchmark::State& state)
{
    const QString message = Message(state);
    for (auto _ : state) {
        TErrorBox box("shaft-weight", message, nullptr);
        box.show();
        if (!QTest::qWaitForWindowExposed(&box)) state.SkipWithError("not shown");
        box.grab();  // its frame painted
        box.hide();
    }
    state.SetLabel(state.range(1) == 0 ? "unbroken" : "words");
}

BENCHMARK(ErrorBoxFirstFrame)
    ->Args({20, 0})
    ->Args({1 << 20, 0})
    ->Args({1 << 20, 1})
    ->Args({3 << 20, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
