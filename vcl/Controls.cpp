// Painting, sizing and input of the controls (see Controls.h).
#include "Controls.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include <QApplication>
#include <QFocusEvent>
#include <QStyleHints>
#include <QHash>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStylePainter>
#include <QTextLayout>

#include "Colors.h"

namespace {

void DrawCaption(QPainter& painter, QPoint baseline, const QString& text, const QFont& font, bool overstrike)
{
    painter.setFont(font);
    painter.drawText(baseline, text);
    if (overstrike) painter.drawText(baseline + QPoint(1, 0), text);
}

int CaptionWidth(const QString& text, const QFont& font, bool overstrike)
{
    const int width = QFontMetrics(font).horizontalAdvance(text);
    return overstrike && !text.isEmpty() ? width + 1 : width;
}

}  // namespace

// ---- TLabel

TLabel::TLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setMargin(0);
    setIndent(0);
    setWordWrap(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setAutoFillBackground(false);
    layoutFont_ = font();
}

void TLabel::SetCaption(const QString& caption)
{
    if (caption == text()) return;
    setText(caption);
    if (polished_) FitToText();
    emit CaptionChanged(caption);
}

// Drawn here, on a baseline low enough for the caption's deepest glyph:
// some Persian fonts reach below the descent they declare.
void TLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (autoFillBackground()) painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::WindowText));
    const bool right = alignment() & Qt::AlignRight;
    const int x = right ? width() - captionWidth_ : 0;
    DrawCaption(painter, QPoint(x, baseline_), text(), font(), overstrike_);
    if (!hasSelectedText()) return;
    // The selected part again, in the selection's colours over its band.
    const QString before = text().left(selectionStart());
    const QString selected = selectedText();
    const int from = x + QFontMetrics(font()).horizontalAdvance(before);
    const int to = x + CaptionWidth(before + selected, font(), overstrike_);
    const QRect band(from, 0, to - from, height());
    painter.fillRect(band, palette().color(QPalette::Highlight));
    painter.setClipRect(band);
    painter.setPen(palette().color(QPalette::HighlightedText));
    DrawCaption(painter, QPoint(x, baseline_), text(), font(), overstrike_);
}

// The text control that selects is made when the mouse first comes over
// the caption, not with the window: it costs as much as a window's fonts.
void TLabel::SetSelectable(bool selectable)
{
    if (selectable == selectable_) return;
    selectable_ = selectable;
    if (!selectable) setTextInteractionFlags(Qt::NoTextInteraction);
    setFocusPolicy(Qt::NoFocus);  // the keyboard focus stays where it is
    if (selectable) {
        setCursor(Qt::IBeamCursor);
    } else {
        unsetCursor();
    }
}

void TLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!Selectable() || event->button() != Qt::LeftButton) {
        QLabel::mouseDoubleClickEvent(event);
        return;
    }
    setSelection(0, static_cast<int>(text().size()));
    update();
}

void TLabel::SetFontStyle(const TFontStyle& style)
{
    style_ = style;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, style.color);
    setPalette(p);
    if (polished_) ApplyFont();
}

// The font for the screen's ratio, with the layout's font (ratio 1) kept
// for the line's height, then the fit.
void TLabel::ApplyFont()
{
    layoutFont_ = MakeFont(style_);
    setFont(ratio_ == 1 ? layoutFont_ : MakeFont(style_, ratio_));
    overstrike_ = BoldDrawnTwice(font());
    FitToText();
}

// The size the caption takes; Qt gives it to a label shown for the first
// time that was never sized, which a label measured only when polished is.
QSize TLabel::sizeHint() const
{
    ensurePolished();
    return fittedSize_.isValid() ? fittedSize_ : QLabel::sizeHint();
}

bool TLabel::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (selectable_ && !(textInteractionFlags() & Qt::TextSelectableByMouse)) {
            setTextInteractionFlags(Qt::TextSelectableByMouse);
            setFocusPolicy(Qt::NoFocus);
        }
        break;
    default:
        break;
    }
    // Qt asks each new widget to polish itself at the event loop's first
    // turn. A label of a hidden window waits instead until its window is
    // shown or readied: the brochure's fonts are not made before the main
    // window has painted.
    if (event->type() == QEvent::PolishRequest && !window()->isVisible()) return true;
    if (event->type() == QEvent::Polish && !polished_) {
        polished_ = true;
        ApplyFont();
    }
    return QLabel::event(event);
}

