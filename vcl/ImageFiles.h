// Picture files of the resources as 32-bit images. A bitmap is stored as the
// program draws it (32-bit rows, top row first, each pixel the word
// 0xAARRGGBB: opaque, or keyed with its key colour's pixels at alpha 0) and
// used where it lies in the program's file, without decoding or a copy; any
// other BMP is read by Qt. Baseline JPEG is decoded through libjpeg.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

class TBitmap {
public:
    // RGB32, or ARGB32 for a keyed bitmap. With lasting bytes (a resource's,
    // alive as long as the program) a bitmap stored as the program draws it
    // is used where it lies.
    static QImage Load(const QByteArray& bytes, bool lasting = false);  // throws std::runtime_error
    // The size in a bitmap's header, without decoding; invalid where there is
    // none.
    static QSize StoredSize(const QByteArray& bytes);
    // Writes picture as the program draws it, opaque (alpha dropped).
    static bool SaveOpaque(const QImage& picture, const QString& path);
};

class TJPEGImage {
public:
    static QImage Load(const QByteArray& bytes);  // throws EJPEGError
};

// Reads a picture by its file name's ending (.bmp or .jpg).
QImage LoadPicture(const QString& path);  // throws std::runtime_error
// A bitmap's size from its header, without decoding; invalid for a JPEG.
QSize StoredPictureSize(const QString& path);

// The picture with every pixel of its bottom-left pixel's colour left out.
QImage KeyedOut(const QImage& picture);

// The rendering of a picture at twice its size: NAME@2x.EXT beside NAME.EXT.
QString DoubleSizePath(const QString& path);
