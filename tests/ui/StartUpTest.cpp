// Start-up's worker: pictures made ahead look exactly as pictures the
// window decodes itself, are taken over at the window's first showing and
// never decoded twice; every way out while it works ends cleanly; a worker
// that cannot start leaves the window thread to decode. And the stretched
// copies a worker makes row by row are the whole picture stretched.
#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <QDir>
#include <QPainter>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <string>

#include "WindowTest.h"
#include "ui/Unit3.h"
#include "vcl/Graphics.h"
#include "vcl/StartUp.h"

namespace {

const QRect kPictures(0, 0, 440, 330);  // the brochure's thumbnails and enlarged picture

// How often each picture of the window was decoded, by any thread.
std::vector<int> Decodes(const TForm& form)
{
    std::vector<int> decodes;
    for (const TImage* image : form.findChildren<TImage*>()) decodes.push_back(image->Picture().Decodes());
    return decodes;
}

QImage ShownPictures(TForm& form)
{
    form.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    return form.grab(kPictures).toImage();
}

TEST(StartUpTest, MadeAheadWhileTheWindowShowsLooksAsDecodedByTheWindowAndDecodesEachPictureOnce)
{
    auto reference = MakeForm<TForm3>();
    const QImage expected = ShownPictures(*reference);
    reference->hide();

    auto form = MakeForm<TForm3>();
    TStartUp startUp;
    startUp.MakeAhead({form.get()});
    EXPECT_TRUE(startUp.Working());
    EXPECT_EQ(ShownPictures(*form), expected);  // shown at once: the worker is stopped mid-way
    EXPECT_FALSE(startUp.Working());
    for (const TImage* image : form->findChildren<TImage*>()) {
        EXPECT_EQ(image->Picture().Decodes(), image->isVisible() ? 1 : 0) << image->objectName().toStdString();
    }
}

TEST(StartUpTest, MadeAheadTheFirstShowingDecodesNothing)
{
    auto form = MakeForm<TForm3>();
    TStartUp startUp;
    startUp.MakeAhead({form.get()});
    startUp.Finish();
    const std::vector<int> ahead = Decodes(*form);
    EXPECT_GT(std::count(ahead.begin(), ahead.end(), 1), 10);
    ShownPictures(*form);
    EXPECT_EQ(Decodes(*form), ahead);
}

TEST(StartUpTest, WindowGoingWhileTheWorkerDecodesLeavesNothingDangling)
{
    auto form = MakeForm<TForm3>();
    TStartUp startUp;
    startUp.MakeAhead({form.get()});
    form.reset();
    EXPECT_TRUE(startUp.Working());
    startUp.Settle();
    EXPECT_FALSE(startUp.Working());
}

// A window about to show has its backing store's pages read in on the
// pager (on Linux); whatever comes first of the first frame, hiding and
// going joins it, and the window looks the same as when the window thread
// made the pages.
TEST(StartUpTest, PagerIsJoinedByTheFirstFrameOrTheWindowGoingFirst)
{
    auto reference = MakeForm<TForm3>();
    TStartUpThreads noPager;
    noPager.pager = false;
    TStartUp windowThreadOnly(noPager);
    windowThreadOnly.MakeAhead({reference.get()});
    reference->show();
    EXPECT_FALSE(windowThreadOnly.Paging());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(reference.get()));
    const QImage expected = reference->grab().toImage();
    reference->hide();

    for (const char* end : {"first frame", "hidden", "gone"}) {
        SCOPED_TRACE(end);
        auto form = MakeForm<TForm3>();
        TStartUp startUp;
        startUp.MakeAhead({form.get()});
        form->show();
        EXPECT_EQ(startUp.Paging(), TStartUp::Pages());
        if (std::string(end) == "first frame") {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
            EXPECT_FALSE(startUp.Paging());
            EXPECT_EQ(form->grab().toImage(), expected);
        } else if (std::string(end) == "hidden") {
            form->hide();
            EXPECT_FALSE(startUp.Paging());
        } else {
            form.reset();
            EXPECT_FALSE(startUp.Paging());
        }
    }
}

