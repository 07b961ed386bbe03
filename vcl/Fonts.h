// Fonts of the component layer. Layout data names a font by family, pixel
// height and style (TFontStyle); MakeFont turns it into the QFont to draw
// with at a device pixel ratio. The program says once how each family its
// layouts ask for is provided (TFontFamily: files of its own, close
// substitutes, scalable stand-ins for a family of bitmap strikes); a family
// is made ready the first time a font of it is made, so a window's fonts
// cost nothing until the window needs them.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <span>

struct TFontStyle {
    QString name = "MS Sans Serif";
    int height = 11;  // pixels
    bool bold = false;
    bool underline = false;
    QColor color = Qt::black;
};

struct TFontFamily {
    const char* requested;
    // Font files that provide the family where the system has none of its
    // own: a path, or a bare file name beside the program.
    const char* files[2];
    // Close substitutes with the needed glyphs, where neither the files nor
    // the system provide the family.
    const char* substitutes[3];
    // Scalable faces for a family installed only as bitmap strikes, closest
    // first: drawn in its place away from a ratio of 1.
    const char* scalable[2];
    // Whether the bold face of the family's own files has the regular
    // outlines, so that its bold is drawn by striking twice.
    bool boldIsRegular;
};

// The families the layouts ask for; given before the first font is made.
// A family not listed is asked of the system as it is.
void UseFontFamilies(std::span<const TFontFamily> families);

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
// "DejaVu Sans"), after making the family ready.
QString ResolvedFamily(const QString& requested);
