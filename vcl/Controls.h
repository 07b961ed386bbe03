// The controls of the component layer, each a Qt widget named as in the
// window's layout (objectName) so tests and assistive technology find it.
//
// Pictures, labels and bevels are graphic controls: the form keeps them in
// one layer, drawn in creation order, under the edit boxes, buttons and radio
// buttons. Each control reports its events as a Qt signal; the form binds
// those signals to its handlers by name. Sizes and positions are logical
// pixels (96 dpi); pictures are drawn from the rendering that fits the
// device pixel ratio they are painted at, and captions with the fonts the
// form sets for its screen's ratio (SetScreenRatio).
#pragma once

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include "Fonts.h"
#include "Picture.h"

enum class TBiDiMode { bdLeftToRight, bdRightToLeft };

class TAnnouncement;

// A caption that sizes itself to its text, keeping its left edge (its right
// edge when reading right to left, once it has first been sized). Always
// plain text. Its font is made, and its text measured, when it is first
// polished (shown, or prepared ahead of showing), so a window created hidden
// costs no font work until then.
class TLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString caption READ Caption WRITE SetCaption)
public:
    explicit TLabel(QWidget* parent);
    QString Caption() const { return text(); }
    void SetCaption(const QString& caption);
    void SetFontStyle(const TFontStyle& style);
    // Draws the caption with the font style's font for that device pixel
    // ratio, and fits the label to it.
    void SetScreenRatio(qreal devicePixelRatio);
    void SetTransparent(bool transparent, const QColor& background);
    void SetBiDiMode(TBiDiMode mode);
    // The caption can be selected with the mouse (a drag, or a double click
    // for the whole caption) and copied; the label still takes no focus.
    void SetSelectable(bool selectable);
    bool Selectable() const { return selectable_; }
    void ClearSelection() { if (hasSelectedText()) setSelection(0, 0); }
    // Tells screen readers the caption now, as news: a label shown where
    // nothing focused changes (a result) is otherwise never spoken.
    void Announce();
    QSize sizeHint() const override;

signals:
    void CaptionChanged(const QString& caption);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void ApplyFont();
    void FitToText();
    TFontStyle style_;
    qreal ratio_ = 1;
    QFont layoutFont_;  // the style's font at a ratio of 1: the line's height
    bool polished_ = false;
    bool fitted_ = false;
    bool overstrike_ = false;  // bold drawn twice, one pixel apart
    int baseline_ = 0;          // low enough for the caption's deepest glyph
    int captionWidth_ = 0;
    QSize fittedSize_;
    TBiDiMode biDiMode_ = TBiDiMode::bdLeftToRight;
    bool selectable_ = false;
    TAnnouncement* announcement_ = nullptr;  // made at the first announcement
    using QLabel::setText;  // the caption's setter is SetCaption
};

// What a screen reader is to say at once, where nothing that has the focus
// changes: an invisible control (no size, never focused or clicked) that
// assistive technology sees as a notification, whose name is the news; each
// Announce shows it anew, and screen readers speak a notification as it
// appears.
class TAnnouncement : public QWidget {
    Q_OBJECT
public:
    explicit TAnnouncement(QWidget* parent);
    void Announce(const QString& news, const QString& what);
};

// The Unicode label: the same caption type, named for what the layout asks.
class TTntLabel : public TLabel {
    Q_OBJECT
public:
    using TLabel::TLabel;
};

class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent);
    void SetPicture(const TPicture& picture);
    const TPicture& Picture() const { return picture_; }
    void SetStretch(bool stretch);
    void SetTransparent(bool transparent);
    void SetAutoSize(bool autoSize);
    bool Clickable() const { return isSignalConnected(QMetaMethod::fromSignal(&TImage::Click)); }

signals:
    void Click();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TPicture picture_;
    bool stretch_ = false;
    bool transparent_ = false;
    bool autoSize_ = false;
    bool pressed_ = false;
};

// A raised line along the top edge: highlight row, then shadow row.
class TBevel : public QWidget {
    Q_OBJECT
public:
    explicit TBevel(QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
};

// Its text is Qt's (setText): a write of the text it already holds is no
// change and raises no change notice. It takes any text, however long. Qt's
// line edit measures and draws its whole line on every paint (a fifth of a
// second for a megabyte), so a text longer than kLongText characters is laid
// out only around the caret (kPieceReach either side) and drawn, scrolled and
// clicked from that piece, as Qt does with the whole line (a press in the
// selection places the caret: no drag), and its caret blinks at the
// system's rate. Shorter texts are Qt's own, pixel for pixel.
// (Where a glyph's advance is a fraction of a pixel, a long text may lie a
// fraction of a pixel from where Qt would draw the whole line.)
class TEdit : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int kLongText = 8192;
    static constexpr int kPieceReach = 4096;

    explicit TEdit(QWidget* parent);
    // The label in front of the box names it for assistive technology.
    void SetNamingLabel(TLabel* label);

signals:
    void Change();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    struct TPiece;
    bool IsLong() const { return text().size() > kLongText; }
    // Lays out the piece around the caret and scrolls it so the caret shows.
    TPiece ShownPiece();
    int PositionAt(const TPiece& piece, int x) const;
    void MoveCaret(int position, bool mark);
    // A long text's caret shown again and blinking from now, while the box has the focus.
    void RestartBlink();

    int viewLeft_ = -1;  // a long text's character at the left edge, -1 before its first paint
    int viewDelta_ = 0;  // and how far into it the view starts, in pixels
    int rightToLeft_ = -1;  // a long text's direction, read once for each text (-1: not yet)
    QBasicTimer blink_;
    bool caretShown_ = true;
    QPoint doubleClickAt_;           // a third click there soon after selects all
    QElapsedTimer sinceDoubleClick_;
};

// One checked per parent; Click whenever a button becomes checked, however
// it does (a click, a key, setChecked). Only the checked one is a tab stop.
// Its state is Qt's (setChecked).
class TRadioButton : public QRadioButton {
    Q_OBJECT
public:
    explicit TRadioButton(QWidget* parent);

signals:
    void Click();

protected:
    void nextCheckState() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Toggled(bool checked);
};

enum class TButtonLayout { blGlyphLeft, blGlyphTop, blGlyphBottom };

class TBitBtn : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(QString caption READ Caption WRITE SetCaption)
public:
    explicit TBitBtn(QWidget* parent);
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    void SetFontStyle(const TFontStyle& style);
    void SetScreenRatio(qreal devicePixelRatio);
    void SetGlyph(const TPicture& glyph);
    void SetLayout(TButtonLayout layout) { layout_ = layout; update(); }
    void SetSpacing(int spacing) { spacing_ = spacing; update(); }

signals:
    void Click();

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString caption_;
    TFontStyle style_;
    bool styled_ = false;  // the style has been set: its font is made
    qreal ratio_ = 1;
    QColor captionColor_ = Qt::black;
    TPicture glyph_;  // drawn keyed
    TButtonLayout layout_ = TButtonLayout::blGlyphLeft;
    int spacing_ = 4;
    bool overstrike_ = false;  // bold drawn twice, one pixel apart
    using QPushButton::setText;  // the caption's setter is SetCaption
};
