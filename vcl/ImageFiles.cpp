// Bytes of a picture file -> header checked -> a QImage over the rows where
// they lie, or decoded (see ImageFiles.h).
#include "ImageFiles.h"

#include <QFile>
#include <QResource>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "Jpeg.h"

namespace {

// Goes from the highest byte down, so each shift makes room for the next lower one: 28 00 00 00 in
// hexadecimal gives 40. The caller must know that the bytes are there, and four is the most a
// quint32 holds.
quint32 LittleEndian(const uchar* at, int bytes)
{
    quint32 value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | at[i];
    return value;
}

void PutLittleEndian(QByteArray& out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

constexpr quint32 kRed = 0x00FF0000u, kGreen = 0x0000FF00u, kBlue = 0x000000FFu, kAlpha = 0xFF000000u;

// Where a bitmap stored as the program draws it keeps its rows, and whether
// it is keyed; invalid for any other bitmap, or for rows the bytes do not
// hold.
struct TDrawnBitmap {
    bool valid = false;
    bool keyed = false;
    int width = 0;
    int height = 0;
    quint32 offset = 0;
};

// Accepts a single layout and answers invalid for anything else, which sends Load to Qt's reader
// and gives StoredSize no size.
TDrawnBitmap ReadDrawnHeader(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype size = bytes.size();
    // The fixed header fields and three colour masks end at byte 66 (14 + 40 + 12), so this test
    // must come before those reads.
    if (size < 66 || data[0] != 'B' || data[1] != 'M') return {};
    const quint32 header = LittleEndian(data + 14, 4);
    const auto width = static_cast<qint32>(LittleEndian(data + 18, 4));
    const auto height = static_cast<qint32>(LittleEndian(data + 22, 4));
    const quint32 offset = LittleEndian(data + 10, 4);
    // Headers of 108 bytes or more carry an alpha mask after the colour masks; the 40-byte one has
    // none and counts as opaque.
    const bool keyed = header >= 108;
    if ((header != 40 && !keyed) || static_cast<qsizetype>(14 + header) > size) return {};
    // One plane, 32 bits a pixel, and compression 3, which means that the channel masks are given
    // explicitly.
    if (LittleEndian(data + 26, 2) != 1 || LittleEndian(data + 28, 2) != 32 || LittleEndian(data + 30, 4) != 3) return {};
    if (LittleEndian(data + 54, 4) != kRed || LittleEndian(data + 58, 4) != kGreen ||
        LittleEndian(data + 62, 4) != kBlue || (keyed && LittleEndian(data + 66, 4) != kAlpha)) {
        return {};
    }
    // A negative height marks rows stored top first. Bottom-up files are refused here, since their
    // rows could not be used in place. The lower bound also keeps -height from overflowing.
    if (width <= 0 || width > 32767 || height >= 0 || height < -32767) return {};
    const qsizetype rows = static_cast<qsizetype>(width) * 4 * -height;
    // The offset is tested first so that the subtraction cannot go below zero. A 10 by 5 bitmap
    // needs 200 bytes of rows, so with offset 68 the file must have at least 268.
    if (offset > static_cast<quint32>(size) || rows > size - static_cast<qsizetype>(offset)) return {};
    return {true, keyed, width, -height, offset};
}

// A picture file's bytes: a resource stored uncompressed where it lies, for
// as long as the program runs (lasting); anything else read whole.
struct TFileBytes {
    QByteArray bytes;
    bool lasting = false;
};

TFileBytes FileBytes(const QString& path)
{
    const QResource resource(path);
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression) {
        // fromRawData neither copies nor owns the bytes, which is why only this branch reports
        // them as lasting.
        return {QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), resource.size()), true};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("picture not found: " + path.toStdString());
    return {file.readAll(), false};
}

bool IsBitmap(const QString& path) { return path.endsWith(".bmp", Qt::CaseInsensitive); }
bool IsJpeg(const QString& path) { return path.endsWith(".jpg", Qt::CaseInsensitive); }

}  // namespace

