// Start-up: the application object, the program's windows (the main
// window, the hidden brochure), then the event loop until the main window
// closes. The windows carry the application id, the name of the installed
// desktop entry and icon. Running out of memory ends the program with a
// message, wherever it happens, and so does a thread Qt cannot start; a
// start without the room its windows need ends so before Qt begins.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QDir>
#include <QFileInfo>

#include "ui/Program.h"

namespace {

// The address space the program needs beyond what it has mapped at start to
// open both windows and draw them, at a scale of 1 and of 2, with room to
// spare: under a limit (ulimit -v) they took 42 and 50 MB on Debian 12.
constexpr std::size_t kRoomToStart = std::size_t{64} << 20;

// Without a session bus, libdbus starts one for the program (X11's
// "autolaunch") when Qt's accessibility first asks for it: a bus daemon left
// running after the program, and a start-up that waits for good if the
// display goes away meanwhile. With no bus there is no screen reader to
// talk to, so the program then asks for none: an address that cannot be
// reached ends the asking at once.
void AskForNoBusWhereThereIsNone()
{
#ifdef Q_OS_LINUX
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath("bus"))) return;  // the desktop's own bus
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null/no-session-bus");
#endif
}

// Qt ends a program it finds no display for with an abort and a page about
// platform plugins; the program says what is missing instead. A platform
// named by hand (QT_QPA_PLATFORM, -platform) is left to Qt.
bool HasDisplay(int argc, char** argv)
{
#ifdef Q_OS_LINUX
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        return true;
    }
    return std::any_of(argv + 1, argv + argc, [](const char* arg) {
        return std::strcmp(arg, "-platform") == 0 || std::strcmp(arg, "--platform") == 0;
    });
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return true;
#endif
}

}  // namespace

int main(int argc, char** argv)
{
#ifdef __GLIBC__
    // The program's work is on one thread; the threads Qt starts for itself
    // allocate little. One heap for all of them: glibc would reserve 64 MB of
    // address space for each thread's own, which under a limit leaves the
    // window thread short at random.
    mallopt(M_ARENA_MAX, 1);
#endif
    std::set_new_handler(TApplication::OutOfMemory);
    TApplication::EndOnQtFailures();
    if (!HasDisplay(argc, argv)) {
        std::fputs("shaft-weight: no display to open the windows on: start it in an X11 or Wayland session "
                   "(neither DISPLAY nor WAYLAND_DISPLAY is set)\n",
                   stderr);
        return 1;
    }
    TApplication::EnsureRoomToStart(kRoomToStart);
    AskForNoBusWhereThereIsNone();
    try {
        TApplication application(argc, argv);
        TProgram program(application);
        return application.Run();
    } catch (const std::bad_alloc&) {
        TApplication::OutOfMemory();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "shaft-weight: %s\n", error.what());
        return 1;
    }
}