void TLabel::SetScreenRatio(qreal devicePixelRatio)
{
    if (devicePixelRatio == ratio_) return;
    ratio_ = devicePixelRatio;
    if (polished_) ApplyFont();
}

void TLabel::SetTransparent(bool transparent, const QColor& background)
{
    setAutoFillBackground(!transparent);
    if (!transparent) {
        QPalette p = palette();
        p.setColor(QPalette::Window, background);
        setPalette(p);
    }
}

void TLabel::SetBiDiMode(TBiDiMode mode)
{
    biDiMode_ = mode;
    const bool rtl = mode == TBiDiMode::bdRightToLeft;
    setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    setAlignment((rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
}

void TLabel::FitToText()
{
    const QFontMetrics metrics(font());
    const QRect ink = metrics.tightBoundingRect(text());
    // A stand-in face keeps the line of the font the layout was made with:
    // the same baseline and at least the same height.
    const QFontMetrics layoutMetrics(layoutFont_);
    const int above = std::max({metrics.ascent(), layoutMetrics.ascent(), -ink.top()});
    const int below = std::max({metrics.descent(), layoutMetrics.descent(), ink.bottom() + 1});
    baseline_ = above;
    captionWidth_ = CaptionWidth(text(), font(), overstrike_);
    const QSize size(std::max(1, captionWidth_), above + below);
    fittedSize_ = size;
    const bool keepRight = biDiMode_ == TBiDiMode::bdRightToLeft && fitted_;
    fitted_ = true;
    if (keepRight) {
        const int right = geometry().right();
        setGeometry(right + 1 - size.width(), y(), size.width(), size.height());
        return;
    }
    resize(size);
}

void TLabel::Announce()
{
    if (announcement_ == nullptr) announcement_ = new TAnnouncement(this);
    announcement_->Announce(text(), accessibleDescription());
}

// ---- TAnnouncement

TAnnouncement::TAnnouncement(QWidget* parent) : QWidget(parent)
{
    setObjectName("announcement");
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 0, 0);
    hide();
}

void TAnnouncement::Announce(const QString& news, const QString& what)
{
    setAccessibleName(news);
    setAccessibleDescription(what);
    hide();
    show();
}

// ---- TImage

TImage::TImage(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

// Decoded when first painted; a picture the control takes its size from is
// measured here, from its header where it can be, else by decoding it.
void TImage::SetPicture(const TPicture& picture)
{
    picture_ = picture;
    if (autoSize_ && !picture_.IsNull()) {
        const QSize stored = picture_.StoredSize();
        resize(stored.isValid() ? stored : picture_.At(1, transparent_).size());
    }
    update();
}

void TImage::SetStretch(bool stretch)
{
    stretch_ = stretch;
    update();
}

void TImage::SetTransparent(bool transparent)
{
    transparent_ = transparent;
    SetPicture(picture_);
}

void TImage::SetAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    SetPicture(picture_);
}

// Stretched pictures are scaled without smoothing at every ratio. An
// unstretched one is drawn pixel for pixel where its rendering's ratio is the
// screen's, and smoothly scaled between ratios (2x drawn at 1.25 or 1.5).
void TImage::paintEvent(QPaintEvent*)
{
    if (picture_.IsNull()) return;
    const qreal ratio = devicePixelRatioF();
    const QImage shown = stretch_ ? picture_.Stretched(size(), ratio, transparent_) : picture_.At(ratio, transparent_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !stretch_ && shown.devicePixelRatio() != ratio);
    if (stretch_) {
        painter.drawImage(rect(), shown);
    } else {
        painter.drawImage(0, 0, shown);
    }
}

void TImage::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton;
}

void TImage::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click) emit Click();
}

// ---- TBevel

TBevel::TBevel(QWidget* parent) : QWidget(parent) {}

void TBevel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(0, 0, width(), 1, ColorFromName("clBtnHighlight"));
    painter.fillRect(0, 1, width(), 1, ColorFromName("clBtnShadow"));
}

// ---- TEdit

