// The windows asked, from inside the program, what a title bar drawn by Qt
// asks on Wayland: each window is made as at start-up and shown, then its
// maximise button is pressed (the request it sends). Each test waits until
// the window system has answered and checks that the program lives on, the
// window is at its own size with its size constraint its own, and each
// dialog belongs to the main window. display_checks.py runs this on weston
// and sway with the client's protocol log, and reads the compositor's side
// there.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "ui/Program.h"
#include "ui/Unit3.h"
#include "vcl/Application.h"
#include "vcl/ErrorBox.h"

namespace {

TApplication* gApp = nullptr;
TForm1* gMain = nullptr;

constexpr int kAnswerMs = 3000;   // what a compositor may take to answer, under load
constexpr int kSettleMs = 10000;  // and the program to be its own size again

// Counts the window system's reports of a window's state (a compositor's
// configure that changes it); the program's own requests are not among them.
class StateReports : public QObject {
public:
    explicit StateReports(QWindow* window) { window->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::WindowStateChange && event->spontaneous()) ++count;
        return false;
    }
};

// Whether a window has drawn (itself or any control on it) since it was
// last resized: the frame it then hands the compositor has its new size.
class Repaints : public QObject {
public:
    explicit Repaints(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    ~Repaints() override { qApp->removeEventFilter(this); }
    bool paintedSinceResize = true;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::Resize) paintedSinceResize = false;
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == window_) {
            paintedSinceResize = true;
        }
        return false;
    }

private:
    QWidget* window_;
};

// Presses the maximise button of Qt's own title bar: the request goes to the
// compositor, whose answer changes the window's state or size. Waits for that
// answer (a compositor may also ignore the request, then the limit passes),
// then until the window is at its own size with its constraint its own again
// and, where it was resized meanwhile, has drawn a frame at that size.
void PressMaximise(QWidget* window, QSize own, bool fixed)
{
    QWindow* handle = window->windowHandle();
    ASSERT_NE(handle, nullptr);
    StateReports reports(handle);
    Repaints repaints(window);
    handle->setWindowStates(handle->windowStates() | Qt::WindowMaximized);
    [[maybe_unused]] const bool answered =
        QTest::qWaitFor([&] { return reports.count > 0 || window->size() != own; }, kAnswerMs);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return window->size() == own &&
                   (!fixed || (window->minimumSize() == own && window->maximumSize() == own));
        },
        kSettleMs))
        << "size " << window->width() << " x " << window->height() << ", constraint "
        << window->minimumWidth() << " x " << window->minimumHeight() << " to " << window->maximumWidth() << " x "
        << window->maximumHeight() << ", own " << own.width() << " x " << own.height();
    EXPECT_TRUE(QTest::qWaitFor([&] { return repaints.paintedSinceResize; }, kSettleMs))
        << "no frame drawn at its own size";
}

// Runs check on the modal window that action opens, once the window system
// has shown it; the check closes it.
void WithModal(const std::function<void()>& action, const std::function<void(QWidget*)>& check)
{
    bool seen = false;
    QTimer shown;  // stopped when action returns, so it never outlives this call
    shown.setSingleShot(true);
    QObject::connect(&shown, &QTimer::timeout, [&] {
        const bool exposed = QTest::qWaitFor(
            [] {
                QWidget* modal = QApplication::activeModalWidget();
                return modal != nullptr && modal->isVisible() && modal->windowHandle() != nullptr &&
                       modal->windowHandle()->isExposed();
            },
            kSettleMs);
        if (!exposed) {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
            return;
        }
        seen = true;
        // pressed as a person presses it: once the window system has told
        // the window its state, not within the batch that first shows it
        QWidget* modal = QApplication::activeModalWidget();
        StateReports told(modal->windowHandle());
        [[maybe_unused]] const bool reported = QTest::qWaitFor([&] { return told.count > 0; }, kAnswerMs);
        check(modal);
    });
    shown.start(0);
    action();
    shown.stop();
    EXPECT_TRUE(seen) << "no modal window shown";
}

}  // namespace

TEST(DisplayTest, MainWindowKeepsItsOwnSizeWhenMaximiseIsPressed)
{
    const QSize own(342, 415);
    ASSERT_EQ(gMain->size(), own);
    PressMaximise(gMain, own, true);
}

TEST(DisplayTest, ErrorBoxBelongsToTheMainWindowAndKeepsItsSize)
{
    WithModal([] { gApp->ShowException(std::runtime_error("'78x0' is not a valid integer value")); },
              [](QWidget* modal) {
                  auto* box = qobject_cast<TErrorBox*>(modal);
                  ASSERT_NE(box, nullptr);
                  EXPECT_EQ(box->windowHandle()->transientParent(), gMain->windowHandle());
                  PressMaximise(box, box->size(), true);
                  box->OkButton()->click();
              });
    EXPECT_TRUE(gMain->isVisible());
}

// The brochure is resizable but offers no maximised state either: a
// maximise request is left again, and the brochure is back at its size.
TEST(DisplayTest, BrochureBelongsToTheMainWindowAndKeepsItsSize)
{
    WithModal([] { gMain->BitBtn2->click(); },
              [](QWidget* modal) {
                  ASSERT_EQ(modal, gMain->Brochure);
                  EXPECT_EQ(modal->windowHandle()->transientParent(), gMain->windowHandle());
                  EXPECT_EQ(modal->windowTitle(), "Resume");
                  PressMaximise(modal, modal->size(), false);
                  modal->close();
              });
    EXPECT_FALSE(gMain->Brochure->isVisible());
    EXPECT_TRUE(gMain->isVisible());
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    TApplication application(argc, argv);
    gApp = &application;
    TProgram program(application);
    gMain = program.Form1.get();
    gMain->show();
    if (!QTest::qWaitForWindowExposed(gMain, kSettleMs)) return 1;
    return RUN_ALL_TESTS();
}
