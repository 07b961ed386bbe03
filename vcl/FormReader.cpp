// Layout data -> controls. Each control's properties are checked against the
// set its kind takes; graphic controls go to the graphic layer in creation
// order, windowed ones onto the canvas above it, then the tab order is set
// and the event bindings are handed back to the form.
#include "FormReader.h"

#include <QJsonArray>
#include <QSet>
#include <algorithm>
#include <map>
#include <stdexcept>

#include "Controls.h"
#include "Colors.h"
#include "Picture.h"

namespace {

[[noreturn]] void Fail(const QString& where, const QString& what)
{
    throw std::runtime_error((where + ": " + what).toStdString());
}

void CheckKeys(const QJsonObject& object, const QSet<QString>& allowed, const QString& where)
{
    for (const QString& key : object.keys()) {
        if (!allowed.contains(key)) Fail(where, "unknown property " + key);
    }
}

TFontStyle ReadFont(const QJsonObject& font, TFontStyle style, const QString& where)
{
    CheckKeys(font, {"name", "height", "bold", "underline", "color", "charset"}, where + ".font");
    style.name = font.value("name").toString(style.name);
    style.height = font.value("height").toInt(style.height);
    style.bold = font.value("bold").toBool(style.bold);
    style.underline = font.value("underline").toBool(style.underline);
    if (font.contains("color")) style.color = ColorFromName(font.value("color").toString());
    const QString charset = font.value("charset").toString("DEFAULT_CHARSET");
    if (charset != "DEFAULT_CHARSET" && charset != "ARABIC_CHARSET") Fail(where, "unknown charset " + charset);
    return style;
}

TBiDiMode ReadBiDiMode(const QJsonObject& c, const QString& where)
{
    const QString mode = c.value("biDiMode").toString("bdLeftToRight");
    if (mode == "bdLeftToRight") return TBiDiMode::bdLeftToRight;
    if (mode == "bdRightToLeft") return TBiDiMode::bdRightToLeft;
    Fail(where, "unknown biDiMode " + mode);
}

// The properties each kind takes. Labels size themselves to their text, so
// they take no size; only pictures fill the client area.
const QSet<QString> kLabelKeys = {"kind", "name", "left", "top", "visible", "caption", "font", "transparent",
                                  "color", "biDiMode", "selectable", "accessibleName", "accessibleDescription"};
const QSet<QString> kImageKeys = {"kind", "name", "left", "top", "width", "height", "visible", "align",
                                  "picture", "stretch", "autoSize", "transparent", "accessibleName",
                                  "accessibleDescription", "events"};
const QSet<QString> kBevelKeys = {"kind", "name", "left", "top", "width", "height", "visible", "shape", "style"};
const QSet<QString> kEditKeys = {"kind", "name", "left", "top", "width", "height", "visible", "text", "tabOrder",
                                 "readOnly", "namedBy", "accessibleName", "accessibleDescription", "events"};
const QSet<QString> kRadioKeys = {"kind", "name", "left", "top", "width", "height", "visible", "checked",
                                  "tabOrder", "accessibleName", "accessibleDescription", "events"};
const QSet<QString> kButtonKeys = {"kind", "name", "left", "top", "width", "height", "visible", "caption",
                                   "font", "glyph", "layout", "spacing", "tabOrder", "biDiMode",
                                   "accessibleName", "accessibleDescription", "events"};

QRect Place(const QJsonObject& c)
{
    return {c.value("left").toInt(), c.value("top").toInt(), c.value("width").toInt(), c.value("height").toInt()};
}

}  // namespace

