// The application object: creates the windows (the first becomes the main
// window), runs the event loop, and shows the error box for any failure
// that escapes an event handler. Every handler runs through Dispatch. It
// keeps the locale's decimal separator for the windows to read. What starts
// up on other threads is its start-up's (StartUp.h).
#pragma once

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QIcon>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "Form.h"
#include "FormHost.h"
#include "StartUp.h"

class TApplication : public QApplication, public TFormHost {
    Q_OBJECT
public:
    // Returns once the display is open and the font configuration read.
    TApplication(int& argc, char** argv, TStartUpThreads threads = {});
    ~TApplication() override;

    // The title of error boxes: the executable's file name up to its first
    // ".", every character after the first in lower case.
    static QString TitleFromExecutable(const QString& path);
    // The text the error box shows: a "." is added after a last character
    // above "." in code.
    static QString ErrorBoxText(const QString& message);
    // The locale's decimal separator when it is one character, else '.'.
    static char32_t SeparatorFromLocale(const QString& decimalPoint);

    // The decimal separator of real-number input: read from the locale at
    // start-up and again whenever the locale changes.
    char32_t DecimalSeparator() const { return decimalSeparator_; }
    void SetDecimalSeparator(char32_t separator) { decimalSeparator_ = separator; }

    // Makes a window for the caller to own; the first made while no main
    // window lives becomes the main window, and every one made is readied
    // once the main window has painted.
    template <class T>
    std::unique_ptr<T> CreateForm()
    {
        auto form = std::make_unique<T>(*this);
        const bool main = mainForm_.isNull();
        if (main) mainForm_ = form.get();
        forms_.emplace_back(form.get());
        form->Load();
        // The main window's pictures are made while the rest starts up.
        if (main) startUp_->MakeShownAhead(*form);
        return form;
    }

    // Shows the main window and runs the event loop until it closes.
    int Run();

    TForm* MainForm() const { return mainForm_; }
    QString Title() const { return title_; }
    // The program's icon, every window's; the first call waits for it and
    // sets it as the application's.
    const QIcon& Icon();

    // TFormHost
    void Dispatch(const std::function<void()>& handler) override;
    // The modal window open now, else the active one, else the main window.
    QWidget* WindowToBlock() const override;
    bool IsMainForm(const QWidget* form) const override { return form != nullptr && form == mainForm_; }
    void MainFormClosed() override;

    void ShowException(const std::exception& error);
    bool notify(QObject* receiver, QEvent* event) override;

private:
    TApplication(int& argc, char** argv, std::unique_ptr<TStartUp> startUp);
    void ReadDecimalSeparator();

    std::unique_ptr<TStartUp> startUp_;
    // Where the system tells of changed regional settings by a message rather
    // than an event (Windows), what turns it into a locale-change event.
    std::unique_ptr<QAbstractNativeEventFilter> regionalSettingsWatch_;
    QString title_;
    bool iconSet_ = false;
    char32_t decimalSeparator_ = U'.';
    QPointer<TForm> mainForm_;
    std::vector<QPointer<TForm>> forms_;  // made here, owned by the caller
    bool inBackstopBox_ = false;
};
