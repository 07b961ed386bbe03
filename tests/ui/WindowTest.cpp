// The test process's application object and the error-box catcher.
#include "WindowTest.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScreen>
#include <QTimer>

namespace {
TApplication* gApp = nullptr;
}

TApplication& App() { return *gApp; }

TBoxSeen CatchErrorBox(const std::function<void()>& action)
{
    TBoxSeen seen;
    QTimer poll;
    poll.setInterval(5);
    int tries = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            if (++tries > 400) poll.stop();
            return;
        }
        poll.stop();
        seen.shown = true;
        seen.text = box->text();
        seen.title = box->windowTitle();
        seen.icon = box->icon();
        seen.format = box->textFormat();
        seen.buttons = static_cast<int>(box->buttons().size());
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        seen.frame = box->frameGeometry();
        seen.screen = box->screen()->availableGeometry();
        seen.okVisible = ok != nullptr && ok->isVisible() &&
                         seen.screen.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size()));
        ok->click();
    });
    poll.start();
    action();
    poll.stop();
    return seen;
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    TApplication application(argc, argv);
    gApp = &application;
    return RUN_ALL_TESTS();
}
