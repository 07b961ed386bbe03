// A window whose layout is data. TForm reads its layout resource (JSON)
// when created, has the reader build the named controls, binds their events
// to the derived form's handlers through the form's handler table (name ->
// member function), and runs its OnCreate handler.
//
//   form  -> scroll area -> canvas -> graphic layer (pictures, labels, bevels, in creation order)
//                                   -> edit boxes, buttons, radio buttons (always above)
//
// The canvas is as large as the client area or the farthest edge of the
// visible controls, whichever is larger; scroll bars appear when needed.
// Positions and sizes are logical pixels at every device pixel ratio. A
// window whose layout gives its outer size takes, at its first showing, the
// client size that outer size leaves inside the frame the window system
// reports (see WindowFrame.h); on each showing the form sets the fonts for
// its screen's ratio and keeps its frame within the screen's available area.
#pragma once

#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "FormHost.h"
#include "Fonts.h"

class TLabel;

using THandler = std::function<void()>;

// One row of a form's handler table: the name the layout uses and the
// member function it calls.
template <class Form>
struct THandlerRow {
    std::string_view name;
    void (Form::*method)();
};

// The handler of that name in a form's table, bound to the form; empty
// when the table has none.
template <class Form, std::size_t N>
THandler HandlerFrom(Form* form, const THandlerRow<Form> (&table)[N], const QString& name)
{
    const QByteArray wanted = name.toUtf8();
    for (const THandlerRow<Form>& row : table) {
        if (row.name == std::string_view(wanted.constData(), static_cast<std::size_t>(wanted.size()))) {
            return [form, method = row.method] { (form->*method)(); };
        }
    }
    return {};
}

class TForm : public QWidget {
    Q_OBJECT
public:
    TForm(TFormHost& host, QString layoutResource);
    ~TForm() override;

    // Reads the layout, creates the controls, binds events, runs OnCreate.
    void Load();
    // Shows the window modally and returns when it is hidden again.
    int ShowModal();

    TFormHost& Host() const { return host_; }
    QWidget* Canvas() const { return canvas_; }
    QWidget* GraphicLayer() const { return graphicLayer_; }
    QSize ScrollRange() const;

    template <class T>
    T* Control(const QString& name) const
    {
        T* control = canvas_->findChild<T*>(name);
        if (control == nullptr) throw std::runtime_error("no control " + name.toStdString());
        return control;
    }

signals:
    void Hidden();

protected:
    // The derived form's handler of that name, or an empty one.
    virtual THandler Handler(const QString& name) = 0;
    // The derived form looks up its control fields here, after the controls exist.
    virtual void BindFields() {}
    template <class T>
    void Field(T*& field, const char* name)
    {
        field = Control<T>(QString::fromLatin1(name));
    }

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    THandler FindHandler(const QString& name);
    void BindEvent(QObject* control, const QString& event, const THandler& handler);
    void UpdateScrollRange();
    void WatchSelections();
    bool SelectionEvent(QObject* watched, QEvent* event);
    void FocusFirstTabStop();
    void ApplyScreenRatio();
    void FitToFrame(const QMargins& frame, QPoint at, bool sizeFromOuter);
    void FrameReported();

    TFormHost& host_;
    QString layoutResource_;
    QScrollArea* scroller_;
    QWidget* canvas_;
    QWidget* graphicLayer_;
    std::vector<QWidget*> clientAligned_;
    std::vector<QWidget*> tabOrder_;
    std::vector<TLabel*> selectableLabels_;  // captions the mouse can select
    QPoint position_;  // the frame's, on the screen
    QSize designClient_;
    QSize outerSize_;  // empty: the client size is fixed instead
    TFontStyle font_;  // the window's font
    qreal fontRatio_ = 1;  // the device pixel ratio the fonts were made for
    bool scrolls_ = true;
    bool shownBefore_ = false;
    bool framed_ = false;  // fitted to a frame the window system told
    QPointer<QWidget> focusAtClosing_;  // the control that had the focus when last hidden
    bool updatingRange_ = false;
};
