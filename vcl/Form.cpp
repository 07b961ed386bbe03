// Window geometry, scrolling, focus, modality and event binding of TForm.
#include "Form.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>

#include "Controls.h"
#include "FormReader.h"
#include "WindowFrame.h"

TForm::TForm(TFormHost& host, QString layoutResource)
    : QWidget(nullptr),
      host_(host),
      layoutResource_(std::move(layoutResource)),
      scroller_(new QScrollArea(this)),
      canvas_(new QWidget),
      graphicLayer_(new QWidget(canvas_))
{
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setWidgetResizable(false);
    scroller_->setWidget(canvas_);
    scroller_->setFocusPolicy(Qt::NoFocus);
    scroller_->viewport()->installEventFilter(this);
    canvas_->setObjectName("canvas");
    canvas_->setAutoFillBackground(true);
    graphicLayer_->setObjectName("graphicLayer");
    frameProbe_.setInterval(20);
    connect(&frameProbe_, &QTimer::timeout, this, [this] {
        ApplyOuterSize();
        if (frameKnown_ || ++frameProbes_ >= 150 || !isVisible()) frameProbe_.stop();
    });
}

TForm::~TForm() = default;

void TForm::Load()
{
    QFile file(layoutResource_);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("layout not found: " + layoutResource_.toStdString());
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (document.isNull()) {
        throw std::runtime_error(layoutResource_.toStdString() + ": " + error.errorString().toStdString());
    }
    // The fonts are made once, for the ratio of the screen the window is
    // expected on; showing it on another screen makes them again.
    const QScreen* screen = QGuiApplication::primaryScreen();
    fontRatio_ = screen != nullptr ? screen->devicePixelRatio() : 1;
    const TFormLayout layout =
        TFormReader::Read(document.object(), {*canvas_, *graphicLayer_, *this, fontRatio_});
    setObjectName(layout.name);
    setWindowTitle(layout.caption);
    // The main window is the application's own; every other window is a
    // dialog that belongs to the window it is shown over (see ShowModal).
    Qt::WindowFlags flags = host_.IsMainForm(this) ? Qt::Window : Qt::Dialog;
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (layout.systemMenu) flags |= Qt::WindowSystemMenuHint;
#ifdef Q_OS_WIN
    // Windows gives a fixed window a dialog frame, without a sizing border.
    if (layout.fixedSize) flags |= Qt::MSWindowsFixedSizeDialogHint;
#endif
    setWindowFlags(flags);
    if (layout.fixedSize) setFixedSize(layout.client);
    TFrameKeeper::Attach(this, {layout.fixedSize, layout.systemMenu});
    move(layout.position);
    designClient_ = layout.client;
    outerSize_ = layout.outer;
    font_ = layout.font;
    tabOrder_ = layout.tabOrder;
    clientAligned_ = layout.clientAligned;
    scrolls_ = !layout.fixedSize;
    if (!scrolls_) {
        scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

    resize(designClient_);
    scroller_->setGeometry(rect());
    UpdateScrollRange();
    for (const TEventBinding& binding : layout.events) {
        BindEvent(binding.control, binding.event, FindHandler(binding.handler));
    }
    WatchSelections();
    BindFields();
    if (!layout.onCreate.isEmpty()) host_.Dispatch(FindHandler(layout.onCreate));
}

THandler TForm::FindHandler(const QString& name)
{
    THandler handler = Handler(name);
    if (!handler) throw std::runtime_error(objectName().toStdString() + ": no handler " + name.toStdString());
    return handler;
}

void TForm::BindEvent(QObject* control, const QString& event, const THandler& handler)
{
    const auto call = [this, handler] { host_.Dispatch(handler); };
    if (event == "OnClick") {
        if (auto* image = qobject_cast<TImage*>(control)) {
            connect(image, &TImage::Click, this, call);
            return;
        }
        if (auto* radio = qobject_cast<TRadioButton*>(control)) {
            connect(radio, &TRadioButton::Click, this, call);
            return;
        }
        if (auto* button = qobject_cast<TBitBtn*>(control)) {
            connect(button, &TBitBtn::Click, this, call);
            return;
        }
    }
    if (event == "OnChange") {
        if (auto* edit = qobject_cast<TEdit*>(control)) {
            connect(edit, &TEdit::Change, this, call);
            return;
        }
    }
    throw std::runtime_error(control->objectName().toStdString() + " has no event " + event.toStdString());
}

QSize TForm::ScrollRange() const
{
    QSize range(0, 0);
    const auto extend = [&](QWidget* w) {
        if (w->isHidden()) return;
        if (std::find(clientAligned_.begin(), clientAligned_.end(), w) != clientAligned_.end()) return;
        range = range.expandedTo(QSize(w->geometry().right() + 1, w->geometry().bottom() + 1));
    };
    for (QWidget* w : graphicLayer_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) extend(w);
    for (QWidget* w : canvas_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w != graphicLayer_) extend(w);
    }
    return range;
}

