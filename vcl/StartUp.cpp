// Start-up's threads: the font configuration reader, the icon reader, the
// picture worker and the pager, and the exit hook that stops them before
// Qt's state goes.
#include "StartUp.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPixmap>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <system_error>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

#ifdef SHAFT_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#include "Form.h"

struct TStartUp::Work {
    std::vector<TPictureJob> jobs;            // the window thread's side: whose pictures they are
    std::vector<TRenderingRequest> requests;  // what the worker reads, one for each job
    std::vector<std::optional<TRendering>> made;  // what the worker fills, in order
    std::size_t finished = 0;                 // how many of made the worker has been through
};

// Stops and joins every thread of every start-up alive: the exit hook.
void EndEveryThread();

namespace {

// The start-ups alive now, for the exit hook. exit() ends the process from
// whatever the window thread was doing (Qt calls it when the display goes
// away): the hook is registered again each time a thread starts, so that it
// runs before whatever Qt had made by then is torn down.
std::mutex& LivingLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<TStartUp*>& Living()
{
    static std::vector<TStartUp*> living;
    return living;
}

void HookExit()
{
    LivingLock();  // made before the hook is registered, so gone only after it ran
    Living();
    std::atexit(EndEveryThread);
}

// Runs its work once, after the watched widget's first paint has finished.
class TAfterFirstPaint : public QObject {
public:
    TAfterFirstPaint(QWidget* watched, std::function<void()> work) : QObject(watched), work_(std::move(work))
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && work_) {
            watched->removeEventFilter(this);
            // once the paint has been flushed and what was queued meanwhile is done
            QTimer::singleShot(0, this, std::exchange(work_, {}));
        }
        return false;
    }

private:
    std::function<void()> work_;
};

}  // namespace

void EndEveryThread()
{
    const std::lock_guard<std::mutex> hold(LivingLock());
    for (TStartUp* startUp : Living()) {
        if (startUp->worker_.joinable()) {
            startUp->worker_.request_stop();
            startUp->worker_.join();
        }
        if (startUp->pager_.joinable()) startUp->pager_.join();
        if (startUp->iconReader_.joinable()) startUp->iconReader_.join();
        if (startUp->fonts_.joinable()) startUp->fonts_.join();
    }
}

// Qt reads the system's font configuration (its files and caches) when the
// first font is made; read here first, it costs the window thread nothing.
// Reading it twice at once is safe, only slower: Qt asks for no font before
// FontsRead has joined the reader.
TStartUp::TStartUp(TStartUpThreads threads) : threads_(threads)
{
    {
        const std::lock_guard<std::mutex> hold(LivingLock());
        Living().push_back(this);
    }
#ifdef SHAFT_HAVE_FONTCONFIG
    if (!threads_.fonts) return;
    try {
        fonts_ = std::jthread([] { FcInit(); });
        HookExit();
    } catch (const std::system_error&) {
        // no thread to spare: Qt reads the configuration itself when it needs it
    }
#endif
}

TStartUp::~TStartUp()
{
    FontsRead();
    if (iconReader_.joinable()) iconReader_.join();
    StopAndJoin();
    JoinPager();
    const std::lock_guard<std::mutex> hold(LivingLock());
    std::erase(Living(), this);
}

void TStartUp::FontsRead()
{
    if (fonts_.joinable()) fonts_.join();
}

// Read as PNG outright: no image plugin is asked to recognise them.
void TStartUp::ReadIcon(const QStringList& files)
{
    iconFiles_ = files;
    if (!threads_.icon) return;
    try {
        iconReader_ = std::jthread([this] {
            for (const QString& file : iconFiles_) iconPictures_.emplace_back(file, "PNG");
        });
        HookExit();
    } catch (const std::system_error&) {
        // no thread to spare: Icon reads them
    }
}

const QIcon& TStartUp::Icon()
{
    if (iconReader_.joinable()) {
        iconReader_.join();
    } else if (iconPictures_.empty()) {
        for (const QString& file : iconFiles_) iconPictures_.emplace_back(file, "PNG");
    }
    if (!iconPictures_.empty()) icon_ = MakeIcon(iconPictures_, qGuiApp->devicePixelRatio());
    iconPictures_.clear();
    iconFiles_.clear();
    return icon_;
}

void TStartUp::MakeShownAhead(TForm& mainForm)
{
    Settle();
    StartWorker(mainForm.PictureJobs(true), {&mainForm});
}

void TStartUp::AfterFirstPaint(TForm& mainForm, std::vector<QPointer<TForm>> hidden)
{
    new TAfterFirstPaint(mainForm.Canvas(), [this, hidden = std::move(hidden)] { MakeAhead(hidden); });
}

void TStartUp::MakeAhead(const std::vector<QPointer<TForm>>& forms)
{
    Settle();
    std::vector<TPictureJob> jobs;
    for (const QPointer<TForm>& form : forms) {
        if (form.isNull()) continue;
        for (TPictureJob& job : form->Prepare()) jobs.push_back(std::move(job));
    }
    StartWorker(std::move(jobs), forms);
}

