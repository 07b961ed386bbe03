// Start-up's concurrency, all of it, in one place. It decides what is made
// ahead, when, and on which thread, what a window's first showing waits
// for, and how every thread ends.
//
//   display opening   the system's font configuration is read on a second
//                     thread while Qt opens the display (FontsRead joins it)
//   windows made      the program's icon is decoded on a second thread
//                     while the first window is made (Icon joins it); the
//                     main window's pictures are made on the worker while
//                     the other windows are made
//   main window       shown and painted on the window thread
//   after its paint   the hidden windows are readied on the window thread
//                     (fonts, captions, native window, backing store) and their pictures
//                     made on one worker, largest first; the worker gets
//                     only what it owns (file names, sizes) and fills only
//                     its own results
//   first showing     a hidden window about to show stops the worker after
//                     the picture at hand, takes every finished picture over
//                     on the window thread, and draws the rest itself: it
//                     never waits for more than one picture, and no picture
//                     is decoded twice; its backing store is made, and its
//                     pages read in on the pager while the window is mapped;
//                     the window system's first expose joins the pager
//   ways out          the destructor stops and joins every thread; so does
//                     exit() (Qt calls it when the display goes away) before
//                     any of Qt's own state is torn down. A thread that
//                     cannot start costs nothing but the head start: the
//                     window thread then does its work itself.
#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <thread>
#include <vector>

#include "Graphics.h"

class TForm;

// Which of the start-up's threads run; each one off leaves its work to the
// window thread, as when it cannot start. All on but for measuring what
// each one gains.
struct TStartUpThreads {
    bool fonts = true;     // reads the font configuration
    bool icon = true;      // decodes the icon
    bool pictures = true;  // makes the windows' pictures
    bool pager = true;     // makes a window's backing store pages as it first shows
};

class TStartUp : public QObject {
public:
    // Starts reading the font configuration; made before the application
    // object, so that the reading overlaps the display's opening.
    explicit TStartUp(TStartUpThreads threads = {});
    ~TStartUp() override;
    TStartUp(const TStartUp&) = delete;
    TStartUp& operator=(const TStartUp&) = delete;

    // Returns once the font configuration has been read (at once if it could
    // not be read on a thread of its own).
    void FontsRead();

    // Starts decoding the icon's pictures, one for each file.
    void ReadIcon(const QStringList& files);
    // The icon; the first call waits for its pictures.
    const QIcon& Icon();

    // Makes the pictures the main window shows on the worker now.
    void MakeShownAhead(TForm& mainForm);
    // Once the main window has painted for the first time, readies the
    // hidden windows and starts making their pictures.
    void AfterFirstPaint(TForm& mainForm, std::vector<QPointer<TForm>> hidden);
    // Readies the windows and makes their pictures on the worker now.
    void MakeAhead(const std::vector<QPointer<TForm>>& forms);
    // Stops the worker after the picture at hand and hands over what it
    // finished. Called before a hidden window first shows, and at the end.
    void Settle() { TakeOver(true); }
    // Waits for the worker to finish every picture, and hands them over.
    void Finish() { TakeOver(false); }
    // Whether the worker is running now.
    bool Working() const { return worker_.joinable(); }
    // Whether the pager is reading a showing window's backing store in now.
    bool Paging() const { return pager_.joinable(); }
    // Whether this system has the pager read a new store's pages in: where
    // the kernel can make the pages ahead (Linux); elsewhere the window
    // thread's first paint makes them.
    static bool Pages();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Work;
    void StopAndJoin(bool stop = true);
    void TakeOver(bool stop);
    void StartWorker(std::vector<TPictureJob> jobs, const std::vector<QPointer<TForm>>& waitingForms);
    void MakePages(QWidget& window);
    void JoinPager();
    friend void EndEveryThread();

    TStartUpThreads threads_;
    std::jthread fonts_;
    std::jthread iconReader_;
    QStringList iconFiles_;
    std::vector<QImage> iconPictures_;  // the icon reader's, until Icon joins it
    QIcon icon_;
    std::jthread worker_;
    std::shared_ptr<Work> work_;  // the jobs and their results; the worker reads and fills its part
    std::vector<QPointer<TForm>> waiting_;  // hidden windows whose first showing settles the worker
    std::jthread pager_;              // reads a showing window's new backing store pages in
    QPointer<QWindow> pagedWindow_;   // that window, whose first paint joins the pager
};
