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

// Ends every failed check by throwing, so a caller needs no return after it; ReadBiDiMode relies
// on that for its last path. The message carries the place first, as in "Form1.Edit1: tabOrder
// used twice".
[[noreturn]] void Fail(const QString& where, const QString& what)
{
    throw std::runtime_error((where + ": " + what).toStdString());
}

// Stops at the first key outside the set. A missing key passes, since each reader supplies its own
// default, so a misspelt name is reported here instead of silently turning into that default.
void CheckKeys(const QJsonObject& object, const QSet<QString>& allowed, const QString& where)
{
    for (const QString& key : object.keys()) {
        if (!allowed.contains(key)) Fail(where, "unknown property " + key);
    }
}

// The style comes in by value holding the font to inherit, and only the keys present replace parts
// of it. An empty or absent font object therefore gives the inherited font back unchanged; with a
// height of 11 inherited, {"bold": true} gives 11 and bold.
TFontStyle ReadFont(const QJsonObject& font, TFontStyle style, const QString& where)
{
    CheckKeys(font, {"name", "height", "bold", "underline", "color", "charset"}, where + ".font");
    style.name = font.value("name").toString(style.name);
    style.height = font.value("height").toInt(style.height);
    style.bold = font.value("bold").toBool(style.bold);
    style.underline = font.value("underline").toBool(style.underline);
    if (font.contains("color")) style.color = ColorFromName(font.value("color").toString());
    // The charset is only checked against the two accepted names; it does not enter the returned
    // style.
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
// Neither this set nor the label's holds "events", so binding a handler to a bevel or a label is
// an error.
const QSet<QString> kBevelKeys = {"kind", "name", "left", "top", "width", "height", "visible", "shape", "style"};
// There is no "font" here: an edit box keeps the font it inherits from the window.
const QSet<QString> kEditKeys = {"kind", "name", "left", "top", "width", "height", "visible", "text", "tabOrder",
                                 "readOnly", "namedBy", "accessibleName", "accessibleDescription", "events"};
const QSet<QString> kRadioKeys = {"kind", "name", "left", "top", "width", "height", "visible", "checked",
                                  "tabOrder", "accessibleName", "accessibleDescription", "events"};
const QSet<QString> kButtonKeys = {"kind", "name", "left", "top", "width", "height", "visible", "caption",
                                   "font", "glyph", "layout", "spacing", "tabOrder", "biDiMode",
                                   "accessibleName", "accessibleDescription", "events"};

// A missing coordinate or size counts as 0, so a control whose layout leaves out its width or
// height gets an empty rectangle.
QRect Place(const QJsonObject& c)
{
    return {c.value("left").toInt(), c.value("top").toInt(), c.value("width").toInt(), c.value("height").toInt()};
}

// What reading one control needs and gives besides the control: where it
// goes, the window's font, and the edit boxes named by a label, named once
// every label exists.
struct TControlReading {
    // The references point at locals of the loop in TFormReader::Read and are good only during the
    // read call; a reader must not keep them.
    const QJsonObject& c;
    const QString& where;
    const TFormSurface& into;
    const TFontStyle& formFont;
    std::vector<std::pair<TEdit*, QString>>& namedEdits;
};

// One function for each kind of control: it checks the properties the kind
// takes and makes the control from them. Windowed controls (edit boxes,
// buttons) go onto the canvas, the others onto the graphic layer.
struct TKind {
    const char* name;
    // Must agree with the parent the read function uses. Read places a control and demands a
    // tabOrder only where this is true, so a canvas control marked false would stay unplaced and
    // out of the tab order.
    bool windowed;
    QWidget* (*read)(const TControlReading& r);
};

// One body serves both label kinds, which differ only in the class created. The graphic layer owns
// the label from its construction, so a failure further down leaves it to be deleted with that
// layer.
template <class Label>
QWidget* ReadLabel(const TControlReading& r)
{
    CheckKeys(r.c, kLabelKeys, r.where);
    auto* label = new Label(&r.into.graphicLayer);
    label->SetScreenRatio(r.into.ratio);
    label->SetFontStyle(ReadFont(r.c.value("font").toObject(), r.formFont, r.where));
    label->SetBiDiMode(ReadBiDiMode(r.c, r.where));
    // The colour is looked up even for a transparent label, so an unknown colour name fails either
    // way.
    label->SetTransparent(r.c.value("transparent").toBool(false),
                          ColorFromName(r.c.value("color").toString("clBtnFace")));
    label->move(r.c.value("left").toInt(), r.c.value("top").toInt());
    label->SetCaption(r.c.value("caption").toString());
    label->SetSelectable(r.c.value("selectable").toBool(false));
    return label;
}

QWidget* ReadImage(const TControlReading& r)
{
    CheckKeys(r.c, kImageKeys, r.where);
    auto* image = new TImage(&r.into.graphicLayer);
    image->setGeometry(Place(r.c));
    image->SetStretch(r.c.value("stretch").toBool(false));
    image->SetTransparent(r.c.value("transparent").toBool(false));
    image->SetAutoSize(r.c.value("autoSize").toBool(false));
    // The picture comes after the stretch, transparency and size settings. TPicture throws when
    // the file does not exist, and that message names the file but not the control.
    if (r.c.contains("picture")) image->SetPicture(TPicture(r.c.value("picture").toString()));
    return image;
}

QWidget* ReadBevel(const TControlReading& r)
{
    CheckKeys(r.c, kBevelKeys, r.where);
    // Both properties are required in effect: an absent one reads as an empty string, which fails
    // the comparison.
    if (r.c.value("shape").toString() != "bsTopLine" || r.c.value("style").toString() != "bsRaised") {
        Fail(r.where, "only a raised top line is drawn");
    }
    auto* bevel = new TBevel(&r.into.graphicLayer);
    bevel->setGeometry(Place(r.c));
    return bevel;
}

QWidget* ReadEdit(const TControlReading& r)
{
    CheckKeys(r.c, kEditKeys, r.where);
    auto* edit = new TEdit(&r.into.canvas);
    edit->setText(r.c.value("text").toString());
    edit->setReadOnly(r.c.value("readOnly").toBool(false));
    // The label may come later in the controls array than this edit box, so only the pair is noted
    // here and Read looks the label up after its loop.
    if (r.c.contains("namedBy")) r.namedEdits.emplace_back(edit, r.c.value("namedBy").toString());
    return edit;
}

QWidget* ReadRadioButton(const TControlReading& r)
{
    CheckKeys(r.c, kRadioKeys, r.where);
    auto* radio = new TRadioButton(&r.into.canvas);
    radio->setChecked(r.c.value("checked").toBool(false));  // before any handler is bound
    return radio;
}

QWidget* ReadBitBtn(const TControlReading& r)
{
    CheckKeys(r.c, kButtonKeys, r.where);
    auto* button = new TBitBtn(&r.into.canvas);
    button->SetScreenRatio(r.into.ratio);
    // The button's font starts from the form's, so its layout needs to give only what differs.
    button->SetFontStyle(ReadFont(r.c.value("font").toObject(), r.formFont, r.where));
    button->SetCaption(r.c.value("caption").toString());
    if (r.c.contains("glyph")) button->SetGlyph(TPicture(r.c.value("glyph").toString()));
    static const std::pair<const char*, TButtonLayout> kLayouts[] = {{"blGlyphLeft", TButtonLayout::blGlyphLeft},
                                                                     {"blGlyphTop", TButtonLayout::blGlyphTop},
                                                                     {"blGlyphBottom", TButtonLayout::blGlyphBottom}};
    const QString layoutName = r.c.value("layout").toString("blGlyphLeft");
    const auto layout = std::find_if(std::begin(kLayouts), std::end(kLayouts),
                                     [&](const auto& row) { return layoutName == QLatin1String(row.first); });
    // Checked before the iterator is used, as the end of the table has no row to read.
    if (layout == std::end(kLayouts)) Fail(r.where, "unknown layout " + layoutName);
    button->SetLayout(layout->second);
    button->SetSpacing(r.c.value("spacing").toInt(4));
    button->setLayoutDirection(ReadBiDiMode(r.c, r.where) == TBiDiMode::bdRightToLeft ? Qt::RightToLeft
                                                                                     : Qt::LeftToRight);
    return button;
}

// A new kind needs a row here and a reader with its own key set. Names are compared exactly, case
// included.
const TKind kKinds[] = {
    {"TLabel", false, ReadLabel<TLabel>},      {"TTntLabel", false, ReadLabel<TTntLabel>},
    {"TImage", false, ReadImage},              {"TBevel", false, ReadBevel},
    {"TEdit", true, ReadEdit},                 {"TRadioButton", true, ReadRadioButton},
    {"TBitBtn", true, ReadBitBtn},
};

}  // namespace

