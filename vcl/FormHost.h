// What a window needs of the program around it, and no more: handlers are
// run through Dispatch (which shows the error box for an exception), a modal
// window belongs to the window it blocks, and closing the main window ends
// the program. The application implements it; tests may too.
#pragma once

#include <functional>

class QWidget;

class TFormHost {
public:
    // Runs one event handler; an exception leaving it is shown in the error box.
    virtual void Dispatch(const std::function<void()>& handler) = 0;
    // The window a new modal window blocks and belongs to.
    virtual QWidget* WindowToBlock() const = 0;
    // Whether the window is the program's main window, whose closing ends it.
    virtual bool IsMainForm(const QWidget* form) const = 0;
    virtual void MainFormClosed() = 0;

protected:
    ~TFormHost() = default;
};
