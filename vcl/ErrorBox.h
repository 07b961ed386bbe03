// The error box: the message of a failed handler, whole and unchanged, with
// the stop icon and one OK button. The message sits in a read-only, wrapping
// text area that scrolls when the message is taller than the screen allows,
// so the box always fits the screen and OK stays in reach; Ctrl+C copies the
// message exactly (or the selected part of it). A message of any length,
// broken into lines or not, opens the box at once: the text area shows a
// line longer than kLongestShownLine in pieces of that length, so that only
// what is on screen is laid out (Qt takes minutes to wrap one unbroken line
// of a megabyte), and what is copied is always the message's own text.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QPlainTextEdit>
#include <vector>

class QLabel;
class QPushButton;

inline constexpr int kLongestShownLine = 4096;

// The message as the text area shows it, and what it copies.
class TMessageView : public QPlainTextEdit {
    Q_OBJECT
public:
    TMessageView(const QString& message, QWidget* parent);
    // The part of the message that the shown text's range [from, to) shows.
    QString MessagePart(int from, int to) const;
    // What the box shows, read back from its document: the message as it
    // reads in the box, without the line breaks the view adds.
    QString Shown() const;

protected:
    QMimeData* createMimeDataFromSelection() const override;

private:
    int MessagePosition(int shown) const;
    QString message_;
    std::vector<int> cuts_;   // where the document has a line break the message has not
    std::vector<int> joins_;  // where one line break of the document stands for the message's "\r\n"
};

class TErrorBox : public QDialog {
    Q_OBJECT
public:
    // text: the message; stopIcon: the stop icon, the style's where null. An
    // icon kept for every box keeps Qt's picture cache from taking a new
    // picture of it for each box.
    TErrorBox(const QString& title, const QString& text, QWidget* owner, const QIcon& stopIcon = QIcon());

    QString Text() const { return text_; }
    TMessageView* TextArea() const { return textArea_; }
    QPushButton* OkButton() const { return ok_; }
    QLabel* IconLabel() const { return icon_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CopyMessage() const;
    void FitToScreen();

    QString text_;
    QLabel* icon_;
    TMessageView* textArea_;
    QPushButton* ok_;
};
