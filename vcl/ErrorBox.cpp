// Layout and sizing of the error box (see ErrorBox.h): the text area takes
// the message's natural width up to a limit and its wrapped height up to
// what the screen leaves; beyond that it scrolls.
#include "ErrorBox.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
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
#include <QWindow>
#include <algorithm>

#include "WindowFrame.h"

namespace {

constexpr int kMaxTextWidth = 520;
// A message longer than this is not measured: the box takes the largest
// size the screen allows, and the text area scrolls.
constexpr qsizetype kMeasuredLength = 2000;

bool EndsLine(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

}  // namespace

// ---- TMessageView

TMessageView::TMessageView(const QString& message, QWidget* parent) : QPlainTextEdit(parent), message_(message)
{
    // The message as the document holds it, copied in runs: a line break
    // added after every kLongestShownLine characters of a line, and each
    // "\r\n" one break, as the document makes it.
    QString shown;
    shown.reserve(message.size() + message.size() / kLongestShownLine + 1);
    qsizetype lineStart = 0;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < message.size(); ++i) {
        if (message[i] == u'\r' && i + 1 < message.size() && message[i + 1] == u'\n') {
            shown.append(message.constData() + copied, i - copied);
            joins_.push_back(static_cast<int>(shown.size()));
            copied = i + 1;  // the "\n" stands for both
            lineStart = i + 2;
            ++i;
        } else if (EndsLine(message[i])) {
            lineStart = i + 1;
        } else if (i - lineStart == kLongestShownLine) {
            shown.append(message.constData() + copied, i - copied);
            copied = lineStart = i;
            cuts_.push_back(static_cast<int>(shown.size()));
            shown.append(u'\n');
        }
    }
    shown.append(message.constData() + copied, message.size() - copied);

    // Filled before the view takes it, so that no change of its text is
    // reported (to assistive technology, with the whole text) on the way.
    // It is set up as the view sets up a document of its own.
    auto* document = new QTextDocument(this);
    document->setDocumentLayout(new QPlainTextDocumentLayout(document));
    document->documentLayout()->setPaintDevice(viewport());
    document->setDefaultFont(font());
    document->setPlainText(shown);
    setDocument(document);
}

int TMessageView::MessagePosition(int shown) const
{
    const auto before = [shown](const std::vector<int>& at) {
        return static_cast<int>(std::lower_bound(at.begin(), at.end(), shown) - at.begin());
    };
    return shown - before(cuts_) + before(joins_);
}

QString TMessageView::MessagePart(int from, int to) const
{
    const int first = MessagePosition(from);
    return message_.mid(first, std::max(0, MessagePosition(to) - first));
}

QString TMessageView::Shown() const
{
    // The document's own characters; each break it holds is the message's
    // own line end, or none where the view cut a line.
    const QString raw = document()->toRawText();
    QString shown;
    shown.reserve(message_.size());
    auto cut = cuts_.begin();
    for (int i = 0; i < raw.size(); ++i) {
        if (raw[i] != QChar::ParagraphSeparator) {
            shown.append(raw[i]);
        } else if (cut != cuts_.end() && *cut == i) {
            ++cut;
        } else {
            const int at = MessagePosition(i);
            shown.append(message_.mid(at, std::binary_search(joins_.begin(), joins_.end(), i) ? 2 : 1));
        }
    }
    return shown;
}

QMimeData* TMessageView::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    auto* data = new QMimeData;
    data->setText(MessagePart(cursor.selectionStart(), cursor.selectionEnd()));
    return data;
}

// ---- TErrorBox

TErrorBox::TErrorBox(const QString& title, const QString& text, QWidget* owner, const QIcon& stopIcon)
    : QDialog(owner), text_(text), icon_(new QLabel(this)), textArea_(new TMessageView(text, this)), ok_(nullptr)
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
    const QIcon stop = stopIcon.isNull() ? style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this) : stopIcon;
    icon_->setPixmap(stop.pixmap(iconSize, iconSize));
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
// leaves after the frame, the icon row's margins and the OK row. The frame
// is taken to be the window's it belongs to, as the window system reports
// it (none where it does not).
void TErrorBox::FitToScreen()
{
    QScreen* screen = parentWidget() != nullptr ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    QMargins frame;
    if (parentWidget() != nullptr && parentWidget()->window()->windowHandle() != nullptr) {
        frame = parentWidget()->window()->windowHandle()->frameMargins();
        frame = QMargins(std::max(0, frame.left()), std::max(0, frame.top()), std::max(0, frame.right()),
                         std::max(0, frame.bottom()));
    }
    const QMargins margins = layout()->contentsMargins();
    const int chromeWidth = margins.left() + margins.right() + icon_->sizeHint().width() + 12 + frame.left() +
                            frame.right();
    const int chromeHeight = margins.top() + margins.bottom() + layout()->spacing() + ok_->sizeHint().height() +
                             frame.top() + frame.bottom();
    const int scrollBar = textArea_->verticalScrollBar()->sizeHint().width();
    const int widthLimit = std::max(120, std::min(kMaxTextWidth, area.width() - chromeWidth - scrollBar));
    const int heightLimit = std::max(3 * textArea_->fontMetrics().lineSpacing(), area.height() - chromeHeight);
    if (text_.size() > kMeasuredLength) {
        textArea_->setFixedSize(widthLimit + scrollBar, heightLimit);
        adjustSize();
        return;
    }

    QTextDocument probe;
    probe.setDefaultFont(textArea_->font());
    probe.setDocumentMargin(textArea_->document()->documentMargin());
    QTextOption option = probe.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    probe.setDefaultTextOption(option);
    probe.setPlainText(text_);
    probe.setTextWidth(-1);
    const int natural = static_cast<int>(std::ceil(probe.idealWidth() + 2 * probe.documentMargin())) + 2;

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
    PlaceFrame(this, FitOnScreen(frame, area));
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
