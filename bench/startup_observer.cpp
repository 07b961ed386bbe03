// Times a program's start as the X server sees it:
//   startup-observer [--scale S] [--size W,H] [--click X,Y] [--gap MS]
//                    [--trace] -- COMMAND [ARG...]
// It connects to $DISPLAY (a server of its own, with no window manager, so
// every top-level window is the program's and sits where X says), asks for
// the root window's structure events, takes the lowest real-time priority
// (so it reads each event as it comes, however busy the machine), reads
// CLOCK_MONOTONIC and only then forks and execs COMMAND, at normal priority,
// in a process group of its own. Each top-level window gets a DAMAGE object
// (every rectangle reported) as its creation is reported, before it can
// draw (the whole screen has one too, to show it could not); an event is
// timed when it is read.
//
// The main window is the first top-level window (not override-redirect) to
// map; its first paint is the last damage of its first burst of drawing
// after it maps, a burst ending at the first gap of --gap ms (default 100)
// without damage. About 1 s after that paint the program's peak resident
// memory is read (VmHWM in /proc/PID/status). With --click, the point X,Y of
// the main window (logical pixels, times --scale) is clicked through XTEST
// as a hand clicks, the button held for a tenth of a second, and the next
// top-level window to map is timed from the release: when it maps and its
// first burst of drawing, as above. Then each window shown is asked to
// close (WM_DELETE_WINDOW), the program is ended if it has not closed
// within 5 s, and no process it started is left.
//
// Prints on standard output, "name value" a line, in milliseconds from the
// clock read before the fork (the brochure's from the release):
//   main_mapped_ms, first_damage_ms, first_paint_ms, first_paint_damages,
//   peak_rss_kb, [brochure_mapped_ms, brochure_first_damage_ms,
//   brochure_paint_ms, brochure_paint_damages,] observer_real_time (0 or 1),
//   observer_delay_median_ms and _max_ms (from sending a drawing request of
//   its own to reading the damage it causes, probed every 50 ms in the
//   second after the first paint) and observer_cpu_ms (its processor time).
// With --trace, every event goes to standard error as it is read.
// Exits 1, with a message, when something is not seen in time.
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

double NowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

struct Options {
    double scale = 1;
    int width = 0, height = 0;  // 0: the main window's size is not checked
    bool click = false;
    int clickX = 0, clickY = 0;
    double gapMs = 100;
    bool trace = false;
    char** command = nullptr;
};

bool ParsePair(const char* text, int& first, int& second)
{
    return std::sscanf(text, "%d,%d", &first, &second) == 2;
}

Options ParseOptions(int argc, char** argv)
{
    Options options;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool good = value != nullptr;
        if (option == "--trace") {
            options.trace = true;
            continue;
        }
        if (option == "--scale" && good) {
            options.scale = std::atof(value);
            good = options.scale > 0;
        } else if (option == "--size" && good) {
            good = ParsePair(value, options.width, options.height);
        } else if (option == "--click" && good) {
            options.click = ParsePair(value, options.clickX, options.clickY);
            good = options.click;
        } else if (option == "--gap" && good) {
            options.gapMs = std::atof(value);
            good = options.gapMs > 0;
        } else {
            good = false;
        }
        if (!good) throw std::runtime_error("bad option " + option);
        ++i;
    }
    if (i + 1 >= argc) throw std::runtime_error("no command after --");
    options.command = argv + i + 1;
    return options;
}

// A top-level window of the program, and what the server reported of it.
struct Window {
    bool overrideRedirect = false;
    xcb_rectangle_t area{};  // on the screen
    xcb_get_window_attributes_cookie_t stateWhenWatched{};
    uint16_t watchedAt = 0;  // the sequence number of the request making its damage object
    bool drawnOn = false;    // a damage other than the one reported on watching was read
    bool reportedOnWatching = false;
    double mappedAt = -1;
    std::size_t screenDamagesAtMap = 0;
    bool unmapped = false;
    std::vector<double> damages;  // reading times of its damage events
};

