// The frame keeper (see WindowFrame.h).
#include "WindowFrame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>

#ifdef SHAFT_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

namespace {

constexpr Qt::WindowStates kNotOffered = Qt::WindowMaximized | Qt::WindowFullScreen;

// The Motif window manager hints (_MOTIF_WM_HINTS): which functions the
// window manager offers and which decorations it draws.
enum : unsigned {
    kHintFunctions = 1u << 0,
    kHintDecorations = 1u << 1,
    kFunctionResize = 1u << 1,
    kFunctionMove = 1u << 2,
    kFunctionClose = 1u << 5,
    kDecorBorder = 1u << 1,
    kDecorResizeHandle = 1u << 2,
    kDecorTitle = 1u << 3,
    kDecorMenu = 1u << 4,
};

}  // namespace

TFrameKeeper::TFrameKeeper(QWidget* window, TFrameStyle style) : QObject(window), window_(window), style_(style)
{
    window_->installEventFilter(this);
    if (window_->windowHandle() != nullptr) WatchNativeWindow();
}

TFrameKeeper* TFrameKeeper::Attach(QWidget* window, TFrameStyle style)
{
    return new TFrameKeeper(window, style);
}

std::pair<unsigned, unsigned> TFrameKeeper::MotifHints(TFrameStyle style)
{
    unsigned functions = kFunctionMove | kFunctionClose;
    unsigned decorations = kDecorBorder | kDecorTitle;
    if (!style.fixedSize) {
        functions |= kFunctionResize;
        decorations |= kDecorResizeHandle;
    }
    if (style.systemMenu) decorations |= kDecorMenu;
    return {functions, decorations};
}

bool TFrameKeeper::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::WinIdChange:
            WatchNativeWindow();
            break;
        case QEvent::Show:
            // Sent before the window is mapped: the window manager reads the
            // hints as it first frames the window.
            WatchNativeWindow();
            WriteMotifHints();
            break;
        case QEvent::Resize:
            // A released window takes its constraint up again once it is back
            // at its own size, having left it.
            if (released_) {
                const QSize size = static_cast<QResizeEvent*>(event)->size();
                if (size != fixedClient_) {
                    leftSize_ = true;
                } else if (leftSize_ && !(window_->windowState() & kNotOffered)) {
                    released_ = false;
                    window_->setFixedSize(fixedClient_);
                }
            }
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void TFrameKeeper::WatchNativeWindow()
{
    QWindow* handle = window_->windowHandle();
    if (watching_ || handle == nullptr) return;
    watching_ = true;
    handle->setBaseSize(QSize(0, 0));
    // Emitted as the state is asked for, before the window system answers,
    // and again when it reports the state.
    connect(handle, &QWindow::windowStateChanged, this, &TFrameKeeper::StateChanged);
}

void TFrameKeeper::StateChanged(Qt::WindowState state)
{
    if (!(state & kNotOffered)) return;
    // Only a Wayland compositor imposes its size; X11 window managers keep
    // to the size hints, and a constraint let go there would let the frame
    // be resized.
    const bool imposed = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    if (imposed && !released_ && window_->minimumSize() == window_->maximumSize()) {
        fixedClient_ = window_->minimumSize();
        released_ = true;
        leftSize_ = false;
        window_->setMinimumSize(0, 0);
        window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    // Undone once the window system has answered; asked again if the answer
    // comes after this.
    QTimer::singleShot(0, this, [this] {
        QWindow* handle = window_->windowHandle();
        if (handle != nullptr && (handle->windowStates() & kNotOffered)) {
            handle->setWindowStates(handle->windowStates() & ~kNotOffered);
        }
    });
}

void TFrameKeeper::WriteMotifHints() const
{
#ifdef SHAFT_HAVE_XCB
    // Only the X11 platform itself: others may answer for X11 too.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || window_->windowHandle() == nullptr) return;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) return;
    static constexpr char kName[] = "_MOTIF_WM_HINTS";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof kName - 1, kName), nullptr);
    if (atom == nullptr) return;
    const auto [functions, decorations] = MotifHints(style_);
    const uint32_t hints[5] = {kHintFunctions | kHintDecorations, functions, decorations, 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window_->winId()),
                        atom->atom, atom->atom, 32, 5, hints);
    std::free(atom);
#endif
}
