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
        TFormReader::Read(document.object(), {*this, *canvas_, *graphicLayer_, fontRatio_});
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
    connect(TWindowFrame::Attach(this, {layout.fixedSize, layout.systemMenu}), &TWindowFrame::FrameReported, this,
            &TForm::FrameReported);
    move(layout.position);
    position_ = layout.position;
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
    // The native window now: the window system tells its frame before the
    // first showing.
    winId();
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
            // once the caption has taken the mouse's selection
            QMetaObject::invokeMethod(
                this,
                [this] {
                    const bool any = std::any_of(selectableLabels_.begin(), selectableLabels_.end(),
                                                 [](TLabel* label) { return label->hasSelectedText(); });
                    if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget()); any && edit != nullptr) {
                        edit->deselect();
                    }
                },
                Qt::QueuedConnection);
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
    const QMargins frame = TWindowFrame::ReportedFrame(this);
    if (!shownBefore_) {
        shownBefore_ = true;
        framed_ = !frame.isNull();
        FocusFirstTabStop();
        FitToFrame(frame, position_, true);
        return;
    }
    FitToFrame(frame, frameGeometry().topLeft(), false);
    // The control that had the focus when the window was closed has it again,
    // shown as the first showing shows it.
    if (!focusAtClosing_.isNull() && focusAtClosing_->window() == this) {
        setAttribute(Qt::WA_KeyboardFocusChange);
        focusAtClosing_->setFocus(Qt::OtherFocusReason);
    }
}

// A window manager that tells the frame only once it has mapped the window:
// the first showing's fit is made again with that frame, once.
void TForm::FrameReported()
{
    if (!shownBefore_ || framed_ || !isVisible()) return;
    framed_ = true;
    FitToFrame(TWindowFrame::ReportedFrame(this), frameGeometry().topLeft(), true);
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

// The window within the screen's available area, with the frame the window
// system reports (none where it has told none): at the first showing with
// the client size its outer size leaves inside that frame, and the frame at
// the place asked for, moved just enough to lie within the area. The frame's
// place is asked for as such, so the title bar lies where it is asked
// whatever frame is drawn (see PlaceFrame).
void TForm::FitToFrame(const QMargins& frame, QPoint at, bool sizeFromOuter)
{
    const QScreen* on = QGuiApplication::screenAt(at);
    if (on == nullptr) on = screen();
    const QRect area = on != nullptr ? on->availableGeometry() : QRect();
    if (sizeFromOuter && !outerSize_.isEmpty()) resize(ClientSizeFor(outerSize_, frame, area, designClient_));
    const QRect framed(at, size().grownBy(frame));
    PlaceFrame(this, area.isValid() ? FitOnScreen(framed, area) : at);
}

// Bitmap-only fonts are exact at a ratio of 1 only (see MakeFont): the
// captions and the edit boxes take the fonts made for the screen's ratio.
void TForm::ApplyScreenRatio()
{
    const qreal ratio = devicePixelRatioF();
    if (ratio == fontRatio_) return;
    fontRatio_ = ratio;
    setFont(MakeFont(font_, ratio));
    for (TLabel* label : graphicLayer_->findChildren<TLabel*>()) label->SetScreenRatio(ratio);
    for (TBitBtn* button : canvas_->findChildren<TBitBtn*>()) button->SetScreenRatio(ratio);
}

void TForm::hideEvent(QHideEvent* event)
{
    if (focusWidget() != nullptr) focusAtClosing_ = focusWidget();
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
