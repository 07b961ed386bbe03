// Layout data -> controls. Each control's properties are checked against the
// set its kind takes; graphic controls go to the form's graphic layer in
// creation order, windowed ones above it, then the tab order is set.
#include "FormReader.h"

#include <QJsonArray>
#include <QSet>
#include <algorithm>
#include <map>
#include <stdexcept>

#include "Controls.h"
#include "Form.h"
#include "Graphics.h"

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

const QSet<QString> kCommon = {"kind", "name", "left", "top", "width", "height", "visible", "align",
                               "accessibleName", "accessibleDescription", "events"};

QSet<QString> With(std::initializer_list<QString> more)
{
    QSet<QString> keys = kCommon;
    for (const QString& k : more) keys.insert(k);
    return keys;
}

}  // namespace

TFormReader::Result TFormReader::Read(TForm& form, const QJsonObject& layout)
{
    const QString formName = layout.value("name").toString();
    CheckKeys(layout, {"name", "caption", "left", "top", "clientWidth", "clientHeight", "outerWidth", "outerHeight",
                       "borderStyle", "borderIcons", "color", "font", "events", "controls"},
              formName);
    form.setObjectName(formName);
    form.setWindowTitle(layout.value("caption").toString());

    Result result;
    result.client = QSize(layout.value("clientWidth").toInt(), layout.value("clientHeight").toInt());
    if (layout.contains("outerWidth")) {
        result.outer = QSize(layout.value("outerWidth").toInt(), layout.value("outerHeight").toInt());
    }
    const QString border = layout.value("borderStyle").toString("bsSizeable");
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    for (const QJsonValue icon : layout.value("borderIcons").toArray()) {
        if (icon.toString() == "biSystemMenu") {
            flags |= Qt::WindowSystemMenuHint;
        } else {
            Fail(formName, "unknown border icon " + icon.toString());
        }
    }
    form.setWindowFlags(flags);
    if (border == "bsDialog") {
        form.setFixedSize(result.client);
        result.scrolls = false;
    } else if (border != "bsSizeable") {
        Fail(formName, "unknown borderStyle " + border);
    }
    form.move(layout.value("left").toInt(), layout.value("top").toInt());

    const QColor formColor = ColorFromName(layout.value("color").toString("clBtnFace"));
    const TFontStyle formFont = ReadFont(layout.value("font").toObject(), TFontStyle{}, formName);
    QWidget* canvas = form.Canvas();
    QPalette palette = canvas->palette();
    palette.setColor(QPalette::Window, formColor);
    palette.setColor(QPalette::WindowText, formFont.color);
    canvas->setPalette(palette);
    canvas->setFont(MakeFont(formFont));

    const QJsonObject formEvents = layout.value("events").toObject();
    CheckKeys(formEvents, {"OnCreate"}, formName + ".events");
    result.onCreate = formEvents.value("OnCreate").toString();

    std::map<int, QWidget*> tabOrder;
    std::vector<TLabel*> labels;
    std::vector<std::pair<TEdit*, QString>> namedEdits;
    std::vector<std::pair<QObject*, QJsonObject>> events;

    for (const QJsonValue value : layout.value("controls").toArray()) {
        const QJsonObject c = value.toObject();
        const QString kind = c.value("kind").toString();
        const QString name = c.value("name").toString();
        const QString where = formName + "." + name;
        QWidget* control = nullptr;

        if (kind == "TLabel" || kind == "TTntLabel") {
            CheckKeys(c, With({"caption", "font", "transparent", "color", "biDiMode", "autoSize"}), where);
            TLabel* label = kind == "TLabel" ? new TLabel(form.GraphicLayer()) : new TTntLabel(form.GraphicLayer());
            label->SetFontStyle(ReadFont(c.value("font").toObject(), formFont, where));
            label->SetBiDiMode(ReadBiDiMode(c, where));
            label->SetTransparent(c.value("transparent").toBool(false),
                                  ColorFromName(c.value("color").toString("clBtnFace")));
            label->move(c.value("left").toInt(), c.value("top").toInt());
            label->SetCaption(c.value("caption").toString());
            label->SetAutoSize(c.value("autoSize").toBool(true));
            labels.push_back(label);
            control = label;
        } else if (kind == "TImage") {
            CheckKeys(c, With({"picture", "stretch", "autoSize", "transparent"}), where);
            auto* image = new TImage(form.GraphicLayer());
            image->setGeometry(c.value("left").toInt(), c.value("top").toInt(), c.value("width").toInt(),
                               c.value("height").toInt());
            image->SetStretch(c.value("stretch").toBool(false));
            image->SetTransparent(c.value("transparent").toBool(false));
            image->SetAutoSize(c.value("autoSize").toBool(false));
            if (c.contains("picture")) image->SetPicture(LoadPicture(c.value("picture").toString()));
            control = image;
        } else if (kind == "TBevel") {
            CheckKeys(c, With({"shape", "style"}), where);
            if (c.value("shape").toString() != "bsTopLine" || c.value("style").toString() != "bsRaised") {
                Fail(where, "only a raised top line is drawn");
            }
            control = new TBevel(form.GraphicLayer());
            control->setGeometry(c.value("left").toInt(), c.value("top").toInt(), c.value("width").toInt(),
                                 c.value("height").toInt());
        } else if (kind == "TEdit") {
            CheckKeys(c, With({"text", "tabOrder", "readOnly", "namedBy"}), where);
            auto* edit = new TEdit(canvas);
            edit->setText(c.value("text").toString());
            edit->setReadOnly(c.value("readOnly").toBool(false));
            if (c.contains("namedBy")) namedEdits.emplace_back(edit, c.value("namedBy").toString());
            control = edit;
        } else if (kind == "TRadioButton") {
            CheckKeys(c, With({"checked", "tabOrder"}), where);
            auto* radio = new TRadioButton(canvas);
            control = radio;
            if (c.value("checked").toBool(false)) {
                radio->setChecked(true);  // the layout's state; no click notice
                radio->setFocusPolicy(Qt::StrongFocus);
            }
        } else if (kind == "TBitBtn") {
            CheckKeys(c, With({"caption", "font", "glyph", "layout", "spacing", "tabOrder", "biDiMode"}), where);
            auto* button = new TBitBtn(canvas);
            button->SetFontStyle(ReadFont(c.value("font").toObject(), formFont, where));
            button->SetCaption(c.value("caption").toString());
            if (c.contains("glyph")) button->SetGlyph(LoadPicture(c.value("glyph").toString()));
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
        } else {
            Fail(where, "unknown kind " + kind);
        }

        control->setObjectName(name);
        if (kind == "TEdit" || kind == "TRadioButton" || kind == "TBitBtn") {
            control->setGeometry(c.value("left").toInt(), c.value("top").toInt(), c.value("width").toInt(),
                                 c.value("height").toInt());
            if (!c.contains("tabOrder")) Fail(where, "a windowed control needs a tabOrder");
            const int order = c.value("tabOrder").toInt();
            if (tabOrder.count(order) != 0) Fail(where, "tabOrder used twice");
            tabOrder[order] = control;
        }
        if (c.value("align").toString("alNone") == "alClient") {
            result.clientAligned.push_back(control);
        } else if (c.value("align").toString("alNone") != "alNone") {
            Fail(where, "unknown align " + c.value("align").toString());
        }
        if (!c.value("visible").toBool(true)) control->hide();
        if (c.contains("accessibleName")) control->setAccessibleName(c.value("accessibleName").toString());
        if (c.contains("accessibleDescription")) {
            control->setAccessibleDescription(c.value("accessibleDescription").toString());
        }
        control->installEventFilter(&form);
        if (c.contains("events")) events.emplace_back(control, c.value("events").toObject());
    }

    for (auto& [edit, labelName] : namedEdits) {
        edit->SetNamingLabel(form.Control<TLabel>(labelName));
    }
    for (TLabel* label : labels) label->EndLoading();
    QWidget* previous = nullptr;
    for (auto& [order, control] : tabOrder) {
        result.tabOrder.push_back(control);
        if (previous != nullptr) QWidget::setTabOrder(previous, control);
        previous = control;
    }
    for (auto& [control, bindings] : events) {
        for (const QString& event : bindings.keys()) form.BindEvent(control, event, bindings.value(event).toString());
    }
    return result;
}
