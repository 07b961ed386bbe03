// The error box: the message of a failed handler, whole and unchanged, with
// the stop icon and one OK button. The message sits in a read-only, wrapping
// text area that scrolls when the message is taller than the screen allows,
// so the box always fits the screen and OK stays in reach; Ctrl+C copies the
// message exactly (or the selected part of it).
#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TErrorBox : public QDialog {
    Q_OBJECT
public:
    TErrorBox(const QString& title, const QString& text, QWidget* owner);

    QString Text() const { return text_; }
    QPlainTextEdit* TextArea() const { return textArea_; }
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
    QPlainTextEdit* textArea_;
    QPushButton* ok_;
};