TEdit::TEdit(QWidget* parent) : QLineEdit(parent)
{
    // The box takes any text, however long: Qt's default limit (32,767
    // characters) would cut a paste short without a word.
    setMaxLength(std::numeric_limits<int>::max());
    connect(this, &QLineEdit::textChanged, this, [this] {
        rightToLeft_ = -1;
        RestartBlink();
    });
    connect(this, &QLineEdit::cursorPositionChanged, this, &TEdit::RestartBlink);
    connect(this, &QLineEdit::textChanged, this, &TEdit::Change);
}

void TEdit::RestartBlink()
{
    caretShown_ = true;
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    if (IsLong() && hasFocus() && !isReadOnly() && flashTime >= 2) {
        blink_.start(flashTime / 2, this);
    } else {
        blink_.stop();
    }
}

void TEdit::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != blink_.timerId()) {
        QLineEdit::timerEvent(event);
        return;
    }
    caretShown_ = !caretShown_;
    update();
}

void TEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    blink_.stop();
}

// A long text's piece around the caret, laid out as one line, and where it
// is drawn: Qt's own geometry for its whole line, with the piece in its place.
struct TEdit::TPiece {
    std::unique_ptr<QTextLayout> layout;
    int start = 0;     // where the piece begins in the text
    QRect contents;    // the inside of the box, where the text may show
    QPoint topLeft;    // where the line is drawn
};

namespace {

// A piece does not begin inside a character: not at the second half of a
// surrogate pair nor at a mark that belongs to the character before it.
int PieceEdge(const QString& text, int at)
{
    const auto inCluster = [](QChar c) {
        const auto category = c.category();
        return c.isLowSurrogate() || category == QChar::Mark_NonSpacing ||
               category == QChar::Mark_SpacingCombining || category == QChar::Mark_Enclosing;
    };
    while (at > 0 && at < text.size() && inCluster(text[at])) --at;
    return at;
}

bool InWord(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c.category() == QChar::Punctuation_Connector;
}

}  // namespace

TEdit::TPiece TEdit::ShownPiece()
{
    const QString all = text();
    const int caret = cursorPosition();
    if (rightToLeft_ < 0) rightToLeft_ = all.isRightToLeft() ? 1 : 0;  // as Qt reads it, from the whole text

    TPiece piece;
    piece.start = PieceEdge(all, std::max(0, caret - kPieceReach));
    const int end = PieceEdge(all, std::min<int>(static_cast<int>(all.size()), caret + kPieceReach));
    piece.layout = std::make_unique<QTextLayout>(all.mid(piece.start, end - piece.start), font());
    QTextOption option;
    option.setTextDirection(rightToLeft_ ? Qt::RightToLeft : Qt::LeftToRight);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    piece.layout->setTextOption(option);
    piece.layout->beginLayout();
    const QTextLine line = piece.layout->createLine();
    piece.layout->endLayout();

    // Qt's line edit: its text margins, 2 pixels across inside them, and the
    // line as tall as the ink of what it shows, centred (no box here sets
    // another alignment).
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    piece.contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins());
    const QRect& r = piece.contents;
    const QFontMetrics metrics = fontMetrics();
    const int height = std::max(metrics.boundingRect(piece.layout->text()).height(), metrics.height());
    const QRect lineRect(r.x() + 2, r.y() + (r.height() - height + 1) / 2, r.width() - 4, height);

    // Scrolled as Qt scrolls: the view stays while the caret is in sight,
    // else it moves just enough to show it, and the end of the text is not
    // left short of the right edge.
    const int width = lineRect.width();
    const int caretX = qRound(line.cursorToX(caret - piece.start));
    const int widthUsed = qRound(line.naturalTextWidth()) + 1;
    int scroll = viewLeft_ >= piece.start && viewLeft_ <= end ? qRound(line.cursorToX(viewLeft_ - piece.start)) + viewDelta_
                 : viewLeft_ > end                            ? caretX
                                                              : caretX - width + 1;
    if (caretX - scroll >= width)
        scroll = caretX - width + 1;
    else if (caretX - scroll < 0 && scroll < widthUsed)
        scroll = caretX;
    else if (end == all.size() && widthUsed - scroll < width)
        scroll = widthUsed - width + 1;
    else
        scroll = std::max(0, scroll);
    viewLeft_ = piece.start + line.xToCursor(scroll, QTextLine::CursorOnCharacter);
    viewDelta_ = scroll - qRound(line.cursorToX(viewLeft_ - piece.start));

    piece.topLeft = lineRect.topLeft() - QPoint(scroll, qRound(line.ascent()) - metrics.ascent());
    return piece;
}