bool Overlap(const xcb_rectangle_t& a, const xcb_rectangle_t& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The first damage at or after `from`; negative when there is none.
double FirstBurstStart(const std::vector<double>& damages, double from)
{
    const auto first = std::lower_bound(damages.begin(), damages.end(), from);
    return first == damages.end() ? -1 : *first;
}

// The last damage of the first burst at or after `from`: damages less than
// `gap` ms apart. Negative when there is none.
double FirstBurstEnd(const std::vector<double>& damages, double from, double gap)
{
    double last = -1;
    for (const double at : damages) {
        if (at < from) continue;
        if (last >= 0 && at - last >= gap) break;
        last = at;
    }
    return last;
}

int DamagesInFirstBurst(const std::vector<double>& damages, double from, double gap)
{
    const double end = FirstBurstEnd(damages, from, gap);
    return static_cast<int>(std::count_if(damages.begin(), damages.end(),
                                          [&](double at) { return at >= from && at <= end; }));
}

pid_t childGroup = 0;

void EndChildGroupAndExit(int)
{
    if (childGroup > 0) {
        kill(-childGroup, SIGKILL);
        waitpid(childGroup, nullptr, 0);
    }
    _exit(1);
}

// Whether a process has ended and waits only to be reaped.
bool Ended(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t end = text.rfind(')');
    return end != std::string::npos && end + 2 < text.size() && text[end + 2] == 'Z';
}

class Observer {
public:
    explicit Observer(const Options& options) : options_(options)
    {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_)) throw std::runtime_error("cannot open the display");
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection_, &xcb_damage_id);
        const xcb_query_extension_reply_t* test = xcb_get_extension_data(connection_, &xcb_test_id);
        if (!damage || !damage->present) throw std::runtime_error("the X server has no DAMAGE extension");
        if (!test || !test->present) throw std::runtime_error("the X server has no XTEST extension");
        damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
        free(xcb_damage_query_version_reply(connection_, xcb_damage_query_version(connection_, 1, 1), nullptr));
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_generic_error_t* error =
            xcb_request_check(connection_, xcb_change_window_attributes_checked(connection_, screen_->root,
                                                                                XCB_CW_EVENT_MASK, &mask));
        if (error) {
            free(error);
            throw std::runtime_error("cannot watch the root window");
        }
        probe_ = xcb_generate_id(connection_);
        xcb_create_pixmap(connection_, screen_->root_depth, probe_, screen_->root, 1, 1);
        probeGc_ = xcb_generate_id(connection_);
        xcb_create_gc(connection_, probeGc_, probe_, 0, nullptr);
        xcb_damage_create(connection_, xcb_generate_id(connection_), probe_, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        screenDamage_ = xcb_generate_id(connection_);
        xcb_damage_create(connection_, screenDamage_, screen_->root, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        wmProtocols_ = Atom("WM_PROTOCOLS");
        wmDeleteWindow_ = Atom("WM_DELETE_WINDOW");
    }

    ~Observer()
    {
        EndChild();
        xcb_disconnect(connection_);
    }
    Observer(const Observer&) = delete;
    Observer& operator=(const Observer&) = delete;

    void Run()
    {
        Start();
        const double startupDeadline = start_ + 60000;

        xcb_window_t main = 0;
        Wait("the main window to map", startupDeadline, [&] {
            main = FirstMappedSince(0, 0);
            return main != 0;
        });
        Window& mainWindow = windows_.at(main);
        WaitForBurst("the main window's first paint", mainWindow, mainWindow.mappedAt, startupDeadline);
        const double paintedAt = FirstBurstEnd(mainWindow.damages, mainWindow.mappedAt, options_.gapMs);
        CheckSize(main);
        Print("main_mapped_ms", mainWindow.mappedAt - start_);
        Print("first_damage_ms", FirstBurstStart(mainWindow.damages, mainWindow.mappedAt) - start_);
        Print("first_paint_ms", paintedAt - start_);
        std::printf("first_paint_damages %d\n",
                    DamagesInFirstBurst(mainWindow.damages, mainWindow.mappedAt, options_.gapMs));

        for (double at = NowMs(); at < paintedAt + 1000; at = NowMs()) {
            Probe();
            Pause(std::min(at + 50, paintedAt + 1000));
        }
        std::printf("peak_rss_kb %ld\n", PeakRssKb());

        if (options_.click) {
            const double releasedAt = Click(main);
            xcb_window_t second = 0;
            Wait("a window to map after the click", releasedAt + 10000, [&] {
                second = FirstMappedSince(releasedAt, main);
                return second != 0;
            });
            Window& brochure = windows_.at(second);
            WaitForBurst("the window's first paint after the click", brochure, brochure.mappedAt,
                         releasedAt + 10000);
            Print("brochure_mapped_ms", brochure.mappedAt - releasedAt);
            Print("brochure_first_damage_ms", FirstBurstStart(brochure.damages, brochure.mappedAt) - releasedAt);
            Print("brochure_paint_ms",
                  FirstBurstEnd(brochure.damages, brochure.mappedAt, options_.gapMs) - releasedAt);
            std::printf("brochure_paint_damages %d\n",
                        DamagesInFirstBurst(brochure.damages, brochure.mappedAt, options_.gapMs));
        }
        CheckWatchedInTime();
        if (probeDelays_.empty()) throw std::runtime_error("no probe of the observer's delay came back");
        std::sort(probeDelays_.begin(), probeDelays_.end());
        std::printf("observer_real_time %d\n", realTime_ ? 1 : 0);
        Print("observer_delay_median_ms", probeDelays_[probeDelays_.size() / 2]);
        Print("observer_delay_max_ms", probeDelays_.back());
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        Print("observer_cpu_ms", static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-3);
        std::fflush(stdout);
        Close();
    }

private:
    xcb_atom_t Atom(const char* name)
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
            xcb_intern_atom_reply(connection_,
                                  xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name),
                                  nullptr),
            &free);
        if (!reply) throw std::runtime_error(std::string("cannot intern ") + name);
        return reply->atom;
    }

    void Print(const char* name, double ms) { std::printf("%s %.3f\n", name, ms); }

    // The observer runs at the lowest real-time priority, so that it reads
    // each event as it comes whatever else keeps the processors busy; it
    // takes a few milliseconds of processor time a start. The program is
    // started at normal priority (the priority is not inherited).
    void RaisePriority()
    {
        sched_param priority{};
        priority.sched_priority = sched_get_priority_min(SCHED_FIFO);
        realTime_ = sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &priority) == 0;
        if (!realTime_)
            std::fprintf(stderr, "startup-observer: no real-time priority (%s): on a busy machine events may be "
                                 "read late\n", std::strerror(errno));
    }

    // The clock is read, then the program forked and started in a process
    // group of its own, which ends with this process whatever way it ends.
    void Start()
    {
        xcb_flush(connection_);
        RaisePriority();
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        start_ = NowMs();
        child_ = fork();
        if (child_ < 0) throw std::runtime_error("cannot fork");
        if (child_ == 0) {
            setpgid(0, 0);
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            execvp(options_.command[0], options_.command);
            std::fprintf(stderr, "startup-observer: cannot start %s: %s\n", options_.command[0], std::strerror(errno));
            _exit(127);
        }
        setpgid(child_, child_);  // also here, so the group exists before either goes on
        childGroup = child_;
        pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, child_, 0));
        if (options_.trace) std::fprintf(stderr, "started at %.3f ms of CLOCK_MONOTONIC\n", start_);
        if (pidfd_ < 0) throw std::runtime_error("cannot watch the program's process");
    }

    // Reads and handles the events until `done` says so; fails at `deadline`
    // or when the program ends. `wakeAt`, if given, is when `done` may turn
    // true without an event.
    void Wait(const char* what, double deadline, const std::function<bool()>& done,
              const std::function<double()>& wakeAt = {})
    {
        while (!done()) {
            const double now = NowMs();
            if (now >= deadline) throw std::runtime_error(std::string("timed out waiting for ") + what);
            if (childEnded_) throw std::runtime_error(std::string("the program ended while waiting for ") + what);
            double until = deadline;
            if (wakeAt) until = std::min(until, wakeAt());
            WaitForEvents(until - now);
        }
    }

    void WaitForBurst(const char* what, const Window& window, double from, double deadline)
    {
        const auto lastDamage = [&] { return window.damages.empty() ? -1.0 : window.damages.back(); };
        Wait(
            what, deadline,
            [&] { return lastDamage() >= from && NowMs() - lastDamage() >= options_.gapMs; },
            [&] { return lastDamage() >= from ? lastDamage() + options_.gapMs : deadline; });
    }

    // The observer's own delay: a pixel of a pixmap of its own is filled, and
    // the time from sending that to reading the damage it causes is noted.
    // That covers the server's handling and the event's way back here, what
    // every damage timed here goes through.
    void Probe()
    {
        static const xcb_rectangle_t pixel{0, 0, 1, 1};
        probeSentAt_ = NowMs();
        xcb_poly_fill_rectangle(connection_, probe_, probeGc_, 1, &pixel);
        xcb_flush(connection_);
    }

    // Handles events until `until` (a time on the same clock).
    void Pause(double until)
    {
        Wait("a pause", until + 1000, [&] { return NowMs() >= until; }, [&] { return until; });
    }

    void WaitForEvents(double timeoutMs)
    {
        Drain();
        pollfd fds[2] = {{xcb_get_file_descriptor(connection_), POLLIN, 0}, {pidfd_, POLLIN, 0}};
        const int timeout = static_cast<int>(std::ceil(std::max(0.0, timeoutMs)));
        if (poll(fds, childEnded_ ? 1 : 2, timeout) < 0 && errno != EINTR)
            throw std::runtime_error("poll failed");
        if (!childEnded_ && (fds[1].revents & POLLIN)) {
            int status = 0;
            if (waitpid(child_, &status, WNOHANG) == child_) {
                childEnded_ = true;
                childStatus_ = status;
            }
        }
        Drain();
    }

    void Drain()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            Handle(event, NowMs());
            free(event);
        }
        if (xcb_connection_has_error(connection_)) throw std::runtime_error("lost the display");
    }

    void Handle(const xcb_generic_event_t* event, double at)
    {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            const auto* created = reinterpret_cast<const xcb_create_notify_event_t*>(event);
            if (created->parent == screen_->root)
                Watch(created->window, created->override_redirect,
                      {created->x, created->y, static_cast<uint16_t>(created->width + 2 * created->border_width),
                       static_cast<uint16_t>(created->height + 2 * created->border_width)});
            Trace(at, "create", created->window);
        } else if (type == XCB_MAP_NOTIFY) {
            const auto* mapped = reinterpret_cast<const xcb_map_notify_event_t*>(event);
            const auto window = windows_.find(mapped->window);
            if (window != windows_.end() && window->second.mappedAt < 0) {
                window->second.mappedAt = at;
                window->second.screenDamagesAtMap = screenDamages_.size();
            }
            Trace(at, "map", mapped->window);
        } else if (type == XCB_CONFIGURE_NOTIFY) {
            const auto* configured = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
            const auto window = windows_.find(configured->window);
            if (window != windows_.end()) {
                window->second.area = {configured->x, configured->y,
                                       static_cast<uint16_t>(configured->width + 2 * configured->border_width),
                                       static_cast<uint16_t>(configured->height + 2 * configured->border_width)};
            }
            Trace(at, "configure", configured->window);
        } else if (type == XCB_UNMAP_NOTIFY) {
            const auto* unmapped = reinterpret_cast<const xcb_unmap_notify_event_t*>(event);
            const auto window = windows_.find(unmapped->window);
            if (window != windows_.end()) window->second.unmapped = true;
            Trace(at, "unmap", unmapped->window);
        } else if (type == XCB_DESTROY_NOTIFY) {
            const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
            Trace(at, "destroy", destroyed->window);
        } else if (type == damageEvent_) {
            const auto* damage = reinterpret_cast<const xcb_damage_notify_event_t*>(event);
            const auto window = windows_.find(damage->drawable);
            if (damage->damage == screenDamage_) {
                screenDamages_.push_back(damage->area);
            } else if (window != windows_.end()) {
                Damaged(window->second, damage->sequence, at);
            }
            if (damage->drawable == probe_ && probeSentAt_ >= 0) {
                probeDelays_.push_back(at - probeSentAt_);
                probeSentAt_ = -1;
            }
            if (options_.trace) {
                std::fprintf(stderr, "%10.3f damage 0x%x %dx%d+%d+%d\n", at - start_, damage->drawable,
                             damage->area.width, damage->area.height, damage->area.x, damage->area.y);
            }
        } else if (type == 0) {
            const auto* error = reinterpret_cast<const xcb_generic_error_t*>(event);
            if (options_.trace)
                std::fprintf(stderr, "%10.3f error %d on request %d.%d\n", at - start_, error->error_code,
                             error->major_code, error->minor_code);
        } else {
            Trace(at, "event", type);
        }
    }

    void Trace(double at, const char* what, uint32_t id)
    {
        if (options_.trace) std::fprintf(stderr, "%10.3f %s 0x%x\n", at - start_, what, id);
    }

    // Damage is reported from now on. A window the program has mapped by
    // then (it may map it in the same breath as it makes it) is reported
    // damaged whole at once, as the server handles this request; that
    // report is told apart by its sequence number, that of the request, and
    // is no drawing. Whatever was drawn on the window before it shows in
    // the whole screen's damage (CheckWatchedInTime).
    void Watch(xcb_window_t id, bool overrideRedirect, xcb_rectangle_t area)
    {
        Window& window = windows_[id];
        window.overrideRedirect = overrideRedirect;
        window.area = area;
        window.watchedAt = static_cast<uint16_t>(
            xcb_damage_create(connection_, xcb_generate_id(connection_), id, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES)
                .sequence);
        window.stateWhenWatched = xcb_get_window_attributes(connection_, id);
        xcb_flush(connection_);
    }

    void Damaged(Window& window, uint16_t sequence, double at)
    {
        if (!window.drawnOn && sequence == window.watchedAt) {
            window.reportedOnWatching = true;
            for (std::size_t i = window.screenDamagesAtMap; i < screenDamages_.size(); ++i) {
                if (Overlap(screenDamages_[i], window.area))
                    throw std::runtime_error("a window was drawn on before its damage was watched");
            }
            return;
        }
        window.drawnOn = true;
        window.damages.push_back(at);
    }

    void CheckWatchedInTime()
    {
        for (auto& [id, window] : windows_) {
            std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> state(
                xcb_get_window_attributes_reply(connection_, window.stateWhenWatched, nullptr), &free);
            if (state && state->map_state != XCB_MAP_STATE_UNMAPPED && !window.reportedOnWatching && window.drawnOn)
                throw std::runtime_error("a window mapped before its damage was watched was not reported so");
            if (options_.trace && window.reportedOnWatching)
                std::fprintf(stderr, "window 0x%x had mapped when its damage was watched; nothing drawn before\n", id);
        }
    }

    // The first top-level window, other than `besides`, mapped at or after `since`.
    xcb_window_t FirstMappedSince(double since, xcb_window_t besides)
    {
        xcb_window_t first = 0;
        double firstAt = 0;
        for (const auto& [id, window] : windows_) {
            if (id == besides || window.overrideRedirect || window.mappedAt < since) continue;
            if (first == 0 || window.mappedAt < firstAt) {
                first = id;
                firstAt = window.mappedAt;
            }
        }
        return first;
    }

    void CheckSize(xcb_window_t main)
    {
        if (options_.width == 0) return;
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> geometry(
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, main), nullptr), &free);
        const int width = static_cast<int>(std::lround(options_.width * options_.scale));
        const int height = static_cast<int>(std::lround(options_.height * options_.scale));
        if (!geometry || geometry->width != width || geometry->height != height) {
            throw std::runtime_error("the main window is " +
                                     (geometry ? std::to_string(geometry->width) + "x" +
                                                     std::to_string(geometry->height)
                                               : std::string("gone")) +
                                     ", not " + std::to_string(width) + "x" + std::to_string(height));
        }
    }

    long PeakRssKb()
    {
        std::ifstream status("/proc/" + std::to_string(child_) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
        throw std::runtime_error("no VmHWM for the program");
    }

    // Moves the pointer onto the point, presses the first button, holds it a
    // tenth of a second and releases it; returns the time of the release.
    double Click(xcb_window_t main)
    {
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&free)> origin(
            xcb_translate_coordinates_reply(
                connection_, xcb_translate_coordinates(connection_, main, screen_->root, 0, 0), nullptr),
            &free);
        if (!origin) throw std::runtime_error("the main window is gone");
        const auto x = static_cast<int16_t>(origin->dst_x + std::lround(options_.clickX * options_.scale));
        const auto y = static_cast<int16_t>(origin->dst_y + std::lround(options_.clickY * options_.scale));
        xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen_->root, x, y, 0);
        xcb_flush(connection_);
        Pause(NowMs() + 300);
        xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, screen_->root, 0, 0, 0);
        xcb_flush(connection_);
        Pause(NowMs() + 100);
        const double releasedAt = NowMs();
        xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, screen_->root, 0, 0, 0);
        xcb_flush(connection_);
        return releasedAt;
    }

    // Asks each window shown to close, as a window manager would, the last
    // shown first (a modal window blocks the others' closing), and waits 5 s
    // in all for the program to end.
    void Close()
    {
        std::vector<std::pair<double, xcb_window_t>> shown;
        for (const auto& [id, window] : windows_)
            if (window.mappedAt >= 0 && !window.overrideRedirect) shown.emplace_back(window.mappedAt, id);
        std::sort(shown.rbegin(), shown.rend());
        const double deadline = NowMs() + 5000;
        for (const auto& [mappedAt, id] : shown) {
            xcb_client_message_event_t message{};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = id;
            message.type = wmProtocols_;
            message.data.data32[0] = wmDeleteWindow_;
            message.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(connection_, 0, id, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
            xcb_flush(connection_);
            const Window& window = windows_.at(id);
            while (!childEnded_ && !window.unmapped && NowMs() < deadline) WaitForEvents(deadline - NowMs());
        }
        while (!childEnded_ && NowMs() < deadline) WaitForEvents(deadline - NowMs());
        if (!childEnded_)
            std::fprintf(stderr, "startup-observer: the program did not close in 5 s; ending it\n");
        else if (!WIFEXITED(childStatus_) || WEXITSTATUS(childStatus_) != 0)
            std::fprintf(stderr, "startup-observer: the program ended with status 0x%x\n", childStatus_);
    }

    // Ends whatever is left of the program's process group, and every
    // process it left behind elsewhere (this process reaps orphans as a
    // subreaper, so they are its children).
    void EndChild()
    {
        if (child_ <= 0) return;
        if (childEnded_ && kill(-child_, 0) == 0)
            std::fprintf(stderr, "startup-observer: the program left a process running; ending it\n");
        kill(-child_, SIGKILL);
        if (!childEnded_) waitpid(child_, nullptr, 0);
        const std::string children = "/proc/self/task/" + std::to_string(getpid()) + "/children";
        for (;;) {
            std::ifstream list(children);
            pid_t pid = 0;
            if (!(list >> pid)) break;
            if (!Ended(pid)) {
                std::fprintf(stderr, "startup-observer: process %d was left running; ending it\n", pid);
                kill(pid, SIGKILL);
            }
            waitpid(pid, nullptr, 0);
        }
        close(pidfd_);
        child_ = 0;
        childGroup = 0;
    }

    Options options_;
    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    uint8_t damageEvent_ = 0;
    xcb_atom_t wmProtocols_ = 0, wmDeleteWindow_ = 0;
    std::map<xcb_window_t, Window> windows_;
    double start_ = 0;
    pid_t child_ = 0;
    int pidfd_ = -1;
    bool childEnded_ = false;
    bool realTime_ = false;
    int childStatus_ = 0;
    xcb_damage_damage_t screenDamage_ = 0;
    std::vector<xcb_rectangle_t> screenDamages_;  // every damage on the screen, in the order read
    xcb_pixmap_t probe_ = 0;
    xcb_gcontext_t probeGc_ = 0;
    double probeSentAt_ = -1;
    std::vector<double> probeDelays_;
};

}  // namespace

int main(int argc, char** argv)
{
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) std::signal(number, EndChildGroupAndExit);
    try {
        const Options options = ParseOptions(argc, argv);
        Observer observer(options);
        observer.Run();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "startup-observer: %s\n", error.what());
        return 1;
    }
}
