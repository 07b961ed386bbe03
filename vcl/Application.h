// The application object: creates the windows (the first becomes the main
// window), runs the event loop, and shows the error box for any failure
// that escapes an event handler. Every handler runs through Dispatch, on
// the one thread there is. It keeps the locale's decimal separator for the
// windows to read.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QIcon>
#include <QPointer>
#include <cstddef>
#include <functional>
#include <memory>

#include "Form.h"
#include "FormHost.h"

class TApplication : public QApplication, public TFormHost {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // The title of error boxes: the executable's file name up to its first
    // ".", every character after the first in lower case.
    static QString TitleFromExecutable(const QString& path);
    // The text the error box shows: a "." is added after a last character
    // above "." in code.
    static QString ErrorBoxText(QString message);
    // The locale's decimal separator when it is one character, else '.'.
    static char32_t SeparatorFromLocale(const QString& decimalPoint);

    // The decimal separator of real-number input: read from the locale at
    // start-up and again whenever the locale changes.
    char32_t DecimalSeparator() const { return decimalSeparator_; }
    void SetDecimalSeparator(char32_t separator) { decimalSeparator_ = separator; }

    // Makes a window for the caller to own; the first made while no main
    // window lives becomes the main window.
    template <class T>
    std::unique_ptr<T> CreateForm()
    {
        auto form = std::make_unique<T>(*this);
        if (mainForm_.isNull()) mainForm_ = form.get();
        form->Load();
        return form;
    }

    // Shows the main window and runs the event loop until it closes.
    int Run();

    TForm* MainForm() const { return mainForm_; }
    QString Title() const { return title_; }

    // TFormHost
    void Dispatch(const std::function<void()>& handler) override;
    // The modal window open now, else the active one, else the main window.
    QWidget* WindowToBlock() const override;
    bool IsMainForm(const QWidget* form) const override { return form != nullptr && form == mainForm_; }
    void MainFormClosed() override;

    void ShowException(const std::exception& error);

signals:
    // An error box has closed and is gone.
    void ErrorBoxClosed();

public:
    // Ends the program at once with a message on standard error and a
    // non-zero exit status, allocating nothing: what runs out of memory
    // cannot be shown an error box. Also the program's new-handler.
    [[noreturn]] static void OutOfMemory();
    // Qt tells of two failures only by a message, and then waits or aborts:
    // a thread it could not start (a drawing or an event queue waits for it
    // for good) and a fatal error (no display platform to load). From this
    // call on, the first ends the program as running out of memory does,
    // the second with its message and a non-zero exit status, not an abort.
    static void EndOnQtFailures();
    // Ends the program as out of memory unless the address space it may
    // still map has room for `bytes` more. Qt's X11 connection cannot end
    // cleanly when memory runs out while it is in use: its event reader
    // stops, and the window thread waits for good for a reply the reader
    // had taken in. Asked for before Qt starts, with the room the program
    // needs to open its windows, it makes a start that would run out there
    // end at once instead.
    static void EnsureRoomToStart(std::size_t bytes);
    bool notify(QObject* receiver, QEvent* event) override;

private:
    void ReadDecimalSeparator();

    // Where the system tells of changed regional settings by a message rather
    // than an event (Windows), what turns it into a locale-change event.
    std::unique_ptr<QAbstractNativeEventFilter> regionalSettingsWatch_;
    QString title_;
    char32_t decimalSeparator_ = U'.';
    QIcon stopIcon_;  // every error box's
    QPointer<TForm> mainForm_;  // made here, owned by the caller
    bool inBackstopBox_ = false;
};
