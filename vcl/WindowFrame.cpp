// The window frame (see WindowFrame.h).
#include "WindowFrame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#ifdef SHAFT_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

namespace {

// The states no window offers.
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

#ifdef SHAFT_HAVE_XCB
// The X11 connection where the platform is X11 itself (others may answer
// for X11 too), else null.
xcb_connection_t* X11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    if (reply == nullptr) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}
#endif

}  // namespace

TWindowFrame::TWindowFrame(QWidget* window, TFrameStyle style) : QObject(window), window_(window), style_(style)
{
    window_->installEventFilter(this);
    if (window_->windowHandle() != nullptr) NativeWindowMade();
}

TWindowFrame::~TWindowFrame()
{
    if (extentsAtom_ != 0) qApp->removeNativeEventFilter(this);
}

TWindowFrame* TWindowFrame::Attach(QWidget* window, TFrameStyle style)
{
    return new TWindowFrame(window, style);
}

QMargins TWindowFrame::ReportedFrame(const QWidget* window)
{
#ifdef SHAFT_HAVE_XCB
    if (xcb_connection_t* connection = X11Connection(); connection != nullptr && window->windowHandle() != nullptr) {
        const xcb_atom_t atom = Atom(connection, "_NET_FRAME_EXTENTS");
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, static_cast<xcb_window_t>(window->winId()), atom, XCB_ATOM_CARDINAL, 0, 4),
            nullptr);
        QMargins frame;
        if (reply != nullptr && reply->type == XCB_ATOM_CARDINAL && reply->format == 32 && reply->value_len == 4) {
            const auto* extents = static_cast<const uint32_t*>(xcb_get_property_value(reply));  // left, right, top, bottom
            const qreal ratio = window->devicePixelRatioF();
            const auto logical = [ratio](uint32_t pixels) { return qRound(pixels / ratio); };
            frame = QMargins(logical(extents[0]), logical(extents[2]), logical(extents[1]), logical(extents[3]));
        }
        std::free(reply);
        return frame;
    }
#endif
    return window->windowHandle() != nullptr ? window->windowHandle()->frameMargins() : QMargins();
}

bool TWindowFrame::nativeEventFilter(const QByteArray& type, void* message, qintptr*)
{
#ifdef SHAFT_HAVE_XCB
    if (extentsAtom_ == 0 || type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY) return false;
    const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    if (property->atom == extentsAtom_ && property->state == XCB_PROPERTY_NEW_VALUE &&
        property->window == static_cast<xcb_window_t>(window_->winId())) {
        // once Qt has taken the event in too
        QMetaObject::invokeMethod(this, &TWindowFrame::FrameReported, Qt::QueuedConnection);
    }
#else
    (void)type;
    (void)message;
#endif
    return false;
}

std::pair<unsigned, unsigned> TWindowFrame::MotifHints(TFrameStyle style)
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

bool TWindowFrame::Imposed() const
{
    // Only a Wayland compositor imposes a size with a state; X11 window
    // managers keep to the size hints.
    return style_.fixedSize && QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool TWindowFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::WinIdChange:
            NativeWindowMade();
            break;
        case QEvent::Show:
            // Sent before the window is mapped: the window manager reads the
            // hints as it first frames the window.
            NativeWindowMade();
            WriteMotifHints();
            break;
        default:
            break;
        }
    } else if (watched == window_->windowHandle() && event->type() == QEvent::WindowStateChange &&
               event->spontaneous()) {
        // The window system's report of the state (on Wayland each
        // configure), not a state the program asked for.
        StateAnswered();
    }
    return QObject::eventFilter(watched, event);
}

void TWindowFrame::NativeWindowMade()
{
    QWindow* handle = window_->windowHandle();
    if (native_ || handle == nullptr || !window_->testAttribute(Qt::WA_WState_Created)) return;
    native_ = true;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) handle->setBaseSize(QSize(0, 0));
    // Emitted as the state is asked for, before the window system has
    // answered (and again as it answers, where the state changed meanwhile).
    connect(handle, &QWindow::windowStateChanged, this, &TWindowFrame::StateAsked);
    handle->installEventFilter(this);
    RequestFrameExtents();