void TForm::UpdateScrollRange()
{
    if (updatingRange_) return;
    updatingRange_ = true;
    // A window that does not scroll clips its controls at the client edge.
    const QSize range = scrolls_ ? ScrollRange() : QSize(0, 0);
    // Scroll bars take room from the viewport; settle in two passes.
    QSize area = size();
    for (int pass = 0; pass < 2; ++pass) {
        const bool horizontal = range.width() > area.width();
        const bool vertical = range.height() > area.height();
        area = size() - QSize(vertical ? scroller_->verticalScrollBar()->sizeHint().width() : 0,
                              horizontal ? scroller_->horizontalScrollBar()->sizeHint().height() : 0);
    }
    const QSize canvasSize = range.expandedTo(area);
    canvas_->resize(canvasSize);
    graphicLayer_->setGeometry(0, 0, canvasSize.width(), canvasSize.height());
    for (QWidget* w : clientAligned_) w->setGeometry(0, 0, canvasSize.width(), canvasSize.height());
    updatingRange_ = false;
}

// A selectable caption shares the copy key with the control that has the
// focus, which it never takes: the selection made last is the one copied.
// Selecting in a caption takes the selection away from an edit box (its
// text stays), and typing or clicking anywhere else clears the caption's.
void TForm::WatchSelections()
{
    for (TLabel* label : graphicLayer_->findChildren<TLabel*>()) {
        if (label->Selectable()) selectableLabels_.push_back(label);
    }
    if (selectableLabels_.empty()) return;
    installEventFilter(this);
    for (QWidget* control : canvas_->findChildren<QWidget*>()) {
        if (control->focusPolicy() != Qt::NoFocus) control->installEventFilter(this);
    }
    for (TLabel* label : selectableLabels_) label->installEventFilter(this);
}

bool TForm::SelectionEvent(QObject* watched, QEvent* event)
{
    const bool fromLabel = std::find(selectableLabels_.begin(), selectableLabels_.end(), watched) !=
                           selectableLabels_.end();
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        const auto selected = std::find_if(selectableLabels_.begin(), selectableLabels_.end(),
                                           [](TLabel* label) { return label->hasSelectedText(); });
        if (key->matches(QKeySequence::Copy) && selected != selectableLabels_.end()) {
            if (event->type() == QEvent::KeyPress) QGuiApplication::clipboard()->setText((*selected)->selectedText());
            event->accept();
            return true;
        }
        const bool modifierAlone = key->key() == Qt::Key_Control || key->key() == Qt::Key_Shift ||
                                   key->key() == Qt::Key_Alt || key->key() == Qt::Key_Meta;
        if (event->type() == QEvent::KeyPress && !modifierAlone) {
            for (TLabel* label : selectableLabels_) label->ClearSelection();
        }
        return false;
    }
    case QEvent::MouseButtonPress:
        if (!fromLabel) {
            for (TLabel* label : selectableLabels_) label->ClearSelection();
        }
        return false;
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        if (fromLabel) {
            // after the caption has taken the mouse's selection
            QTimer::singleShot(0, this, [this] {
                const bool any = std::any_of(selectableLabels_.begin(), selectableLabels_.end(),
                                             [](TLabel* label) { return label->hasSelectedText(); });
                if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget()); any && edit != nullptr) {
                    edit->deselect();
                }
            });
        }
        return false;
    default:
        return false;
    }
}

bool TForm::eventFilter(QObject* watched, QEvent* event)
{
    if (!selectableLabels_.empty() && SelectionEvent(watched, event)) return true;
    if (watched != scroller_->viewport()) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
        UpdateScrollRange();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    scroller_->setGeometry(rect());
    UpdateScrollRange();
}

void TForm::FocusFirstTabStop()
{
    for (QWidget* w : tabOrder_) {
        if (!w->isHidden() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            // The focus is shown from the first showing, not only once a key
            // has moved it.
            setAttribute(Qt::WA_KeyboardFocusChange);
            w->setFocus(Qt::OtherFocusReason);
            if (auto* edit = qobject_cast<TEdit*>(w)) edit->selectAll();
            return;
        }
    }
}

void TForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    ApplyScreenRatio();
    KeepOnScreen();
    if (shownBefore_) return;
    shownBefore_ = true;
    FocusFirstTabStop();
    ApplyOuterSize();
    if (!frameKnown_) frameProbe_.start();
}

bool TForm::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ScreenChangeInternal:
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    case QEvent::DevicePixelRatioChange:
#endif
        ApplyScreenRatio();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool IsFrame(const QMargins& margins, QSize outer)
{
    if (margins.isNull()) return false;
    if (margins.left() < 0 || margins.top() < 0 || margins.right() < 0 || margins.bottom() < 0) return false;
    return 2 * (margins.left() + margins.right()) < outer.width() &&
           2 * (margins.top() + margins.bottom()) < outer.height();
}

// The outer size asked for becomes a client size once the window system
// reports the frame, which some report only after the window is mapped; a
// window that scrolls takes no more than the screen's available area leaves
// it. With the frame known, the window is kept on the screen once more.
// Asked from the frame probe's timer, between batches of the window system's
// notices, never from a move or resize notice: within the batch that frames
// the window Qt briefly takes the window's place inside its new frame for
// its place on the screen, and a resize then would send the window to the
// screen's corner.
void TForm::ApplyOuterSize()
{
    if (frameKnown_ || !isVisible() || windowHandle() == nullptr) return;
    const QMargins frame = windowHandle()->frameMargins();
    const QSize framed = outerSize_.isEmpty() ? size().grownBy(frame) : outerSize_;
    if (!IsFrame(frame, framed)) return;
    frameKnown_ = true;
    if (!outerSize_.isEmpty()) {
        QSize client = outerSize_.shrunkBy(frame);
        if (scrolls_ && screen() != nullptr) {
            client = client.boundedTo(screen()->availableGeometry().size().shrunkBy(frame));
        }
        resize(client);
    }
    KeepOnScreen();
}

QPoint FitOnScreen(const QRect& frame, const QRect& available)
{
    const auto fit = [](int at, int length, int first, int areaLength) {
        return std::max(first, std::min(at, first + areaLength - length));
    };
    return {fit(frame.left(), frame.width(), available.left(), available.width()),
            fit(frame.top(), frame.height(), available.top(), available.height())};
}

// The frame is the outer size asked for until the window system has
// reported the real one. The window moves by the frame's shift, so an axis
// on which it fits keeps its position exactly.
void TForm::KeepOnScreen()
{
    QRect frame = frameGeometry();
    if (!frameKnown_ && !outerSize_.isEmpty()) frame.setSize(outerSize_);
    const QScreen* on = QGuiApplication::screenAt(frame.topLeft());
    if (on == nullptr) on = screen();
    if (on == nullptr) return;
    const QPoint shift = FitOnScreen(frame, on->availableGeometry()) - frame.topLeft();
    if (!shift.isNull()) move(pos() + shift);
}

// Bitmap-only fonts are exact at a ratio of 1 only (see MakeFont): the
// captions and the edit boxes take the fonts made for the screen's ratio.
void TForm::ApplyScreenRatio()
{
    const qreal ratio = devicePixelRatioF();
    if (ratio == fontRatio_) return;
    fontRatio_ = ratio;
    canvas_->setFont(MakeFont(font_, ratio));
    for (TLabel* label : graphicLayer_->findChildren<TLabel*>()) label->SetScreenRatio(ratio);
    for (TBitBtn* button : canvas_->findChildren<TBitBtn*>()) button->SetScreenRatio(ratio);
}

void TForm::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous()) emit Hidden();
}

void TForm::closeEvent(QCloseEvent* event)
{
    event->accept();  // closing only hides; the window lives on
    if (host_.IsMainForm(this)) host_.MainFormClosed();
}

int TForm::ShowModal()
{
    // The window belongs to the one it blocks: it stays above it and goes
    // with it when that one is minimised.
    QWidget* owner = host_.WindowToBlock();
    winId();
    if (owner != nullptr && owner != this && windowHandle() != nullptr) {
        windowHandle()->setTransientParent(owner->window()->windowHandle());
    }
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    if (isVisible()) {
        QEventLoop loop;
        connect(this, &TForm::Hidden, &loop, &QEventLoop::quit);
        loop.exec();
    }
    setWindowModality(Qt::NonModal);
    return 0;
}
