// What a top-level window asks of the window system's frame, and how it holds
// to it: the window is given its frame style once, before it is first shown,
// and the keeper then watches the window's state. The window system's
// requests arrive as window state changes; a maximised or full-screen state
// that the style does not offer is undone.
//
//   style -> TFrameKeeper::Attach -> (X11) Motif hints on the native window
//                                 -> state changes -> undone when not offered
//
// A fixed-size window is size-constrained (minimum = maximum). Where the
// window system maximises it all the same (the maximise button that Qt's own
// decoration draws on Wayland), a constrained window cannot take the size the
// compositor asks for, which the compositor treats as a fatal protocol error.
// So the constraint is let go as soon as the maximised state is asked for,
// before the compositor answers, and taken up again once the window is back
// at its own size.
#pragma once

#include <QObject>
#include <QSize>
#include <utility>

class QWidget;

struct TFrameStyle {
    bool fixedSize = false;   // a dialog frame: close only, never resized
    bool systemMenu = false;  // the title bar's window menu
};

class TFrameKeeper : public QObject {
    Q_OBJECT
public:
    // Keeps window (a top-level widget) to the style; owned by the window.
    static TFrameKeeper* Attach(QWidget* window, TFrameStyle style);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TFrameKeeper(QWidget* window, TFrameStyle style);
    // The window system's Motif hints for the style: functions, decorations.
    static std::pair<unsigned, unsigned> MotifHints(TFrameStyle style);
    void WatchNativeWindow();
    void StateChanged(Qt::WindowState state);
    void WriteMotifHints() const;

    QWidget* window_;
    TFrameStyle style_;
    QSize fixedClient_;  // the size a released window takes up again
    bool released_ = false;   // the size constraint is let go while maximised
    bool leftSize_ = false;   // and the window has since left its own size
    bool watching_ = false;
};
