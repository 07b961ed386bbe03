// Application start-up, the look shared by all windows, handler dispatch and
// the error box.
#include "Application.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QStyleFactory>

#include "Controls.h"
#include "Graphics.h"

namespace {

// Pictures that switch something are buttons to assistive technology; the
// others are graphics. Asked each time: handlers are bound after creation.
class TAccessibleImage : public QAccessibleWidget {
public:
    explicit TAccessibleImage(TImage* image) : QAccessibleWidget(image, QAccessible::Graphic) {}
    QAccessible::Role role() const override
    {
        return static_cast<TImage*>(widget())->Clickable() ? QAccessible::Button : QAccessible::Graphic;
    }
};

QAccessibleInterface* AccessibleFactory(const QString& className, QObject* object)
{
    if (className != QLatin1String("TImage") || !object->isWidgetType()) return nullptr;
    return new TAccessibleImage(static_cast<TImage*>(object));
}

QPalette ClassicPalette()
{
    QPalette p;
    const QColor face(240, 240, 240);
    p.setColor(QPalette::Window, face);
    p.setColor(QPalette::Button, face);
    p.setColor(QPalette::WindowText, Qt::black);
    p.setColor(QPalette::ButtonText, Qt::black);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, face);
    p.setColor(QPalette::Light, Qt::white);
    p.setColor(QPalette::Midlight, QColor(227, 227, 227));
    p.setColor(QPalette::Mid, QColor(160, 160, 160));
    p.setColor(QPalette::Dark, QColor(160, 160, 160));
    p.setColor(QPalette::Shadow, QColor(105, 105, 105));
    p.setColor(QPalette::Highlight, QColor(0, 120, 215));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
    p.setColor(QPalette::ToolTipText, Qt::black);
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(109, 109, 109));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(109, 109, 109));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(109, 109, 109));
    return p;
}

// Long unbroken runs get invisible break opportunities, and a very long
// message keeps its beginning and end, so the box always fits the screen.
QString FitForBox(const QString& text)
{
    constexpr int kKeep = 700;
    QString shown = text.size() > 2 * kKeep ? text.left(kKeep) + QChar(0x2026) + text.right(kKeep) : text;
    QString out;
    int run = 0;
    for (const QChar c : shown) {
        out += c;
        run = c.isSpace() ? 0 : run + 1;
        if (run >= 60 && !c.isHighSurrogate()) {
            out += QChar(0x200B);
            run = 0;
        }
    }
    return out;
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setStyle(QStyleFactory::create("Fusion"));
    setPalette(ClassicPalette());
    RegisterFonts();
    QAccessible::installFactory(AccessibleFactory);
    title_ = TitleFromExecutable(applicationFilePath().isEmpty() ? QString::fromLocal8Bit(argv[0])
                                                                 : applicationFilePath());
    for (int size : {128, 96, 64, 48, 32}) {
        icon_.addFile(QString(":/pictures/app_icon_%1.png").arg(size), QSize(size, size));
    }
    setWindowIcon(icon_);
    ReadDecimalSeparator();
}

TApplication::~TApplication()
{
    forms_.clear();  // windows go before the application object
}

QString TApplication::TitleFromExecutable(const QString& path)
{
    QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.indexOf('.');
    if (dot >= 0) name.truncate(dot);
    if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
    return name;
}

QString TApplication::ErrorBoxText(const QString& message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.') return message + '.';
    return message;
}

void TApplication::Initialize() {}

int TApplication::Run()
{
    if (mainForm_ == nullptr) return 0;
    mainForm_->show();
    return exec();
}

void TApplication::Dispatch(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& error) {
        ShowException(error);
    }
}

void TApplication::ShowException(const std::exception& error)
{
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    QWidget* owner = activeWindow() != nullptr ? activeWindow() : mainForm_;
    QMessageBox box(QMessageBox::Critical, title_, FitForBox(ErrorBoxText(QString::fromUtf8(error.what()))),
                    QMessageBox::Ok, owner);
    box.setObjectName("errorBox");
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    if (event->type() == QEvent::LocaleChange) ReadDecimalSeparator();
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(error);
        return false;
    }
}

char32_t TApplication::SeparatorFromLocale(const QString& decimalPoint)
{
    const QList<uint> separator = decimalPoint.toUcs4();
    return separator.size() == 1 ? static_cast<char32_t>(separator.front()) : U'.';
}

void TApplication::ReadDecimalSeparator()
{
    SetDecimalSeparator(SeparatorFromLocale(QLocale::system().decimalPoint()));
}
