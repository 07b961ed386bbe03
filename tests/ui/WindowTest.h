// Shared pieces of the window tests: the one application object of the test
// process, and a catcher for the error box that records what it showed and
// presses its OK button.
#pragma once

#include <gtest/gtest.h>

#include <QRect>
#include <QString>
#include <functional>

#include "vcl/Application.h"

TApplication& App();

class QWindow;

struct TBoxSeen {
    bool shown = false;
    QString text;    // what the box shows
    QString copied;  // what Ctrl+C on the box puts on the clipboard
    QString title;
    bool stopIcon = false;
    int buttons = 0;
    bool okVisible = false;
    QRect frame;
    QRect screen;
    QWindow* transientParent = nullptr;
    int accessibleRole = -1;       // QAccessible::Role of the box
    QString accessibleDescription;  // what a screen reader speaks with it
};

// Runs action; if it opens the error box, records it and presses OK.
TBoxSeen CatchErrorBox(const std::function<void()>& action);

// Creates a form of the program the way the application does, unregistered.
template <class T>
std::unique_ptr<T> MakeForm()
{
    auto form = std::make_unique<T>(App());
    form->Load();
    return form;
}
