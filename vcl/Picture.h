// One picture of the resources as the picture controls draw it.
//
//   NAME.EXT (96 dpi) or NAME@2x.EXT (twice the size, used above a ratio
//   of 1 where it exists) -> read when first drawn (a bitmap stored as the
//   program draws it is used where it lies, keyed or not), kept plain or keyed
//   -> a stretched picture: a copy at the size it is shown at, made once,
//      from a copy rendered ahead beside the picture where there is one
//      (shown/NAME-WxH.bmp, shown/NAME-WxH@2x.bmp), else from the whole
//      picture, which is then let go.
//
// Making a picture only checks that its file exists. Copies share their data.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <memory>

class TPicture {
public:
    TPicture() = default;
    explicit TPicture(const QString& path);  // throws std::runtime_error

    bool IsNull() const { return data_ == nullptr; }
    // The 96-dpi rendering's size from its header, without decoding, for a
    // bitmap; else an invalid size.
    QSize StoredSize() const;
    // The rendering to draw at that device pixel ratio, carrying its own
    // ratio (1 or 2), so that it covers the 96-dpi size in logical pixels.
    QImage At(qreal devicePixelRatio, bool keyed) const;
    // What to draw the picture from, stretched to that logical size with
    // drawImage(rect, image): at a ratio its rendering is made for (1, or 2
    // with a double-size rendering) a copy of exactly that size, else the
    // whole rendering.
    QImage Stretched(const QSize& size, qreal devicePixelRatio, bool keyed) const;
    // Whether the double rendering has been read: only once the picture was
    // asked for at a ratio above 1.
    bool HoldsDoubleSize() const;

private:
    struct Data;
    std::shared_ptr<Data> data_;
};

// The picture drawn stretched, without smoothing, into a copy of the given
// logical size at the picture's own device pixel ratio: pixel for pixel
// what drawing it stretched into a window at that ratio makes.
QImage StretchedCopy(const QImage& picture, const QSize& size);

// Where the copy of a picture rendered ahead for a shown size lies: beside
// the picture, in shown/, as NAME-WxH.bmp, or NAME-WxH@2x.bmp for ratio 2.
QString ShownCopyPath(const QString& path, const QSize& size, int ratio);
