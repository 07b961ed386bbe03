// Builds a form's controls from its layout data (JSON) and binds their
// events. Unknown kinds, properties, values and handlers are errors.
#pragma once

#include <QJsonObject>
#include <QSize>
#include <QString>
#include <vector>

class TForm;
class QWidget;

class TFormReader {
public:
    struct Result {
        QSize client;  // the client area the layout was made with
        QSize outer;   // the outer size asked for, or empty
        bool scrolls = true;  // a fixed-size (dialog) window never scrolls
        std::vector<QWidget*> tabOrder;
        std::vector<QWidget*> clientAligned;
        QString onCreate;
    };

    static Result Read(TForm& form, const QJsonObject& layout);
};
