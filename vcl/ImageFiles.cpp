// Bytes of a picture file -> header check -> rows in a QImage (see
// ImageFiles.h).
#include "ImageFiles.h"

#include <QFile>
#include <QResource>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "Jpeg.h"

namespace {

quint32 LittleEndian(const uchar* at, int bytes)
{
    quint32 value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | at[i];
    return value;
}

// The layout of a 24-bit uncompressed bitmap, what the render script
// writes; invalid for anything else or for pixel rows the bytes do not hold.
struct PlainBitmap {
    bool valid = false;
    int width = 0;
    int rows = 0;
    bool bottomUp = true;
    quint32 offset = 0;
    qsizetype stride = 0;
};

PlainBitmap ReadBitmapHeader(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype size = bytes.size();
    if (size < 54 || data[0] != 'B' || data[1] != 'M') return {};
    const quint32 offset = LittleEndian(data + 10, 4);
    const quint32 header = LittleEndian(data + 14, 4);
    const auto width = static_cast<qint32>(LittleEndian(data + 18, 4));
    const auto height = static_cast<qint32>(LittleEndian(data + 22, 4));
    const quint32 planes = LittleEndian(data + 26, 2);
    const quint32 bits = LittleEndian(data + 28, 2);
    const quint32 compression = LittleEndian(data + 30, 4);
    if (header < 40 || planes != 1 || bits != 24 || compression != 0) return {};
    if (width <= 0 || width > 32767 || height == 0 || height < -32767 || height > 32767) return {};
    const int rows = height > 0 ? height : -height;
    const qsizetype stride = (static_cast<qsizetype>(width) * 3 + 3) / 4 * 4;
    if (offset > static_cast<quint32>(size) || stride * rows > size - static_cast<qsizetype>(offset)) return {};
    return {true, width, rows, height > 0, offset, stride};
}

// A bitmap stored as the program draws it: 32-bit rows, top row first, each
// pixel the little-endian word 0xffRRGGBB (BI_BITFIELDS). Its rows are used
// where they lie, without a copy; an empty image for anything else.
QImage WrapDrawnBitmap(const QByteArray& bytes, const QSize& clip)
{
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype size = bytes.size();
    if (size < 66 || data[0] != 'B' || data[1] != 'M') return {};
    const quint32 offset = LittleEndian(data + 10, 4);
    const auto width = static_cast<qint32>(LittleEndian(data + 18, 4));
    const auto height = static_cast<qint32>(LittleEndian(data + 22, 4));
    if (LittleEndian(data + 14, 4) != 40 || LittleEndian(data + 26, 2) != 1 || LittleEndian(data + 28, 2) != 32 ||
        LittleEndian(data + 30, 4) != 3 || LittleEndian(data + 54, 4) != 0x00FF0000u ||
        LittleEndian(data + 58, 4) != 0x0000FF00u || LittleEndian(data + 62, 4) != 0x000000FFu) {
        return {};
    }
    if (width <= 0 || width > 32767 || height >= 0 || height < -32767) return {};
    const qsizetype stride = static_cast<qsizetype>(width) * 4;
    if (offset > static_cast<quint32>(size) || stride * -height > size - static_cast<qsizetype>(offset)) return {};
    const uchar* rows = data + offset;
    QImage image;
    if (reinterpret_cast<std::uintptr_t>(rows) % 4 == 0) {
        image = QImage(rows, width, -height, stride, QImage::Format_RGB32);
    } else {
        // rows that do not start on a word: copied, as they are
        image = QImage(width, -height, QImage::Format_RGB32);
        if (image.isNull()) throw std::runtime_error("Bitmap image is too large");
        std::memcpy(image.bits(), rows, static_cast<std::size_t>(stride * -height));
    }
    if (!clip.isValid() || (clip.width() >= width && clip.height() >= -height)) return image;
    return image.copy(0, 0, std::min(width, clip.width()), std::min(-height, clip.height()));
}

// A plain bitmap read straight into 32-bit rows; an empty image for
// anything else.
QImage ReadPlainBitmap(const QByteArray& bytes, const QSize& clip)
{
    const PlainBitmap bitmap = ReadBitmapHeader(bytes);
    if (!bitmap.valid) return {};
    const QSize shown = clip.isValid() ? QSize(std::min(bitmap.width, clip.width()), std::min(bitmap.rows, clip.height()))
                                       : QSize(bitmap.width, bitmap.rows);
    QImage image(shown, QImage::Format_RGB32);
    if (image.isNull()) throw std::runtime_error("Bitmap image is too large");
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    for (int y = 0; y < shown.height(); ++y) {
        const uchar* from = data + bitmap.offset + bitmap.stride * (bitmap.bottomUp ? bitmap.rows - 1 - y : y);
        auto* to = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < shown.width(); ++x, from += 3) to[x] = qRgb(from[2], from[1], from[0]);
    }
    return image;
}