TFormLayout TFormReader::Read(const QJsonObject& layout, const TFormSurface& into)
{
    TFormLayout result;
    result.name = layout.value("name").toString();
    const QString& formName = result.name;
    CheckKeys(layout, {"name", "caption", "left", "top", "clientWidth", "clientHeight", "outerWidth", "outerHeight",
                       "borderStyle", "borderIcons", "color", "font", "events", "controls"},
              formName);
    result.caption = layout.value("caption").toString();
    result.position = QPoint(layout.value("left").toInt(), layout.value("top").toInt());
    result.client = QSize(layout.value("clientWidth").toInt(), layout.value("clientHeight").toInt());
    if (layout.contains("outerWidth")) {
        result.outer = QSize(layout.value("outerWidth").toInt(), layout.value("outerHeight").toInt());
    }
    for (const QJsonValue icon : layout.value("borderIcons").toArray()) {
        if (icon.toString() != "biSystemMenu") Fail(formName, "unknown border icon " + icon.toString());
        result.systemMenu = true;
    }
    const QString border = layout.value("borderStyle").toString("bsSizeable");
    if (border == "bsDialog") {
        result.fixedSize = true;
    } else if (border != "bsSizeable") {
        Fail(formName, "unknown borderStyle " + border);
    }

    const QColor formColor = ColorFromName(layout.value("color").toString("clBtnFace"));
    const TFontStyle formFont = ReadFont(layout.value("font").toObject(), TFontStyle{}, formName);
    QWidget& canvas = into.canvas;
    QPalette palette = canvas.palette();
    palette.setColor(QPalette::Window, formColor);
    palette.setColor(QPalette::WindowText, formFont.color);
    canvas.setPalette(palette);
    // The window's own font, made before any control: every control
    // inherits it from the start, none makes the application's font first.
    into.window.setFont(MakeFont(formFont, into.ratio));
    result.font = formFont;

    const QJsonObject formEvents = layout.value("events").toObject();
    CheckKeys(formEvents, {"OnCreate"}, formName + ".events");
    result.onCreate = formEvents.value("OnCreate").toString();

    std::map<int, QWidget*> tabOrder;
    std::vector<std::pair<TEdit*, QString>> namedEdits;

    for (const QJsonValue value : layout.value("controls").toArray()) {
        const QJsonObject c = value.toObject();
        const QString kind = c.value("kind").toString();
        const QString name = c.value("name").toString();
        const QString where = formName + "." + name;
        QWidget* control = nullptr;
        bool windowed = false;

        if (kind == "TLabel" || kind == "TTntLabel") {
            CheckKeys(c, kLabelKeys, where);
            TLabel* label = kind == "TLabel" ? new TLabel(&into.graphicLayer) : new TTntLabel(&into.graphicLayer);
            label->SetScreenRatio(into.ratio);
            label->SetFontStyle(ReadFont(c.value("font").toObject(), formFont, where));
            label->SetBiDiMode(ReadBiDiMode(c, where));
            label->SetTransparent(c.value("transparent").toBool(false),
                                  ColorFromName(c.value("color").toString("clBtnFace")));
            label->move(c.value("left").toInt(), c.value("top").toInt());
            label->SetCaption(c.value("caption").toString());
            label->SetSelectable(c.value("selectable").toBool(false));
            control = label;
        } else if (kind == "TImage") {
            CheckKeys(c, kImageKeys, where);
            auto* image = new TImage(&into.graphicLayer);
            image->setGeometry(Place(c));
            image->SetStretch(c.value("stretch").toBool(false));
            image->SetTransparent(c.value("transparent").toBool(false));
            image->SetAutoSize(c.value("autoSize").toBool(false));
            if (c.contains("picture")) image->SetPicture(TPicture(c.value("picture").toString()));
            control = image;
        } else if (kind == "TBevel") {
            CheckKeys(c, kBevelKeys, where);
            if (c.value("shape").toString() != "bsTopLine" || c.value("style").toString() != "bsRaised") {
                Fail(where, "only a raised top line is drawn");
            }
            control = new TBevel(&into.graphicLayer);
            control->setGeometry(Place(c));
        } else if (kind == "TEdit") {
            CheckKeys(c, kEditKeys, where);
            auto* edit = new TEdit(&canvas);
            edit->setText(c.value("text").toString());
            edit->setReadOnly(c.value("readOnly").toBool(false));
            if (c.contains("namedBy")) namedEdits.emplace_back(edit, c.value("namedBy").toString());
            control = edit;
            windowed = true;
        } else if (kind == "TRadioButton") {
            CheckKeys(c, kRadioKeys, where);
            auto* radio = new TRadioButton(&canvas);
            radio->setChecked(c.value("checked").toBool(false));  // before any handler is bound
            control = radio;
            windowed = true;
        } else if (kind == "TBitBtn") {
            CheckKeys(c, kButtonKeys, where);
            auto* button = new TBitBtn(&canvas);
            button->SetScreenRatio(into.ratio);
            button->SetFontStyle(ReadFont(c.value("font").toObject(), formFont, where));
            button->SetCaption(c.value("caption").toString());
            if (c.contains("glyph")) button->SetGlyph(TPicture(c.value("glyph").toString()));
            const QString layoutName = c.value("layout").toString("blGlyphLeft");
            if (layoutName == "blGlyphLeft") {
                button->SetLayout(TButtonLayout::blGlyphLeft);
            } else if (layoutName == "blGlyphTop") {
                button->SetLayout(TButtonLayout::blGlyphTop);
            } else if (layoutName == "blGlyphBottom") {
                button->SetLayout(TButtonLayout::blGlyphBottom);
            } else {
                Fail(where, "unknown layout " + layoutName);
            }
            button->SetSpacing(c.value("spacing").toInt(4));
            button->setLayoutDirection(ReadBiDiMode(c, where) == TBiDiMode::bdRightToLeft ? Qt::RightToLeft
                                                                                         : Qt::LeftToRight);
            control = button;
            windowed = true;
        } else {
            Fail(where, "unknown kind " + kind);
        }

        control->setObjectName(name);
        if (windowed) {
            control->setGeometry(Place(c));
            if (!c.contains("tabOrder")) Fail(where, "a windowed control needs a tabOrder");
            const int order = c.value("tabOrder").toInt();
            if (tabOrder.count(order) != 0) Fail(where, "tabOrder used twice");
            tabOrder[order] = control;
        }
        const QString align = c.value("align").toString("alNone");
        if (align == "alClient") {
            result.clientAligned.push_back(control);
        } else if (align != "alNone") {
            Fail(where, "unknown align " + align);
        }
        if (!c.value("visible").toBool(true)) control->hide();
        if (c.contains("accessibleName")) control->setAccessibleName(c.value("accessibleName").toString());
        if (c.contains("accessibleDescription")) {
            control->setAccessibleDescription(c.value("accessibleDescription").toString());
        }
        control->installEventFilter(&into.window);
        const QJsonObject bindings = c.value("events").toObject();
        for (auto it = bindings.begin(); it != bindings.end(); ++it) {
            result.events.push_back({control, it.key(), it.value().toString()});
        }
    }

    for (auto& [edit, labelName] : namedEdits) {
        auto* label = into.graphicLayer.findChild<TLabel*>(labelName, Qt::FindDirectChildrenOnly);
        if (label == nullptr) Fail(formName + "." + edit->objectName(), "no label " + labelName);
        edit->SetNamingLabel(label);
    }
    QWidget* previous = nullptr;
    for (auto& [order, control] : tabOrder) {
        result.tabOrder.push_back(control);
        if (previous != nullptr) QWidget::setTabOrder(previous, control);
        previous = control;
    }
    return result;
}