// Works in one pass over the controls, then settles what needs all of them: labels naming edit
// boxes, and the tab order. A failure throws and returns no layout, while controls already made
// stay with their parent surfaces. The pointers in the result do not own the controls.
TFormLayout TFormReader::Read(const QJsonObject& layout, const TFormSurface& into)
{
    TFormLayout result;
    // Read ahead of the key check so that even an unknown property of the form is reported under
    // the form's name.
    result.name = layout.value("name").toString();
    const QString& formName = result.name;
    CheckKeys(layout, {"name", "caption", "left", "top", "clientWidth", "clientHeight", "outerWidth", "outerHeight",
                       "borderStyle", "borderIcons", "color", "font", "events", "controls"},
              formName);
    result.caption = layout.value("caption").toString();
    result.position = QPoint(layout.value("left").toInt(), layout.value("top").toInt());
    result.client = QSize(layout.value("clientWidth").toInt(), layout.value("clientHeight").toInt());
    // Only outerWidth decides whether an outer size was asked for. Without it the size stays
    // invalid, which counts as empty; with it but no outerHeight, the height is 0 and the size is
    // empty too.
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
    // The form's font starts from the TFontStyle defaults and is in turn the starting point for
    // every label and button font below.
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

    // OnCreate is the only event a form takes. Its handler name is only recorded here, empty when
    // absent; nothing runs while the controls are being made.
    const QJsonObject formEvents = layout.value("events").toObject();
    CheckKeys(formEvents, {"OnCreate"}, formName + ".events");
    result.onCreate = formEvents.value("OnCreate").toString();

    // The map sorts by tabOrder whatever the order in the layout: 5, 2 and 9 are walked as 2, 5,
    // 9. Gaps between the numbers do no harm.
    std::map<int, QWidget*> tabOrder;
    std::vector<std::pair<TEdit*, QString>> namedEdits;

    for (const QJsonValue value : layout.value("controls").toArray()) {
        const QJsonObject c = value.toObject();
        const QString kindName = c.value("kind").toString();
        const QString name = c.value("name").toString();
        const QString where = formName + "." + name;
        const auto kind = std::find_if(std::begin(kKinds), std::end(kKinds),
                                       [&](const TKind& k) { return kindName == QLatin1String(k.name); });
        if (kind == std::end(kKinds)) Fail(where, "unknown kind " + kindName);
        QWidget* control = kind->read({c, where, into, formFont, namedEdits});
        const bool windowed = kind->windowed;
        // The name must be set before the loop over namedEdits, which finds labels by it;
        // TForm::Control finds controls the same way.
        control->setObjectName(name);
        if (windowed) {
            // Only windowed controls are placed here, because the graphic readers place their own.
            // Doing this for a label would squeeze it to 0 by 0, as its layout has no width or
            // height.
            control->setGeometry(Place(c));
            if (!c.contains("tabOrder")) Fail(where, "a windowed control needs a tabOrder");
            const int order = c.value("tabOrder").toInt();
            // A second control under the same number would replace the first in the map and drop
            // it from the tab order without notice.
            if (tabOrder.count(order) != 0) Fail(where, "tabOrder used twice");
            tabOrder[order] = control;
        }
        // Of the key sets only the picture's allows "align", so for other kinds this is alNone and
        // clientAligned receives pictures alone.
        const QString align = c.value("align").toString("alNone");
        if (align == "alClient") {
            result.clientAligned.push_back(control);
        } else if (align != "alNone") {
            Fail(where, "unknown align " + align);
        }
        // An explicitly hidden child stays hidden when Qt shows its parent, so this lasts through
        // the window's first showing.
        if (!c.value("visible").toBool(true)) control->hide();
        // Set only when given, so that an absent property does not overwrite the name with an
        // empty one.
        if (c.contains("accessibleName")) control->setAccessibleName(c.value("accessibleName").toString());
        if (c.contains("accessibleDescription")) {
            control->setAccessibleDescription(c.value("accessibleDescription").toString());
        }
        // Installed after the control is placed and perhaps hidden, so events delivered during
        // that setup do not pass through the window's filter.
        control->installEventFilter(&into.window);
        const QJsonObject bindings = c.value("events").toObject();
        // Each key is an event and its value a handler name, so {"OnClick": "Image1Click"} gives
        // one binding. Neither name is checked here; that is left to the form.
        for (auto it = bindings.begin(); it != bindings.end(); ++it) {
            result.events.push_back({control, it.key(), it.value().toString()});
        }
    }

    for (auto& [edit, labelName] : namedEdits) {
        // Searches the graphic layer's own children only, and finds hidden labels as well. A name
        // that matches no label is an error.
        auto* label = into.graphicLayer.findChild<TLabel*>(labelName, Qt::FindDirectChildrenOnly);
        if (label == nullptr) Fail(formName + "." + edit->objectName(), "no label " + labelName);
        edit->SetNamingLabel(label);
    }
    QWidget* previous = nullptr;
    // Qt takes the tab order as pairs and they must be set front to back: for A, B, C that is A to
    // B, then B to C. The first control has no predecessor, so it makes no call.
    for (auto& [order, control] : tabOrder) {
        result.tabOrder.push_back(control);
        if (previous != nullptr) QWidget::setTabOrder(previous, control);
        previous = control;
    }
    return result;
}
