// The application object: creates the windows (the first becomes the main
// window), runs the event loop, and shows the error box for any failure
// that escapes an event handler. Every handler runs through Dispatch. It
// keeps the locale's decimal separator for the windows to hand on.
#pragma once

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "Form.h"

class TApplication : public QApplication {
    Q_OBJECT
public:
    // The system's font configuration is read on a second thread while the
    // display is opened; the constructor returns once both are done.
    TApplication(int& argc, char** argv);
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

    template <class T>
    T* CreateForm()
    {
        auto form = std::make_unique<T>(*this);
        T* raw = form.get();
        forms_.push_back(std::move(form));
        if (mainForm_ == nullptr) mainForm_ = raw;
        raw->Load();
        raw->setWindowIcon(WindowIcon());
        // The main window's pictures are decoded while the rest starts up.
        if (raw == mainForm_) DecodeOnWorker(raw->PictureJobs(true));
        return raw;
    }

    // The program's icon; the first call waits for its pictures and sets it
    // as every window's.
    const QIcon& WindowIcon();

    int Run();
    // Returns once the workers have decoded the windows' pictures.
    void WaitForPictures();

    TForm* MainForm() const { return mainForm_; }
    // The window a new modal window blocks and belongs to: the modal one
    // open now, else the active one, else the main window.
    QWidget* WindowToBlock() const;
    QString Title() const { return title_; }
    // The program's name for people (screen readers); the application name
    // stays the id that names the windows' class.
    QString DisplayName() const { return displayName_; }
    void SetDisplayName(const QString& name) { displayName_ = name; }

    // Runs one event handler; an exception leaving it is shown in the error box.
    void Dispatch(const std::function<void()>& handler);
    void ShowException(const std::exception& error);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    TApplication(int& argc, char** argv, std::jthread fontConfiguration);
    // Decodes the pictures on a worker thread, largest first.
    void DecodeOnWorker(std::vector<TPictureJob> jobs);
    static std::jthread ReadFontConfiguration();
    void ReadDecimalSeparator();

    QString title_;
    QString displayName_;
    std::future<std::vector<QImage>> iconPictures_;  // taken by the first WindowIcon()
    QIcon icon_;
    char32_t decimalSeparator_ = U'.';
    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainForm_ = nullptr;
    bool inBackstopBox_ = false;
    // Decode the main window's pictures while it is made and shown, and the
    // hidden windows' after its first paint; stopped and joined before the
    // windows' owner goes.
    std::vector<std::jthread> pictureWorkers_;
};
