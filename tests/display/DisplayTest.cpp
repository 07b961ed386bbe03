// The windows on a real display server (X11 with a window manager, or a
// Wayland compositor), where the window system answers what they ask. The
// program's two windows are made as at start-up and the main one shown; each
// test then asks for what a title-bar button or the window manager would,
// and checks that the program lives on, the windows keep their size and
// each dialog belongs to the main window. tools/display-tests.sh runs this
// on Xvfb with openbox and on weston, and reads the display server's side.
#include <gtest/gtest.h>

#include <QAbstractButton>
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

constexpr Qt::WindowStates kMaximised = Qt::WindowMaximized | Qt::WindowFullScreen;

// Asks for the maximised state as the maximise button of Qt's own Wayland
// decoration does, then waits for the window system's answer and ours.
void AskToMaximise(QWidget* window)
{
    window->windowHandle()->setWindowStates(window->windowHandle()->windowStates() | Qt::WindowMaximized);
    QTest::qWait(300);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !(window->windowHandle()->windowStates() & kMaximised); }, 3000))
        << "still maximised";
    QTest::qWait(300);
}

// Runs check on the modal window that action opens, once it is shown; the
// check closes it.
void WithModal(const std::function<void()>& action, const std::function<void(QWidget*)>& check)
{
    bool seen = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible() || !QTest::qWaitForWindowExposed(modal)) return;
        poll.stop();
        seen = true;
        QTest::qWait(300);  // framed and placed by the window manager
        check(modal);
    });
    poll.start();
    action();
    poll.stop();
    EXPECT_TRUE(seen) << "no modal window opened";
}

}  // namespace

TEST(DisplayTest, MainWindowSurvivesAMaximiseRequestAtItsOwnSize)
{
    const QSize own = gMain->size();
    ASSERT_EQ(own, QSize(342, 415));
    AskToMaximise(gMain);
    EXPECT_EQ(gMain->size(), own);
    EXPECT_FALSE(gMain->windowHandle()->windowStates() & kMaximised);
    EXPECT_EQ(gMain->minimumSize(), own) << "fixed again";
    EXPECT_EQ(gMain->maximumSize(), own);
}

TEST(DisplayTest, ErrorBoxBelongsToTheMainWindowAndSurvivesAMaximiseRequest)
{
    WithModal([] { gApp->ShowException(std::runtime_error("'78x0' is not a valid integer value")); },
              [](QWidget* modal) {
                  auto* box = qobject_cast<TErrorBox*>(modal);
                  ASSERT_NE(box, nullptr);
                  EXPECT_EQ(box->windowHandle()->transientParent(), gMain->windowHandle());
                  const QSize own = box->size();
                  AskToMaximise(box);
                  EXPECT_EQ(box->size(), own);
                  EXPECT_FALSE(box->windowHandle()->windowStates() & kMaximised);
                  box->OkButton()->click();
              });
    EXPECT_TRUE(gMain->isVisible());
}

// The brochure is resizable: maximised, it takes the window system's size
// and scrolls no more; it keeps no size constraint to fight the request.
TEST(DisplayTest, BrochureBelongsToTheMainWindowAndMaySizeAsAskedWhenMaximised)
{
    WithModal([] { gMain->BitBtn2->click(); },
              [](QWidget* modal) {
                  ASSERT_EQ(modal, gMain->Brochure);
                  EXPECT_EQ(modal->windowHandle()->transientParent(), gMain->windowHandle());
                  EXPECT_EQ(modal->windowTitle(), "Resume");
                  const QSize own = modal->size();
                  modal->windowHandle()->setWindowStates(Qt::WindowMaximized);
                  EXPECT_TRUE(QTest::qWaitFor([&] { return modal->size() != own; }, 3000)) << "not resized";
                  EXPECT_EQ(modal->minimumSize(), QSize(0, 0));
                  modal->windowHandle()->setWindowStates(Qt::WindowNoState);
                  EXPECT_TRUE(QTest::qWaitFor([&] { return !(modal->windowState() & kMaximised); }, 3000));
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
    if (!QTest::qWaitForWindowExposed(gMain)) return 1;
    QTest::qWait(300);
    return RUN_ALL_TESTS();
}
