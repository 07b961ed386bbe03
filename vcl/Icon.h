// The program's icon for a screen of a given device pixel ratio, from one
// picture file per size: its sizes are the pictures' sizes in that screen's
// logical pixels, each drawn from its own picture (a request between sizes
// takes the nearest, a larger one reduced), and each picture is decoded
// when the window system first asks for it. Qt's own icon counts its sizes
// in device pixels and is asked for each at the screen's ratio, so a window
// system that takes every size (X11) would get the largest picture several
// times over and never the smallest.
#pragma once

#include <QIcon>
#include <QString>
#include <vector>

struct TIconPicture {
    QString file;  // a PNG
    int size;      // its width and height in pixels
};

QIcon MakeIcon(const std::vector<TIconPicture>& pictures, qreal devicePixelRatio);
