// Start-up cost of the program beside a bare Qt window, in one binary so both
// use the same Qt and platform:
//   startup-probe program|bare|program-without-THREAD
// "program" starts exactly as the program does (both windows created, then
// the event loop); "program-without-fonts", "-icon", "-pictures" or "-pager" starts
// it with that start-up thread's work left to the window thread, to measure
// what the thread gains; "bare" shows a plain QWidget of the main window's
// client size with one label. Both print, on standard output:
//   first_paint_ms  process start to the end of the window's first paint
//   rss_kb          peak resident memory, sampled about 1 s after that paint
// and "program" then clicks "KOLDAN" and prints
//   click_ms        the click's release (the button acts on it) to the end
//                   of the brochure's first paint
// before it closes the brochure and ends.
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "ui/Program.h"

namespace {

double Now()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return (static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9) * 1000.0;
}

// Milliseconds since this process started, from its start time in /proc.
double MillisecondsSinceStart()
{
    std::ifstream stat("/proc/self/stat");
    std::string field;
    for (int i = 0; i < 22 && stat >> field; ++i) {
    }
    return Now() - std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK)) * 1000.0;
}

long PeakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Calls done once, after the watched widget's first paint has finished: a
// posted event, run when the frame has been painted and flushed and the loop
// takes its next event. It is posted at high priority, ahead of work the
// program itself queued during that frame (it readies its hidden windows
// then), so that work is not counted as the paint's.
class AfterFirstPaint : public QObject {
public:
    explicit AfterFirstPaint(std::function<void()> done) : done_(std::move(done)) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && done_ && !posted_) {
            posted_ = true;
            QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority);
        }
        return false;
    }
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User) return QObject::event(event);
        if (done_) std::exchange(done_, {})();
        return true;
    }

private:
    std::function<void()> done_;
    bool posted_ = false;
};

void PrintStartUp()
{
    std::printf("first_paint_ms %.1f\n", MillisecondsSinceStart());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    const bool bare = argc > 1 && std::strcmp(argv[1], "bare") == 0;
    if (bare) {
        QApplication application(argc, argv);
        QWidget window;
        window.setFixedSize(342, 415);
        window.setWindowTitle("Shaft Weight");
        QLabel label("******", &window);
        label.move(261, 237);
        AfterFirstPaint probe([] {
            PrintStartUp();
            QTimer::singleShot(1000, [] {
                std::printf("rss_kb %ld\n", PeakRssKb());
                QCoreApplication::quit();
            });
        });
        window.installEventFilter(&probe);
        window.show();
        return application.exec();
    }

    const std::string kind = argc > 1 ? argv[1] : "program";
    TStartUpThreads threads;
    threads.fonts = kind != "program-without-fonts";
    threads.icon = kind != "program-without-icon";
    threads.pictures = kind != "program-without-pictures";
    threads.pager = kind != "program-without-pager";
    TApplication application(argc, argv, threads);
    TProgram program(application);
    TForm1* form1 = program.Form1.get();
    TForm3* form3 = program.Form3.get();

    double clickedAt = 0;
    AfterFirstPaint brochurePainted([&] {
        std::printf("click_ms %.1f\n", Now() - clickedAt);
        form3->close();
    });
    form3->Canvas()->installEventFilter(&brochurePainted);
    AfterFirstPaint mainPainted([&] {
        PrintStartUp();
        QTimer::singleShot(1000, [&] {
            std::printf("rss_kb %ld\n", PeakRssKb());
            // A click as a hand makes it: the button is held down for a tenth
            // of a second, and it acts, and the time starts, on the release.
            QTest::mousePress(form1->BitBtn2, Qt::LeftButton);
            QTimer::singleShot(100, [&] {
                clickedAt = Now();
                QTest::mouseRelease(form1->BitBtn2, Qt::LeftButton);  // returns when the brochure is closed
                QCoreApplication::quit();
            });
        });
    });
    form1->Canvas()->installEventFilter(&mainPainted);
    return application.Run();
}
