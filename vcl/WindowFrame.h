// What a top-level window asks of the window system's frame, and how it
// answers the window system's requests. The window is given its frame style
// once; the frame then follows the window's life:
//
//   native window made -> base size 0: with the resize step Qt sends at a
//                         scale other than 1, a base size of -1 would make
//                         window managers compute a size of 65535 (fluxbox)
//                      -> (X11) the window manager asked for the frame it
//                         will put round the window (_NET_REQUEST_FRAME_EXTENTS),
//                         so that a later first showing knows it
//   about to show      -> (X11) Motif hints of the style: move and close, and
//                         resize where the size is not fixed
//   frame reported     -> (X11) FrameReported when the window manager sets
//                         the frame's extents on the window: some (fluxbox)
//                         tell them only once they have mapped the window
//   state reported     -> a maximised or full-screen state the window system
//                         has given the window is left again at once: the
//                         windows offer neither. On Wayland a fixed window
//                         answers a full-screen state at its own size, as the
//                         protocol allows; a compositor that asks it to take
//                         the maximised size (weston) ends a client that does
//                         not, so its size constraint is let go from the
//                         moment the maximised state is asked for until the
//                         compositor has answered the request to leave it
//
// The arithmetic of a window's place and size is here too, free of windows.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <utility>

class QWidget;

struct TFrameStyle {
    bool fixedSize = false;   // a dialog frame: close only, never resized
    bool systemMenu = false;  // the title bar's window menu
};

class TWindowFrame : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    ~TWindowFrame() override;
    // Keeps window (a top-level widget) to the style; owned by the window.
    static TWindowFrame* Attach(QWidget* window, TFrameStyle style);
    // The window system's Motif hints for the style: functions, decorations.
    static std::pair<unsigned, unsigned> MotifHints(TFrameStyle style);
    // The frame round the window as the window system tells it now, in
    // logical pixels: on X11 the extents the window manager has set on the
    // window, read afresh; none where it has told none.
    static QMargins ReportedFrame(const QWidget* window);

signals:
    // The window manager has set the frame's extents on the window.
    void FrameReported();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

private:
    TWindowFrame(QWidget* window, TFrameStyle style);
    void NativeWindowMade();
    void StateAsked(Qt::WindowState state);
    void StateAnswered();
    void WriteMotifHints() const;
    void RequestFrameExtents() const;
    bool Imposed() const;

    QWidget* window_;
    TFrameStyle style_;
    bool native_ = false;
    unsigned extentsAtom_ = 0;  // _NET_FRAME_EXTENTS, on X11
    QSize fixedClient_;     // the size a released window takes up again
    bool released_ = false;  // the size constraint is let go while a maximised state is answered
};

// Where a window's frame goes so that it lies wholly within a screen's
// available area: the top-left corner it asks for where the frame fits,
// else moved just enough, never resized. A frame wider or taller than the
// area keeps its left or top edge, and with it the title bar, at the area's.
QPoint FitOnScreen(const QRect& frame, const QRect& available);

// Puts a top-level window's frame with its top-left corner there, before the
// window is mapped: the window manager puts the frame, and with it the title
// bar, where it is asked, whatever frame it then draws.
void PlaceFrame(QWidget* window, QPoint frameTopLeft);

// The client size of a window asked for by its outer size, from the frame
// the window system reports and the screen's available area: the outer
// size less the frame, no larger than the area leaves inside the frame, at
// least one pixel. Margins that cannot be a frame's (none reported, or any
// negative, or together as wide or as high as the window) are not used: the
// window then takes the client size its layout was made with, within the
// area.
QSize ClientSizeFor(QSize outer, QMargins frame, const QRect& available, QSize layoutClient);
