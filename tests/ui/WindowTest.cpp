// The test process's application object and the error-box catcher.
#include "WindowTest.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "ui/Program.h"
#include "vcl/ErrorBox.h"

namespace {
// Null until main has set up the application, so App() may be called only from code that runs
// after that, such as test bodies, and not from static initialisers.
TApplication* gApp = nullptr;
}

TApplication& App() { return *gApp; }

// A modal box keeps action() from returning, so the inspection runs from a timer that fires in the
// box's own event loop. If no box is caught, the result keeps its initial values.
TBoxSeen CatchErrorBox(const std::function<void()>& action)
{
    TBoxSeen seen;
    QTimer poll;
    poll.setInterval(5);
    int tries = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<TErrorBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            // The 401st miss gives up; at 5 ms per tick that is about two seconds of event-loop
            // time.
            if (++tries > 400) poll.stop();
            return;
        }
        // Stopped before the box is examined, so events handled below cannot start a second
        // inspection.
        poll.stop();
        seen.shown = true;
        seen.text = box->TextArea()->Shown();
        seen.title = box->windowTitle();
        const int iconSize = box->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, box);
        const QImage stop = box->style()
                                ->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, box)
                                .pixmap(iconSize, iconSize)
                                .toImage();
        // Two null images compare equal, so a style without this icon must not count as a match.
        seen.stopIcon = !stop.isNull() && box->IconLabel()->pixmap().toImage() == stop;
        seen.buttons = static_cast<int>(box->findChildren<QPushButton*>().size());
        QAbstractButton* ok = box->OkButton();
        seen.frame = box->frameGeometry();
        seen.screen = box->screen()->availableGeometry();
        // isVisible() ignores screen edges, hence the check that the whole button lies inside the
        // available area.
        seen.okVisible = ok != nullptr && ok->isVisible() &&
                         seen.screen.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size()));
        seen.transientParent = box->windowHandle() != nullptr ? box->windowHandle()->transientParent() : nullptr;
        if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box)) {
            seen.accessibleRole = accessible->role();
            seen.accessibleDescription = accessible->text(QAccessible::Description);
        }
        // Cleared first so that copied text can only come from this key press.
        QGuiApplication::clipboard()->clear();
        QTest::keySequence(box, QKeySequence::Copy);
        seen.copied = QGuiApplication::clipboard()->text();
        // Comes last, since the readings above need the box still open.
        ok->click();
    });
    poll.start();
    action();
    poll.stop();
    return seen;
}

int main(int argc, char** argv)
{
#ifndef _WIN32
    // Headless where a display server is the platform; Windows draws with
    // its own, which alone gives the system's fonts.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    // Runs first to strip GoogleTest's own flags from argv before Qt parses it.
    testing::InitGoogleTest(&argc, argv);
    TApplication application(argc, argv);
    SetUpProgram(application);
    gApp = &application;
    return RUN_ALL_TESTS();
}