// A picture file's bytes: an uncompressed resource where it lies, anything
// else read whole.
QByteArray FileBytes(const QString& path)
{
    const QResource resource(path);
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression) {
        return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), resource.size());
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("picture not found: " + path.toStdString());
    return file.readAll();
}

bool IsBitmap(const QString& path) { return path.endsWith(".bmp", Qt::CaseInsensitive); }
bool IsJpeg(const QString& path) { return path.endsWith(".jpg", Qt::CaseInsensitive); }

}  // namespace

QImage TBitmap::Load(const QByteArray& bytes, const QSize& clip)
{
    QImage image = WrapDrawnBitmap(bytes, clip);
    if (!image.isNull()) return image;
    image = ReadPlainBitmap(bytes, clip);
    if (!image.isNull()) return image;
    if (!image.loadFromData(bytes, "BMP")) throw std::runtime_error("Bitmap image is not valid");
    image = image.convertToFormat(QImage::Format_RGB32);
    return clip.isValid() ? image.copy(0, 0, std::min(image.width(), clip.width()), std::min(image.height(), clip.height()))
                          : image;
}

QSize TBitmap::StoredSize(const QByteArray& bytes)
{
    const PlainBitmap bitmap = ReadBitmapHeader(bytes);
    if (bitmap.valid) return {bitmap.width, bitmap.rows};
    const QImage drawn = WrapDrawnBitmap(bytes, QSize());
    return drawn.isNull() ? QSize() : drawn.size();
}

QImage TJPEGImage::Load(const QByteArray& bytes)
{
    QImage image;
    DecodeJpeg(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()),
               [&image](int width, int height, std::size_t& stride) {
                   image = QImage(width, height, QImage::Format_RGB32);
                   stride = static_cast<std::size_t>(image.bytesPerLine());
                   return image.isNull() ? nullptr : image.bits();
               });
    return image;
}

QImage LoadPicture(const QString& path, const QSize& clip)
{
    if (!IsBitmap(path) && !IsJpeg(path)) throw std::runtime_error("unknown picture type: " + path.toStdString());
    const QByteArray bytes = FileBytes(path);
    return IsBitmap(path) ? TBitmap::Load(bytes, clip) : TJPEGImage::Load(bytes);
}

QSize StoredPictureSize(const QString& path)
{
    return IsBitmap(path) ? TBitmap::StoredSize(FileBytes(path)) : QSize();
}

QImage KeyedOut(const QImage& picture)
{
    if (picture.isNull()) return picture;
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = picture.pixel(0, picture.height() - 1) | 0xFF000000u;
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            if ((line[x] | 0xFF000000u) == key) line[x] = 0;
        }
    }
    return out;
}

QString DoubleSizePath(const QString& path)
{
    const qsizetype dot = path.lastIndexOf('.');
    const qsizetype slash = path.lastIndexOf('/');
    if (dot <= slash + 1) return path + "@2x";
    return path.left(dot) + "@2x" + path.mid(dot);
}
