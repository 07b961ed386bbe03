// A long message's way to the screen, offscreen: an edit box holding a
// megabyte repainted (as it is when the focus leaves it for Calc), beside
// the same box with a short text and Qt's own line edit with the megabyte;
// then the error box, from making it to its first frame painted, for
// messages of a megabyte and more, unbroken or in words, against a short
// message measured the same way.
//   QT_QPA_PLATFORM=offscreen build/dev/bench/error_box_bench
// bench/error_box_click.py times the whole way on an X server: a megabyte
// pasted into a field, Calc clicked, the box painted.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <limits>

#include "vcl/Controls.h"
#include "vcl/ErrorBox.h"

namespace {

// range(0) characters, unbroken digits (range(1) 0) or in words (1).
QString Text(const benchmark::State& state)
{
    const auto length = static_cast<qsizetype>(state.range(0));
    const QString unit = state.range(1) == 0 ? QStringLiteral("9") : QStringLiteral("12 ab ");
    QString text = unit.repeated(length / unit.size() + 1);
    text.truncate(length);
    return text;
}

QString Message(const benchmark::State& state) { return "'" + Text(state) + "' is not a valid integer value."; }

// One repaint of an edit box holding the text, the caret at its end.
template <class Box>
void EditRepaint(benchmark::State& state)
{
    QWidget window;
    auto* box = new Box(&window);
    box->setMaxLength(std::numeric_limits<int>::max());
    box->setGeometry(10, 10, 150, 21);
    box->setText(Text(state));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) state.SkipWithError("not shown");
    box->setFocus();
    box->repaint();
    for (auto _ : state) box->repaint();
    state.SetLabel(state.range(1) == 0 ? "unbroken" : "words");
}

BENCHMARK(EditRepaint<TEdit>)->Args({20, 0})->Args({1 << 20, 0})->Args({1 << 20, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(EditRepaint<QLineEdit>)->Args({1 << 20, 0})->Unit(benchmark::kMillisecond)->Iterations(5);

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
