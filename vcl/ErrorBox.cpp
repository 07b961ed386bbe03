// Layout and sizing of the error box (see ErrorBox.h): the text area takes
// the message's natural width up to a limit and its wrapped height up to
// what the screen leaves; beyond that it scrolls.
#include "ErrorBox.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

#include "WindowFrame.h"

namespace {

constexpr int kMaxTextWidth = 520;
// Room the window system's frame takes around the box, assumed before it is
// known (title bar and borders).
constexpr int kFrameAllowance = 48;

}  // namespace

TErrorBox::TErrorBox(const QString& title, const QString& text, QWidget* owner)
    : QDialog(owner), text_(text), icon_(new QLabel(this)), textArea_(new QPlainTextEdit(this)),
      ok_(nullptr)
{
    setObjectName("errorBox");
    setWindowTitle(title);
    setWindowModality(Qt::ApplicationModal);
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
#ifdef Q_OS_WIN
    flags |= Qt::MSWindowsFixedSizeDialogHint;  // a dialog frame, without a sizing border
#endif
    setWindowFlags(flags);
    TWindowFrame::Attach(this, {.fixedSize = true, .systemMenu = true});

    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon_->setObjectName("icon");
    icon_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this).pixmap(iconSize, iconSize));
    icon_->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    textArea_->setObjectName("message");
    textArea_->setReadOnly(true);
    textArea_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    textArea_->setFrameShape(QFrame::NoFrame);
    textArea_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    textArea_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    textArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    textArea_->setFocusPolicy(Qt::ClickFocus);
    textArea_->setContextMenuPolicy(Qt::DefaultContextMenu);
    QPalette palette = textArea_->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    textArea_->setPalette(palette);
    textArea_->setPlainText(text_);
    textArea_->installEventFilter(this);
    textArea_->setAccessibleName(title);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Horizontal, this);
    buttons->setCenterButtons(true);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(icon_, 0, Qt::AlignTop);
    row->addWidget(textArea_, 1);
    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->addLayout(row);
    column->addWidget(buttons);

    FitToScreen();
    ok_->setFocus(Qt::OtherFocusReason);
}

// The text area's size: the longest line's width up to kMaxTextWidth (less
// where the screen is narrower), the wrapped height up to what the screen
// leaves after the frame, the icon row's margins and the OK row.
void TErrorBox::FitToScreen()
{
    QScreen* screen = parentWidget() != nullptr ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QMargins margins = layout()->contentsMargins();
    const int chromeWidth = margins.left() + margins.right() + icon_->sizeHint().width() + 12 + 2 * kFrameAllowance;
    const int chromeHeight = margins.top() + margins.bottom() + layout()->spacing() + ok_->sizeHint().height() +
                             kFrameAllowance;

    QTextDocument probe;
    probe.setDefaultFont(textArea_->font());
    probe.setDocumentMargin(textArea_->document()->documentMargin());
    QTextOption option = probe.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    probe.setDefaultTextOption(option);
    probe.setPlainText(text_);
    probe.setTextWidth(-1);
    const int natural = static_cast<int>(std::ceil(probe.idealWidth() + 2 * probe.documentMargin())) + 2;
    const int scrollBar = textArea_->verticalScrollBar()->sizeHint().width();
    const int widthLimit = std::max(120, std::min(kMaxTextWidth, area.width() - chromeWidth - scrollBar));
    const int heightLimit = std::max(3 * textArea_->fontMetrics().lineSpacing(), area.height() - chromeHeight);

    int width = std::clamp(natural, 120, widthLimit);
    probe.setTextWidth(width - 2);
    int height = static_cast<int>(std::ceil(probe.size().height())) + 2;
    if (height > heightLimit) {
        height = heightLimit;
        width += scrollBar;
    }
    height = std::max(height, icon_->sizeHint().height());
    textArea_->setFixedSize(width, height);
    adjustSize();
}

void TErrorBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred on the window it blocks, and wholly on the screen.
    QScreen* screen = this->screen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    QRect frame = frameGeometry();
    const QPoint centre = parentWidget() != nullptr ? parentWidget()->window()->frameGeometry().center()
                                                    : area.center();
    frame.moveCenter(centre);
    frame.moveLeft(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() + 1 - frame.width())));
    frame.moveTop(std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height())));
    move(frame.topLeft());
}

void TErrorBox::CopyMessage() const
{
    QGuiApplication::clipboard()->setText(text_);
}

void TErrorBox::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        CopyMessage();
        return;
    }
    QDialog::keyPressEvent(event);
}

// In the text area Ctrl+C copies the selection, or the whole message when
// nothing is selected.
bool TErrorBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == textArea_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy) && !textArea_->textCursor().hasSelection()) {
            if (event->type() == QEvent::KeyPress) CopyMessage();
            event->accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
