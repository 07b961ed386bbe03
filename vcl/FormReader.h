// Builds a form's controls from its layout data (JSON) onto the surfaces it
// is given, and returns what it built: the window's own properties, the tab
// order, the client-filling controls and the event bindings by handler name,
// for the form to apply and bind. Unknown kinds, properties and values are
// errors.
#pragma once

#include <QJsonObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <vector>

#include "Fonts.h"

class QObject;
class QWidget;

// Where the controls go: windowed controls onto the canvas, pictures,
// labels and bevels onto the graphic layer in creation order. The window
// takes the layout's font and colour, which every control inherits, and gets
// every control's events (moves, resizes, showing and hiding).
struct TFormSurface {
    QWidget& window;
    QWidget& canvas;
    QWidget& graphicLayer;
    qreal ratio = 1;  // the device pixel ratio the fonts are made for
};

struct TEventBinding {
    QObject* control;
    QString event;    // "OnClick", "OnChange"
    QString handler;  // the form's handler, e.g. "Image1Click"
};

struct TFormLayout {
    QString name;
    QString caption;
    QPoint position;       // on the screen
    QSize client;          // the client area the layout was made with
    QSize outer;           // the outer size asked for, or empty
    bool fixedSize = false;  // a dialog frame: fixed size, never scrolls
    bool systemMenu = false;
    TFontStyle font;       // the window's font, which edit boxes use too
    std::vector<QWidget*> tabOrder;
    std::vector<QWidget*> clientAligned;
    std::vector<TEventBinding> events;
    QString onCreate;
};

class TFormReader {
public:
    static TFormLayout Read(const QJsonObject& layout, const TFormSurface& into);
};
