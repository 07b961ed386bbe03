// Colours, fonts and pictures of the component layer.
//
// Layout data names colours ("clWhite", "clBtnFace", "#0080c0") and fonts
// (family, pixel height, style); pictures come from the resource system as
// 24-bit BMP (TBitmap, read by Qt) or baseline JPEG (TJPEGImage, read by
// libjpeg) and end up as a QImage that the picture controls draw.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

// A colour name of the layout data: "clXxx" or "#rrggbb".
QColor ColorFromName(const QString& name);

struct TFontStyle {
    QString name = "MS Sans Serif";
    int height = 11;  // pixels
    bool bold = false;
    bool underline = false;
    QColor color = Qt::black;
};

QFont MakeFont(const TFontStyle& style);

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
