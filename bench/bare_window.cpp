// The window the program's start-up is measured against: the main window's
// client size, fixed, with one label, and nothing else; as small a Qt
// Widgets program as shows it. bench/startup.sh starts it beside the
// program, with the same Qt, as a user would start either.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setFixedSize(342, 415);
    window.setWindowTitle("Shaft Weight");
    QLabel label("******", &window);
    label.move(261, 237);
    window.show();
    return application.exec();
}
