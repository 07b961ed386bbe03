// The window the program's start-up is measured against: the main window's
// client size, fixed, with one label, and nothing else; as small a Qt
// Widgets program as shows it. A click on it opens a second window of the
// brochure's client size, fixed and modal, with one label: the floor for
// opening the brochure. bench/startup.sh starts it beside the program, with
// the same Qt, as a user would start either.
#include <QApplication>
#include <QLabel>
#include <QWidget>

namespace {

class TBareWindow : public QWidget {
public:
    TBareWindow()
    {
        setFixedSize(342, 415);
        setWindowTitle("Shaft Weight");
        label_.move(261, 237);
        second_.setFixedSize(590, 391);
        second_.setWindowTitle("Resume");
        second_.setWindowModality(Qt::ApplicationModal);
        secondLabel_.move(12, 12);
    }

protected:
    void mouseReleaseEvent(QMouseEvent*) override { second_.show(); }

private:
    QLabel label_{"******", this};
    QWidget second_{this, Qt::Dialog};
    QLabel secondLabel_{"Engineering services", &second_};
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    TBareWindow window;
    window.show();
    return application.exec();
}