#ifdef SHAFT_HAVE_XCB
    if (xcb_connection_t* connection = X11Connection()) {
        extentsAtom_ = Atom(connection, "_NET_FRAME_EXTENTS");
        qApp->installNativeEventFilter(this);
    }
#endif
}

void TWindowFrame::StateAsked(Qt::WindowState state)
{
    if (!Imposed() || !(state & Qt::WindowMaximized) || released_) return;
    // Let go before the compositor's maximised size arrives, which the window
    // must take (see the header).
    fixedClient_ = window_->minimumSize();
    released_ = true;
    window_->setMinimumSize(0, 0);
    window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void TWindowFrame::StateAnswered()
{
    QWindow* handle = window_->windowHandle();
    if (handle == nullptr) return;
    if (handle->windowStates() & kNotOffered) {
        // Left again, once this answer has been handled.
        QMetaObject::invokeMethod(
            this,
            [this] {
                QWindow* native = window_->windowHandle();
                if (native != nullptr && (native->windowStates() & kNotOffered)) {
                    native->setWindowStates(native->windowStates() & ~kNotOffered);
                }
            },
            Qt::QueuedConnection);
        return;
    }
    if (released_) {
        released_ = false;
        window_->setFixedSize(fixedClient_);
    } else if (Imposed()) {
        // Answered at its own size: a frame committed after the answer makes
        // it take effect (sway holds the size it asked for until then).
        window_->update();
    }
}

void TWindowFrame::WriteMotifHints() const
{
#ifdef SHAFT_HAVE_XCB
    xcb_connection_t* connection = X11Connection();
    if (connection == nullptr || window_->windowHandle() == nullptr) return;
    const xcb_atom_t atom = Atom(connection, "_MOTIF_WM_HINTS");
    if (atom == XCB_ATOM_NONE) return;
    const auto [functions, decorations] = MotifHints(style_);
    const uint32_t hints[5] = {kHintFunctions | kHintDecorations, functions, decorations, 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window_->winId()), atom, atom,
                        32, 5, hints);
#endif
}

// A window manager that does not know the request ignores it; one that does
// sets _NET_FRAME_EXTENTS on the window, which Qt reads as the frame margins.
void TWindowFrame::RequestFrameExtents() const
{
#ifdef SHAFT_HAVE_XCB
    xcb_connection_t* connection = X11Connection();
    if (connection == nullptr) return;
    const xcb_atom_t request = Atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (request == XCB_ATOM_NONE || screen == nullptr) return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window_->winId());
    message.type = request;
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
#endif
}

QPoint FitOnScreen(const QRect& frame, const QRect& available)
{
    const auto fit = [](int at, int length, int first, int areaLength) {
        return std::max(first, std::min(at, first + areaLength - length));
    };
    return {fit(frame.left(), frame.width(), available.left(), available.width()),
            fit(frame.top(), frame.height(), available.top(), available.height())};
}

void PlaceFrame(QWidget* window, QPoint frameTopLeft)
{
    if (window->frameGeometry().topLeft() == frameTopLeft) return;
    window->move(frameTopLeft);
    // With no frame reported yet, Qt takes the place asked for as the
    // client's; asked again as the frame's.
    QWindow* native = window->windowHandle();
    if (native != nullptr && native->frameMargins().isNull()) native->setFramePosition(frameTopLeft);
}

QSize ClientSizeFor(QSize outer, QMargins frame, const QRect& available, QSize layoutClient)
{
    const bool isFrame = !frame.isNull() && frame.left() >= 0 && frame.top() >= 0 && frame.right() >= 0 &&
                         frame.bottom() >= 0 && frame.left() + frame.right() < outer.width() &&
                         frame.top() + frame.bottom() < outer.height();
    if (!isFrame) frame = QMargins();
    QSize client = isFrame ? outer.shrunkBy(frame) : layoutClient;
    if (available.isValid()) client = client.boundedTo(available.size().shrunkBy(frame));
    return client.expandedTo(QSize(1, 1));
}
