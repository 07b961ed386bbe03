// Picture files of the resources, read into 32-bit images: 24-bit BMP
// (TBitmap, uncompressed ones read straight from their bytes, others by Qt;
// one stored as the program draws it, 32-bit rows top first, is used where
// it lies) and baseline JPEG (TJPEGImage, through libjpeg). A resource
// stored uncompressed is read where it lies in the program's file, without
// a copy.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

class TBitmap {
public:
    // With a clip, only that much of the top-left corner is decoded.
    static QImage Load(const QByteArray& bytes, const QSize& clip = QSize());  // throws std::runtime_error
    // The size in a 24-bit bitmap's header, without decoding; invalid for
    // anything else.
    static QSize StoredSize(const QByteArray& bytes);
};

class TJPEGImage {
public:
    static QImage Load(const QByteArray& bytes);  // throws EJPEGError
};

// Reads a picture by its file name's ending (.bmp or .jpg), as RGB32. With a
// clip, a bitmap is decoded only as far as that much of its top-left corner.
QImage LoadPicture(const QString& path, const QSize& clip = QSize());  // throws std::runtime_error
// A bitmap's size from its header, without decoding; invalid for a JPEG.
QSize StoredPictureSize(const QString& path);

// The picture with every pixel of its bottom-left pixel's colour left out.
QImage KeyedOut(const QImage& picture);

// The rendering of a picture at twice its size: NAME@2x.EXT beside NAME.EXT.
QString DoubleSizePath(const QString& path);
