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
#include <QIcon>
#include <QImage>
#include <QString>
#include <memory>
#include <vector>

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

// Whether bold text in the font is drawn by striking it twice, one pixel
// apart, where the face drawn gives no bold that looks bold: bitmap strikes
// have no bold face, and a family's own files may give a "bold" face whose
// strokes are no heavier than the regular ones. A family with a single face
// is taken as it is. Decided once per family.
bool BoldDrawnTwice(const QFont& font);

// The family a requested name resolves to ("Tahoma" -> "Tahoma" or
// "DejaVu Sans"), after registering its files and substitutes if need be.
QString ResolvedFamily(const QString& requested);

// An icon of one picture per size for a screen of the given device pixel
// ratio: its sizes are the pictures' sizes in that screen's logical pixels,
// and each size is drawn from its own picture (a request between sizes
// takes the nearest, a larger one reduced). Qt's own icon counts its sizes
// in device pixels and is asked for each at the screen's ratio, so a window
// system that takes every size (X11) would get the largest picture several
// times over and never the smallest.
QIcon MakeIcon(const std::vector<QImage>& pictures, qreal devicePixelRatio);

class TBitmap {
public:
    // With a clip, only that much of the top-left corner is decoded.
    static QImage Load(const QByteArray& bytes, const QSize& clip = QSize(),
                       QImage::Format format = QImage::Format_RGB32);  // throws std::runtime_error
};

class TJPEGImage {
public:
    static QImage Load(const QByteArray& bytes, QImage::Format format = QImage::Format_RGB32);  // throws EJPEGError
};

// Reads a picture resource by its file name's ending (.bmp or .jpg). With a
// clip, a bitmap is decoded only as far as that much of its top-left corner.
// Opaque pictures come as RGB32, or as RGB888 where asked.
QImage LoadPicture(const QString& resourcePath, const QSize& clip = QSize(),
                   QImage::Format format = QImage::Format_RGB32);

// The picture with every pixel of its bottom-left pixel's colour left out.
QImage KeyedOut(const QImage& picture);

// The rendering of a picture at twice its size: NAME@2x.EXT beside NAME.EXT.
QString DoubleSizePath(const QString& resourcePath);

// What one rendering of a picture is made into, asked for by a picture and
// made apart from it, on whichever thread: the file to decode, how much of
// it, whether keyed, and the stretched sizes wanted (in logical pixels at
// the rendering's ratio). With no sizes it is the whole rendering.
struct TRenderingRequest {
    QString file;
    QSize clip;
    int ratio = 1;  // 1: the 96-dpi file; 2: its double-size rendering
    bool keyed = false;
    std::vector<QSize> sizes;
};

struct TRendering {
    QImage whole;                // with no sizes asked for
    std::vector<QImage> copies;  // else one for each size asked for, in order
};

// Makes a rendering as the request asks, from one decode. Stretched copies
// of a JPEG are taken row by row as it is decoded, without holding the
// whole picture, pixel for pixel as drawing the whole picture stretched
// without smoothing makes them. Touches nothing shared: safe on any thread.
TRendering MakeRendering(const TRenderingRequest& request);  // throws std::runtime_error

// One picture of the resources in its renderings: NAME.EXT, drawn for
// 96 dpi, and NAME@2x.EXT, the same drawing at twice the size, used at
// device pixel ratios above 1 where it exists. Making a picture only checks
// that its file exists (a missing file is an error then); each rendering is
// decoded when first drawn, or made ahead by the start-up and handed over
// (Adopt), never twice. A rendering is kept plain or keyed (its
// bottom-left colour left out), as it is asked for. A clipped picture is
// shown unscaled in a fixed box: only that much of its top-left corner is
// ever decoded. A stretched picture is given the sizes it is shown at when
// it is made; it keeps copies at those sizes only, each made when first
// drawn, not the whole decode. Copies share the renderings. Used on the
// window thread only.
class TPicture {
public:
    TPicture() = default;
    explicit TPicture(const QString& resourcePath, const QSize& clip = QSize(),
                      std::vector<QSize> stretchedSizes = {});  // throws std::runtime_error

    bool IsNull() const { return renderings_ == nullptr; }
    QString Path() const;
    QSize Clip() const;
    qint64 EncodedSize() const;  // bytes of the 96-dpi file, a measure of its decode
    // The 96-dpi rendering's size read from its header, without decoding,
    // for a bitmap; else an invalid size.
    QSize StoredSize() const;
    // The rendering to draw at that device pixel ratio, carrying its own
    // ratio (1 or 2), so that it covers the 96-dpi size in logical pixels.
    QImage At(qreal devicePixelRatio, bool keyed) const;
    // What to draw the picture from, stretched to that logical size: a copy
    // of exactly that size at the ratio where it is one of the picture's
    // stretched sizes, else the whole rendering. Either way it is drawn with
    // drawImage(rect, image).
    QImage Stretched(const QSize& size, qreal devicePixelRatio, bool keyed) const;
    // Whether the double rendering has been read: only once the picture was
    // asked for at a ratio above 1.
    bool HoldsDoubleSize() const;
    // How many times a rendering of this picture was decoded, by whichever
    // thread.
    int Decodes() const;

    // What drawing it so would decode now; an empty file where nothing is
    // missing. What is made from it is handed back with Adopt.
    TRenderingRequest Missing(const QSize& stretchedTo, qreal devicePixelRatio, bool keyed) const;
    void Adopt(const TRenderingRequest& request, const TRendering& made) const;

private:
    struct Renderings;
    std::shared_ptr<Renderings> renderings_;
};

// A picture to make ahead of its window's first showing, as it is drawn.
struct TPictureJob {
    TPicture picture;
    bool keyed;
    QSize stretchedTo;  // the logical size it is shown stretched at, or empty
    qreal ratio;        // the device pixel ratio it is drawn at
    TRenderingRequest Missing() const { return picture.Missing(stretchedTo, ratio, keyed); }
};
