// Start-up cost of the program's main window beside a bare Qt window of the
// same client size, in one binary so both use the same Qt and platform:
//   startup-probe program|bare
// Prints the wall time from process start to the end of the window's first
// paint,
// and the process's peak resident memory at that moment.
#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

#include "ui/Unit1.h"
#include "ui/Unit3.h"
#include "vcl/Application.h"

namespace {

// Milliseconds since this process started, from its start time in /proc.
double MillisecondsSinceStart()
{
    std::ifstream stat("/proc/self/stat");
    std::string field;
    for (int i = 0; i < 22 && stat >> field; ++i) {
    }
    const double startSeconds = std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK));
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return (static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 - startSeconds) * 1000.0;
}

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !done_) {
            done_ = true;
            // measured once the whole window's paint has finished
            QMetaObject::invokeMethod(
                qApp,
                [] {
                    rusage usage{};
                    getrusage(RUSAGE_SELF, &usage);
                    std::printf("first_paint_ms %.1f\nmax_rss_kb %ld\n", MillisecondsSinceStart(), usage.ru_maxrss);
                    QCoreApplication::quit();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool done_ = false;
};

}  // namespace

int main(int argc, char** argv)
{
    const bool bare = argc > 1 && std::strcmp(argv[1], "bare") == 0;
    FirstPaint probe;
    if (bare) {
        QApplication application(argc, argv);
        QWidget window;
        window.setFixedSize(342, 415);
        window.setWindowTitle("Shaft Weight");
        window.installEventFilter(&probe);
        window.show();
        return application.exec();
    }
    TApplication application(argc, argv);
    TForm1* form1 = application.CreateForm<TForm1>();
    form1->Brochure = application.CreateForm<TForm3>();
    form1->Canvas()->installEventFilter(&probe);
    return application.Run();
}
