// Renders one of the program's windows to a PNG, headless:
//   QT_QPA_PLATFORM=offscreen render-window Form1 out.png [Control ...]
// Each Control named after the file is clicked first, in order (buttons,
// pictures and radio buttons), so a window can be shown after some steps.
#include <QAbstractButton>
#include <QTest>
#include <cstdio>

#include "ui/Program.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: render-window Form1|Form3 out.png [Control ...]\n");
        return 2;
    }
    TApplication application(argc, argv);
    TProgram program(application);
    TForm* form = QString(argv[1]) == "Form3" ? static_cast<TForm*>(program.Form3.get()) : program.Form1.get();
    form->show();
    if (!QTest::qWaitForWindowExposed(form)) return 1;
    for (int i = 3; i < argc; ++i) {
        QWidget* control = form->Control<QWidget>(QString::fromLocal8Bit(argv[i]));
        QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(5, 5));
    }
    QTest::qWait(50);
    if (!form->grab().save(QString::fromLocal8Bit(argv[2]))) return 1;
    return 0;
}
