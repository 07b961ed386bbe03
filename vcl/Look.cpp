// The shared look and the accessibility factory.
#include "Look.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

#include "Controls.h"
#include "ErrorBox.h"
#include "Form.h"

namespace {

// The application object's property that holds the program's name for people.
constexpr char kProgramName[] = "programName";

}  // namespace

QString ProgramName()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr ? application->property(kProgramName).toString() : QString();
}

void SetProgramName(QApplication& application, const QString& name) { application.setProperty(kProgramName, name); }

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

// The radio buttons do their own exclusivity, which Qt's accessible button
// would report as a check box; they are radio buttons, checked or not.
class TAccessibleRadioButton : public QAccessibleWidget {
public:
    explicit TAccessibleRadioButton(TRadioButton* button) : QAccessibleWidget(button, QAccessible::RadioButton) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = button()->isChecked();
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return button()->text();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
        if (action == pressAction()) {
            button()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    TRadioButton* button() const { return static_cast<TRadioButton*>(widget()); }
};

// The program as screen readers name it: its own name, not the application
// id that names its windows' class.
class TAccessibleProgram : public QAccessibleApplication {
public:
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) return ProgramName();
        return QAccessibleApplication::text(t);
    }
};

// The error box is an alert whose description is its message, so a screen
// reader speaks the message as the box opens.
class TAccessibleErrorBox : public QAccessibleWidget {
public:
    explicit TAccessibleErrorBox(TErrorBox* box) : QAccessibleWidget(box, QAccessible::AlertMessage) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Description) return static_cast<TErrorBox*>(widget())->Text();
        if (t == QAccessible::Name) return widget()->windowTitle();
        return QAccessibleWidget::text(t);
    }
};

// A window is a frame to assistive technology when it is the program's main
// window, a dialog otherwise: "Resume, dialog".
class TAccessibleForm : public QAccessibleWidget {
public:
    explicit TAccessibleForm(TForm* form)
        : QAccessibleWidget(form, form->Host().IsMainForm(form) ? QAccessible::Window : QAccessible::Dialog)
    {
    }
};

// What a screen reader is to say at once: a notification, spoken as it
// appears (see TAnnouncement).
class TAccessibleAnnouncement : public QAccessibleWidget {
public:
    explicit TAccessibleAnnouncement(QWidget* announcement) : QAccessibleWidget(announcement, QAccessible::Notification)
    {
    }
};

QAccessibleInterface* AccessibleFactory(const QString& className, QObject* object)
{
    if (object == QCoreApplication::instance() && !ProgramName().isEmpty()) {
        return new TAccessibleProgram;
    }
    if (!object->isWidgetType()) return nullptr;
    if (className == QLatin1String("TErrorBox")) return new TAccessibleErrorBox(static_cast<TErrorBox*>(object));
    if (className == QLatin1String("TForm")) return new TAccessibleForm(static_cast<TForm*>(object));
    if (className == QLatin1String("TAnnouncement")) return new TAccessibleAnnouncement(static_cast<QWidget*>(object));
    if (className == QLatin1String("TImage")) return new TAccessibleImage(static_cast<TImage*>(object));
    if (className == QLatin1String("TRadioButton")) {
        return new TAccessibleRadioButton(static_cast<TRadioButton*>(object));
    }
    return nullptr;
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

}  // namespace

void ApplyClassicLook(QApplication& application)
{
    application.setStyle(QStyleFactory::create("Fusion"));
    application.setPalette(ClassicPalette());
}

void InstallAccessibility() { QAccessible::installFactory(AccessibleFactory); }