void TEdit::paintEvent(QPaintEvent* event)
{
    if (!IsLong()) {
        QLineEdit::paintEvent(event);
        return;
    }
    const TPiece piece = ShownPiece();
    QPainter painter(this);
    const QPalette palette = this->palette();
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    painter.setClipRect(piece.contents);

    QList<QTextLayout::FormatRange> selections;
    if (hasSelectedText()) {
        const int from = std::max<int>(selectionStart(), piece.start);
        const int to = std::min<int>(selectionEnd(), piece.start + static_cast<int>(piece.layout->text().size()));
        if (from < to) {
            QTextLayout::FormatRange selection;
            selection.start = from - piece.start;
            selection.length = to - from;
            selection.format.setBackground(palette.brush(QPalette::Highlight));
            selection.format.setForeground(palette.brush(QPalette::HighlightedText));
            selections.append(selection);
        }
    }
    painter.setPen(palette.text().color());
    piece.layout->draw(&painter, piece.topLeft, selections, piece.contents);
    if (hasFocus() && !isReadOnly() && caretShown_)
        piece.layout->drawCursor(&painter, piece.topLeft, cursorPosition() - piece.start,
                                 style()->pixelMetric(QStyle::PM_TextCursorWidth, &panel));
}

int TEdit::PositionAt(const TPiece& piece, int x) const
{
    return piece.start + piece.layout->lineAt(0).xToCursor(x - piece.topLeft.x());
}

// Qt's caret move: with mark, the selection runs from its anchor (the end
// the caret is not at) to the new position.
void TEdit::MoveCaret(int position, bool mark)
{
    if (!mark) {
        setCursorPosition(position);
        return;
    }
    const int caret = cursorPosition();
    const int anchor = !hasSelectedText()              ? caret
                       : caret == selectionStart()     ? selectionEnd()
                                                       : selectionStart();
    setSelection(anchor, position - anchor);
}

void TEdit::mousePressEvent(QMouseEvent* event)
{
    if (!IsLong() || event->button() == Qt::RightButton) {
        QLineEdit::mousePressEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    if (sinceDoubleClick_.isValid() && sinceDoubleClick_.elapsed() < QApplication::doubleClickInterval() &&
        (at - doubleClickAt_).manhattanLength() < QApplication::startDragDistance()) {
        sinceDoubleClick_.invalidate();
        selectAll();
        return;
    }
    MoveCaret(PositionAt(ShownPiece(), at.x()), event->modifiers() & Qt::ShiftModifier);
}

void TEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (!IsLong()) {
        QLineEdit::mouseMoveEvent(event);
        return;
    }
    if (event->buttons() & Qt::LeftButton) MoveCaret(PositionAt(ShownPiece(), qRound(event->position().x())), true);
}

// The word under the mouse, as Qt finds it, and whole even where it runs
// past the piece.
void TEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!IsLong() || event->button() != Qt::LeftButton) {
        QLineEdit::mouseDoubleClickEvent(event);
        return;
    }
    const TPiece piece = ShownPiece();
    const QString shown = piece.layout->text();
    const int at = PositionAt(piece, qRound(event->position().x())) - piece.start;
    const int begin = piece.layout->previousCursorPosition(std::min<int>(at + 1, static_cast<int>(shown.size())),
                                                           QTextLayout::SkipWords);
    int end = piece.layout->nextCursorPosition(begin, QTextLayout::SkipWords);
    while (end > at && shown[end - 1].isSpace()) --end;

    const QString all = text();
    int from = piece.start + begin;
    int to = piece.start + end;
    if (begin == 0) while (from > 0 && InWord(all[from - 1])) --from;
    if (end == shown.size()) while (to < all.size() && InWord(all[to])) ++to;
    setSelection(from, to - from);
    doubleClickAt_ = event->position().toPoint();
    sinceDoubleClick_.start();
}

void TEdit::SetNamingLabel(TLabel* label)
{
    const auto name = [this](const QString& caption) {
        QString n = caption.trimmed();
        if (n.endsWith(':')) n.chop(1);
        setAccessibleName(n.trimmed());
    };
    name(label->Caption());
    connect(label, &TLabel::CaptionChanged, this, name);
}

void TEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    RestartBlink();
    switch (event->reason()) {
    case Qt::MouseFocusReason:
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        break;  // a click places the caret; returning to the window keeps the selection
    default:
        selectAll();
    }
}

// ---- TRadioButton

TRadioButton::TRadioButton(QWidget* parent) : QRadioButton(parent)
{
    setAutoExclusive(false);
    setFocusPolicy(Qt::ClickFocus);
    connect(this, &QAbstractButton::toggled, this, &TRadioButton::Toggled);
}

void TRadioButton::Toggled(bool checked)
{
    setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);  // only the checked one is a tab stop
    if (!checked) return;
    for (auto* sibling : parentWidget()->findChildren<TRadioButton*>(Qt::FindDirectChildrenOnly)) {
        if (sibling != this) sibling->setChecked(false);
    }
    emit Click();
}

void TRadioButton::nextCheckState()
{
    setChecked(true);
}

void TRadioButton::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_Left && key != Qt::Key_Right) {
        QRadioButton::keyPressEvent(event);
        return;
    }
    const auto group = parentWidget()->findChildren<TRadioButton*>(Qt::FindDirectChildrenOnly);
    const qsizetype at = group.indexOf(this);
    const qsizetype step = (key == Qt::Key_Up || key == Qt::Key_Left) ? -1 : 1;
    TRadioButton* next = group[(at + step + group.size()) % group.size()];
    next->setFocus(Qt::OtherFocusReason);
    next->setChecked(true);
}

// ---- TBitBtn

TBitBtn::TBitBtn(QWidget* parent) : QPushButton(parent)
{
    setAutoDefault(false);
    setDefault(false);
    connect(this, &QAbstractButton::clicked, this, &TBitBtn::Click);
}

void TBitBtn::SetCaption(const QString& caption)
{
    caption_ = caption;
    setText(caption);
    update();
}

void TBitBtn::SetFontStyle(const TFontStyle& style)
{
    style_ = style;
    styled_ = true;
    setFont(MakeFont(style, ratio_));
    overstrike_ = BoldDrawnTwice(font());
    captionColor_ = style.color;
    update();
}

void TBitBtn::SetScreenRatio(qreal devicePixelRatio)
{
    if (devicePixelRatio == ratio_) return;
    ratio_ = devicePixelRatio;
    if (styled_) SetFontStyle(style_);
}

void TBitBtn::SetGlyph(const TPicture& glyph)
{
    glyph_ = glyph;
    update();
}

void TBitBtn::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButtonBevel, option);

    const QFontMetrics metrics(font());
    const QSize text(CaptionWidth(caption_, font(), overstrike_), caption_.isEmpty() ? 0 : metrics.height());
    const QImage shown = glyph_.At(devicePixelRatioF(), true);
    const QSize glyph = shown.deviceIndependentSize().toSize();
    const int gap = (glyph.isEmpty() || caption_.isEmpty()) ? 0 : spacing_;
    const int shift = isDown() ? 1 : 0;
    QPoint glyphAt;
    QPoint textAt;
    if (layout_ == TButtonLayout::blGlyphLeft) {
        const int left = (width() - (glyph.width() + gap + text.width())) / 2;
        glyphAt = {left, (height() - glyph.height()) / 2};
        textAt = {left + glyph.width() + gap, (height() - text.height()) / 2};
    } else {
        const int top = (height() - (glyph.height() + gap + text.height())) / 2;
        const bool glyphFirst = layout_ == TButtonLayout::blGlyphTop;
        glyphAt = {(width() - glyph.width()) / 2, glyphFirst ? top : top + text.height() + gap};
        textAt = {(width() - text.width()) / 2, glyphFirst ? top + glyph.height() + gap : top};
    }
    if (!shown.isNull()) painter.drawImage(glyphAt + QPoint(shift, shift), shown);
    painter.setPen(isEnabled() ? captionColor_ : palette().color(QPalette::Disabled, QPalette::ButtonText));
    DrawCaption(painter, textAt + QPoint(shift, shift + metrics.ascent()), caption_, font(), overstrike_);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(4, 4, -4, -4);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

void TBitBtn::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}