void TStartUp::StartWorker(std::vector<TPictureJob> jobs, const std::vector<QPointer<TForm>>& waitingForms)
{
    if (!threads_.pictures) return;  // each picture is decoded as it is first drawn
    for (const QPointer<TForm>& form : waitingForms) {
        if (form.isNull() || form->isVisible()) continue;
        form->installEventFilter(this);
        waiting_.push_back(form);
    }
    auto work = std::make_shared<Work>();
    work->jobs = std::move(jobs);
    // Largest pictures first: the most memory is held while the fewest
    // pictures are made.
    std::stable_sort(work->jobs.begin(), work->jobs.end(), [](const TPictureJob& a, const TPictureJob& b) {
        return a.picture.EncodedSize() > b.picture.EncodedSize();
    });
    for (const TPictureJob& job : work->jobs) work->requests.push_back(job.Missing());
    work->made.resize(work->requests.size());
    try {
        worker_ = std::jthread([work](const std::stop_token& stop) {
            for (; work->finished < work->requests.size() && !stop.stop_requested(); ++work->finished) {
                const TRenderingRequest& request = work->requests[work->finished];
                if (request.file.isEmpty()) continue;
                try {
                    work->made[work->finished] = MakeRendering(request);
                } catch (const std::exception&) {
                    // left unmade: drawing it meets the same error on the window thread
                }
            }
        });
    } catch (const std::system_error&) {
        return;  // no thread to spare: each picture is decoded as it is first drawn
    }
    work_ = std::move(work);
    HookExit();
}

void TStartUp::StopAndJoin(bool stop)
{
    const std::lock_guard<std::mutex> hold(LivingLock());
    if (worker_.joinable()) {
        if (stop) worker_.request_stop();
        worker_.join();
    }
}

void TStartUp::TakeOver(bool stop)
{
    StopAndJoin(stop);
    for (const QPointer<TForm>& form : waiting_) {
        if (!form.isNull()) form->removeEventFilter(this);
    }
    waiting_.clear();
    if (work_ == nullptr) return;
    const std::shared_ptr<Work> work = std::exchange(work_, nullptr);
    for (std::size_t i = 0; i < work->finished; ++i) {
        if (work->made[i]) work->jobs[i].picture.Adopt(work->requests[i], *work->made[i]);
    }
}

// The window's backing store made now, at the size it is shown at, and its
// pages made on the pager while the window thread maps the window and waits
// for the window system to ask for the first frame. A page's first write
// from the program costs a fault, some 4 us each on a virtual machine: a
// 4 MB store at a ratio of 2 takes about 1 000 of them, 4 to 10 ms, which
// the window thread would otherwise pay inside its first paint. The pager
// only reads the pages (after the kernel made them writable), and is joined
// before anything else touches the store: before the first paint, which the
// window system's expose starts, and before the store can go (hidden, its
// surface destroyed, moved to another screen).
void TStartUp::MakePages(QWidget& window)
{
    JoinPager();
    QBackingStore* store = window.backingStore();
    if (store == nullptr) return;
    store->resize(window.size());
    store->beginPaint(QRegion(window.rect()));
    const auto* image = dynamic_cast<const QImage*>(store->paintDevice());
    store->endPaint();
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    if (image == nullptr || image->constBits() == nullptr) return;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(image->constBits());
    const auto end = start + static_cast<std::uintptr_t>(image->sizeInBytes());
    const auto makePages = [start, end, page] {
        const std::uintptr_t first = start / page * page;
        madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);  // a hint: nothing to do if refused
        // one byte of each page, within the image's own bytes
        unsigned char sum = 0;
        for (std::uintptr_t at = start; at < end; at = (at / page + 1) * page) {
            sum += *reinterpret_cast<const volatile unsigned char*>(at);
        }
        return sum;
    };
    QWindow* native = window.windowHandle();
    if (threads_.pager && native != nullptr) {
        try {
            pager_ = std::jthread(makePages);
            HookExit();
            pagedWindow_ = native;
            native->installEventFilter(this);
            return;
        } catch (const std::system_error&) {
            // no thread to spare: the window thread makes the pages itself
        }
    }
    makePages();
#else
    (void)image;
#endif
}

bool TStartUp::Pages()
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    return true;
#else
    return false;
#endif
}

void TStartUp::JoinPager()
{
    {
        const std::lock_guard<std::mutex> hold(LivingLock());
        if (pager_.joinable()) pager_.join();
    }
    if (!pagedWindow_.isNull()) pagedWindow_->removeEventFilter(this);
    pagedWindow_.clear();
}

bool TStartUp::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        Settle();
        MakePages(*static_cast<QWidget*>(watched));
    }
    if (watched == pagedWindow_) {
        switch (event->type()) {
        case QEvent::Expose:
        case QEvent::Hide:
        case QEvent::PlatformSurface:
        case QEvent::ScreenChangeInternal:
        case QEvent::UpdateRequest:
            JoinPager();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
