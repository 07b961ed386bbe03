// Colours, fonts and pictures of the component layer.
//
// Layout data names colours ("clWhite", "clBtnFace", "#0080c0") and fonts
// (family, pixel height, style); pictures come from the resource system as
// 24-bit BMP (TBitmap, read by Qt) or baseline JPEG (TJPEGImage, read by
// libjpeg). A TPicture names one picture of the resources and hands the
// picture controls the rendering that fits the screen's device pixel ratio,
// decoded once, when first needed.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <memory>

// A colour name of the layout data: "clXxx" or "#rrggbb".
QColor ColorFromName(const QString& name);

struct TFontStyle {
    QString name = "MS Sans Serif";
    int height = 11;  // pixels
    bool bold = false;
    bool underline = false;
    QColor color = Qt::black;
};

// The font for drawing at a device pixel ratio. A family that exists only
// as bitmap strikes is exact at a ratio of 1 only; at any other ratio its
// scalable stand-in of nearly the same advance widths takes its place.
QFont MakeFont(const TFontStyle& style, qreal devicePixelRatio = 1);

// The family a requested name resolves to ("Tahoma" -> "Tahoma" or
// "DejaVu Sans"), after registering its files and substitutes if need be.
QString ResolvedFamily(const QString& requested);

class TBitmap {
public:
    static QImage Load(const QByteArray& bytes);  // throws std::runtime_error
};

class TJPEGImage {
public:
    static QImage Load(const QByteArray& bytes);  // throws EJPEGError
};

// Reads a picture resource by its file name's ending (.bmp or .jpg).
QImage LoadPicture(const QString& resourcePath);

// The picture with every pixel of its bottom-left pixel's colour left out.
QImage KeyedOut(const QImage& picture);

// The rendering of a picture at twice its size: NAME@2x.EXT beside NAME.EXT.
QString DoubleSizePath(const QString& resourcePath);

// One picture of the resources in its renderings: NAME.EXT, drawn for
// 96 dpi, and NAME@2x.EXT, the same drawing at twice the size, used at
// device pixel ratios above 1 where it exists. The 96-dpi rendering is read
// when the picture is made (a missing file is an error then); the double one
// only when first asked for. Each rendering comes plain or keyed (its
// bottom-left colour left out), made once. Copies share the renderings.
class TPicture {
public:
    TPicture() = default;
    explicit TPicture(const QString& resourcePath);  // throws std::runtime_error

    bool IsNull() const { return renderings_ == nullptr; }
    QString Path() const;
    QSize Size() const;  // logical pixels: the 96-dpi rendering's size
    // The rendering to draw at that device pixel ratio, carrying its own
    // ratio (1 or 2), so that it covers Size() logical pixels either way.
    QImage At(qreal devicePixelRatio, bool keyed) const;
    // Whether the double rendering has been read: only once the picture was
    // asked for at a ratio above 1.
    bool HoldsDoubleSize() const;

private:
    struct Renderings;
    std::shared_ptr<Renderings> renderings_;
};