// The death tests limit the child's address space and end it by exit(),
// which POSIX systems let us do; they are not built for Windows.
#ifndef _WIN32
// A death test's child ends by exit(), which leaves the windows it made
// alive: LeakSanitizer, where it runs, is told to let that child's end be.
bool gEndingChild = false;

}  // namespace

extern "C" int __lsan_is_turned_off() { return gEndingChild ? 1 : 0; }

namespace {

// exit() (Qt's answer to a lost display) stops the worker before anything
// registered earlier is torn down: a handler registered before the worker
// started runs after the worker has ended.
TStartUp* gExiting = nullptr;

void CheckWorkerEnded()
{
    if (gExiting != nullptr && gExiting->Working()) _exit(4);
}

TEST(StartUpDeathTest, ExitWhileTheWorkerDecodesEndsItFirst)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit(CheckWorkerEnded);
            auto form = MakeForm<TForm3>();
            gExiting = new TStartUp;
            gExiting->MakeAhead({form.get()});
            if (!gExiting->Working()) _exit(5);
            gEndingChild = true;
            std::exit(3);
        },
        testing::ExitedWithCode(3), "");
}

// Address space for a few more allocations, none for a thread's stack.
void LimitAddressSpace()
{
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t now = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = now + (4 << 20);
    setrlimit(RLIMIT_AS, &limit);
}

void LiftAddressSpaceLimit()
{
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_AS, &limit);
}

TEST(StartUpDeathTest, ThreadsThatCannotStartLeaveTheWindowThreadToDecode)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto reference = MakeForm<TForm3>();
            const QImage expected = ShownPictures(*reference);
            auto form = MakeForm<TForm3>();
            form->Prepare();
            LimitAddressSpace();
            TStartUp startUp;
            startUp.MakeAhead({form.get()});
            const bool working = startUp.Working();
            LiftAddressSpaceLimit();
            if (working) _exit(4);
            if (ShownPictures(*form) != expected) _exit(5);
            gEndingChild = true;
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

#endif  // _WIN32

// ---- stretched copies made row by row

struct StretchRow {
    const char* file;
    int ratio;
    bool keyed;
};

class StreamedCopyTest : public testing::TestWithParam<StretchRow> {};

// The reference: the whole rendering decoded, drawn stretched by a painter
// into an image of its own format.
QImage DrawnStretched(const QImage& whole, const QSize& size)
{
    QImage drawn(size * whole.devicePixelRatio(), whole.format());
    drawn.setDevicePixelRatio(whole.devicePixelRatio());
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRect(QPoint(0, 0), size), whole);
    painter.end();
    return drawn.convertToFormat(QImage::Format_ARGB32);
}

TEST_P(StreamedCopyTest, AreTheWholePictureDrawnStretched)
{
    const StretchRow& row = GetParam();
    const QString file = row.ratio == 1 ? QString(row.file) : DoubleSizePath(row.file);
    QImage whole = LoadPicture(file);
    if (row.keyed) whole = KeyedOut(whole);
    whole.setDevicePixelRatio(row.ratio);
    const std::vector<QSize> sizes{QSize(49, 41), QSize(425, 313), QSize(700, 500)};
    const TRendering made = MakeRendering({file, QSize(), row.ratio, row.keyed, sizes});
    ASSERT_EQ(made.copies.size(), sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        SCOPED_TRACE(sizes[i].width());
        EXPECT_EQ(made.copies[i].devicePixelRatio(), row.ratio);
        EXPECT_EQ(made.copies[i].convertToFormat(QImage::Format_ARGB32), DrawnStretched(whole, sizes[i]));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, StreamedCopyTest,
    testing::Values(StretchRow{":/pictures/entry01_belt_conveyor.jpg", 1, false},
                    StretchRow{":/pictures/entry01_belt_conveyor.jpg", 2, false},
                    StretchRow{":/pictures/entry06_ducting.jpg", 2, true},
                    StretchRow{":/pictures/entry08_training_class.jpg", 1, true},
                    StretchRow{":/pictures/entry10_3d_plant.jpg", 1, false},
                    StretchRow{":/pictures/entry10_3d_plant.jpg", 2, false}),
    [](const auto& info) {
        return QFileInfo(info.param.file).baseName().toStdString() + "_at_" + std::to_string(info.param.ratio) +
               (info.param.keyed ? "_keyed" : "");
    });

}  // namespace