// The rows are used where they lie when they last and start on a word (the
// render script and the resource layout make sure they do), else copied as
// they are.
QImage TBitmap::Load(const QByteArray& bytes, bool lasting)
{
    const TDrawnBitmap bitmap = ReadDrawnHeader(bytes);
    if (!bitmap.valid) {
        QImage image;
        if (!image.loadFromData(bytes, "BMP")) throw std::runtime_error("Bitmap image is not valid");
        return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    }
    const QImage::Format format = bitmap.keyed ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    const uchar* rows = reinterpret_cast<const uchar*>(bytes.constData()) + bitmap.offset;
    const qsizetype stride = static_cast<qsizetype>(bitmap.width) * 4;
    // QImage does not own this memory: with bytes that do not last it would be left pointing at
    // freed rows. Built from a const pointer, it copies the rows before any change to its pixels.
    if (lasting && reinterpret_cast<std::uintptr_t>(rows) % 4 == 0) return QImage(rows, bitmap.width, bitmap.height, stride, format);
    QImage image(bitmap.width, bitmap.height, format);
    if (image.isNull()) throw std::runtime_error("Bitmap image is too large");
    // One copy does for the whole picture because 32-bit rows have no padding in either place.
    std::memcpy(image.bits(), rows, static_cast<std::size_t>(stride * bitmap.height));
    return image;
}

QSize TBitmap::StoredSize(const QByteArray& bytes)
{
    const TDrawnBitmap bitmap = ReadDrawnHeader(bytes);
    return bitmap.valid ? QSize(bitmap.width, bitmap.height) : QSize();
}

// Writes the 40-byte header variant that ReadDrawnHeader accepts, so Load can later use the rows
// without decoding.
bool TBitmap::SaveOpaque(const QImage& picture, const QString& path)
{
    const QImage rows = picture.convertToFormat(QImage::Format_RGB32);
    const qsizetype pixels = static_cast<qsizetype>(rows.width()) * rows.height() * 4;
    QByteArray out("BM");
    PutLittleEndian(out, static_cast<quint32>(68 + pixels), 4);
    PutLittleEndian(out, 0, 4);
    PutLittleEndian(out, 68, 4);  // two bytes after the masks: the rows start on a word
    // The height is stored negated for top-first rows: 5 becomes 0xFFFFFFFB, which ReadDrawnHeader
    // casts back to -5.
    for (const quint32 field : {40u, static_cast<quint32>(rows.width()), static_cast<quint32>(-rows.height())}) {
        PutLittleEndian(out, field, 4);
    }
    PutLittleEndian(out, 1, 2);
    PutLittleEndian(out, 32, 2);
    for (const quint32 field : {3u, static_cast<quint32>(pixels), 3780u, 3780u, 0u, 0u, kRed, kGreen, kBlue}) {
        PutLittleEndian(out, field, 4);
    }
    PutLittleEndian(out, 0, 2);
    for (int y = 0; y < rows.height(); ++y) {
        out.append(reinterpret_cast<const char*>(rows.constScanLine(y)), rows.width() * 4);
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

QImage TJPEGImage::Load(const QByteArray& bytes)
{
    QImage image;
    // The callback allocates the image once the size is known and libjpeg then writes directly
    // into it. A null image returns nullptr, which DecodeJpeg turns into an EJPEGError.
    DecodeJpeg(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()),
               [&image](int width, int height, std::size_t& stride) {
                   image = QImage(width, height, QImage::Format_RGB32);
                   stride = static_cast<std::size_t>(image.bytesPerLine());
                   return image.isNull() ? nullptr : image.bits();
               });
    return image;
}

QImage LoadPicture(const QString& path)
{
    if (!IsBitmap(path) && !IsJpeg(path)) throw std::runtime_error("unknown picture type: " + path.toStdString());
    const TFileBytes file = FileBytes(path);
    // The image may outlive file: lasting rows belong to the resource, and in the other cases the
    // pixels have been copied or decoded.
    return IsBitmap(path) ? TBitmap::Load(file.bytes, file.lasting) : TJPEGImage::Load(file.bytes);
}

// A bitmap that is not stored as drawn also gives an invalid size, though LoadPicture may still
// read it. A missing bitmap throws; a JPEG is not even opened.
QSize StoredPictureSize(const QString& path)
{
    return IsBitmap(path) ? TBitmap::StoredSize(FileBytes(path).bytes) : QSize();
}

QImage KeyedOut(const QImage& picture)
{
    if (picture.isNull()) return picture;
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    // Alpha is forced to opaque here and in the comparison below, so only colour decides: with key
    // 0xFFFF00FF, a pixel 0x00FF00FF matches too.
    const QRgb key = picture.pixel(0, picture.height() - 1) | 0xFF000000u;
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            // Zero clears the colour along with the alpha, so the key colour cannot be recovered
            // from the result.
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
