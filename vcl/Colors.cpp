// Colour name -> QColor (see Colors.h).
#include "Colors.h"

#include <QGuiApplication>
#include <QPalette>
#include <stdexcept>

// Turns a layout colour name into a QColor: '#' strings are parsed by Qt, while other names must
// match exactly, case included, or the call throws.
QColor ColorFromName(const QString& name)
{
    if (name.startsWith('#')) {
        // QColor reports an unparsable string by being invalid, not by throwing, hence the check;
        // "#000080" gives the same colour as clNavy.
        const QColor c(name);
        if (!c.isValid()) throw std::runtime_error("bad colour " + name.toStdString());
        return c;
    }
    // Read afresh on each call, so system colours follow a changed palette.
    const QPalette palette = QGuiApplication::palette();
    if (name == "clBtnFace") return palette.color(QPalette::Button);
    if (name == "clWindowText") return palette.color(QPalette::WindowText);
    // Base is the background of text entry widgets; QPalette::Window would be the general window
    // background.
    if (name == "clWindow") return palette.color(QPalette::Base);
    if (name == "clBtnHighlight") return palette.color(QPalette::Light);
    if (name == "clBtnShadow") return palette.color(QPalette::Dark);
    if (name == "clWhite") return QColor(255, 255, 255);
    if (name == "clBlack") return QColor(0, 0, 0);
    if (name == "clNavy") return QColor(0, 0, 128);
    if (name == "clRed") return QColor(255, 0, 0);
    throw std::runtime_error("unknown colour " + name.toStdString());
}
