// Colour names, fonts with their substitutes, picture decoding, and the
// program icon made for the screen's ratio.
#include "Graphics.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QIconEngine>
#include <QImageReader>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QResource>
#include <QSet>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "Jpeg.h"

QColor ColorFromName(const QString& name)
{
    if (name.startsWith('#')) {
        const QColor c(name);
        if (!c.isValid()) throw std::runtime_error("bad colour " + name.toStdString());
        return c;
    }
    const QPalette palette = QGuiApplication::palette();
    if (name == "clBtnFace") return palette.color(QPalette::Button);
    if (name == "clWindowText") return palette.color(QPalette::WindowText);
    if (name == "clWindow") return palette.color(QPalette::Base);
    if (name == "clBtnHighlight") return palette.color(QPalette::Light);
    if (name == "clBtnShadow") return palette.color(QPalette::Dark);
    if (name == "clWhite") return QColor(255, 255, 255);
    if (name == "clBlack") return QColor(0, 0, 0);
    if (name == "clNavy") return QColor(0, 0, 128);
    if (name == "clRed") return QColor(255, 0, 0);
    throw std::runtime_error("unknown colour " + name.toStdString());
}

namespace {

struct Family {
    const char* requested;
    const char* files[2];         // fonts that are not in fontconfig's folders
    const char* substitutes[3];  // close substitutes with the needed glyphs
    // Scalable faces for a family installed only as bitmap strikes, closest
    // first. For MS Sans Serif at 11 px, measured against the bitmap strike's
    // advances of the windows' captions ("KOLDAN" bold 45, "7850" 24,
    // " kg " 18, "m^3" 20, "021-5550 1234" 72, "(A. Nemooneh)" 71, the
    // brochure's address line 258): Liberation Sans is within 5 % on every
    // one (47.0, 24.4, 17.7, 20.4, 73.9, 74.5, 261.6), Tahoma is off by 16 %
    // on "m^3" (23.2) and DejaVu Sans is 12-34 % wider throughout.
    const char* scalable[2];
    // Whether the bold face of the family's own files has the regular
    // outlines: Wine's Tahoma Bold covers the same area as its Regular ("lo"
    // at 11 to 26 px, where Liberation Sans Bold and DejaVu Sans Bold cover
    // 1.5 to 1.8 times theirs), so its bold is drawn twice instead.
    bool boldIsRegular;
};

#ifdef Q_OS_WIN
// Windows has Tahoma, MS Sans Serif (bitmap strikes, with the scalable
// Microsoft Sans Serif of the same design) and Times New Roman of its own;
// Titr is installed beside the program (a file name without a folder is
// looked up there).
const Family kFamilies[] = {
    {"Tahoma", {nullptr, nullptr}, {"Microsoft Sans Serif", "Arial", nullptr}, {nullptr, nullptr}, false},
    {"MS Sans Serif", {nullptr, nullptr}, {"Microsoft Sans Serif", "Tahoma", nullptr},
     {"Microsoft Sans Serif", "Tahoma"}, false},
    {"Times New Roman", {nullptr, nullptr}, {"Georgia", "Arial", nullptr}, {nullptr, nullptr}, false},
    {"Titr", {"titr.ttf", nullptr}, {"Tahoma", "Arial", nullptr}, {nullptr, nullptr}, false},
};
#else
const Family kFamilies[] = {
    {"Tahoma", {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"},
     {"DejaVu Sans", "Liberation Sans", nullptr}, {nullptr, nullptr}, true},
    {"MS Sans Serif", {"/usr/share/wine/fonts/ms_sans_serif.ttf", nullptr},
     {"Liberation Sans", "DejaVu Sans", nullptr}, {"Liberation Sans", "Tahoma"}, false},
    {"Times New Roman", {nullptr, nullptr}, {"Liberation Serif", "DejaVu Serif", nullptr}, {nullptr, nullptr}, false},
    {"Titr", {nullptr, nullptr}, {"DejaVu Sans", "Liberation Sans", nullptr}, {nullptr, nullptr}, false},
};
#endif

// A font file of kFamilies: a path as it stands, a bare file name beside the
// program.
QString FontFile(const char* file)
{
    const QString name = QString::fromUtf8(file);
    if (name.contains('/')) return name;
    return QCoreApplication::applicationDirPath() + '/' + name;
}

// The scalable face to draw a family's text with where it resolves to
// bitmap strikes only; empty where it is scalable or has no stand-in. The
// answer is the family's, whatever the size: it is found once per family,
// since finding it loads the family's face.
QString ScalableStandIn(const QFont& font)
{
    static QHash<QString, QString> known;
    const auto found = known.constFind(font.family());
    if (found != known.constEnd()) return *found;
    QString standIn;
    if (!QFontDatabase::isScalable(QFontInfo(font).family())) {
        for (const Family& family : kFamilies) {
            if (font.family() != QLatin1String(family.requested)) continue;
            for (const char* s : family.scalable) {
                if (s != nullptr && standIn.isEmpty() && QFontDatabase::hasFamily(s)) standIn = s;
            }
        }
    }
    known.insert(font.family(), standIn);
    return standIn;
}

// A family's files are registered, and its substitutes set, the first time a
// font of it is made: a window's fonts cost nothing until the window needs
// them (the brochure's Tahoma is not read while the calculator starts).
// Families whose bold face, from our own files, has the regular outlines.
QSet<QString>& BoldIsRegular()
{
    static QSet<QString> families;
    return families;
}

void PrepareFamily(const QString& requested)
{
    static QSet<QString> prepared;
    if (prepared.contains(requested)) return;
    prepared.insert(requested);
    for (const Family& family : kFamilies) {
        if (requested.compare(QLatin1String(family.requested), Qt::CaseInsensitive) != 0) continue;
        bool registered = false;  // a file of ours provides the family: no need to ask the system
        for (const char* name : family.files) {
            if (name == nullptr) continue;
            const QString file = FontFile(name);
            if (!QFile::exists(file)) continue;
            const int id = QFontDatabase::addApplicationFont(file);
            if (id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(requested, Qt::CaseInsensitive)) {
                registered = true;
            }
        }
        if (registered && family.boldIsRegular) BoldIsRegular().insert(QLatin1String(family.requested));
        QStringList substitutes;
        for (const char* s : family.substitutes) {
            if (s != nullptr) substitutes << s;
        }
        if (!registered && !QFontDatabase::hasFamily(family.requested)) {
            QFont::insertSubstitutions(family.requested, substitutes);
        }
    }
}

}  // namespace

QString ResolvedFamily(const QString& requested)
{
    PrepareFamily(requested);
    QFont font(requested);
    font.setPixelSize(11);
    return QFontInfo(font).family();
}

bool BoldDrawnTwice(const QFont& font)
{
    if (!font.bold()) return false;
    static QHash<QString, bool> known;
    const auto found = known.constFind(font.family());
    if (found != known.constEnd()) return *found;
    PrepareFamily(font.family());
    // the face drawn: loaded for drawing it anyway
    const QFontInfo face(font);
    const bool twice = !QFontDatabase::isScalable(face.family(), face.styleName()) ||
                       (face.family() == font.family() && BoldIsRegular().contains(font.family()));
    known.insert(font.family(), twice);
    return twice;
}

QFont MakeFont(const TFontStyle& style, qreal devicePixelRatio)
{
    PrepareFamily(style.name);
    QFont font(style.name);
    font.setPixelSize(style.height);
    font.setBold(style.bold);
    font.setUnderline(style.underline);
    font.setStyleStrategy(QFont::PreferAntialias);
    if (devicePixelRatio != 1) {
        const QString standIn = ScalableStandIn(font);
        if (!standIn.isEmpty()) font.setFamilies({standIn});
    }
    return font;
}

namespace {

class TRatioIconEngine final : public QIconEngine {
public:
    TRatioIconEngine(std::vector<QPixmap> pictures, qreal ratio) : pictures_(std::move(pictures)), ratio_(ratio) {}

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const QPixmap& picture : pictures_) sizes << (QSizeF(picture.size()) / ratio_).toSize();
        return sizes;
    }

    // Sizes asked of the engine are in device pixels.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return Shown(size).size; }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode, QIcon::State, qreal scale) override
    {
        const TShown shown = Shown(size);
        if (shown.picture == nullptr) return {};
        QPixmap result = shown.size == shown.picture->size()
                             ? *shown.picture
                             : shown.picture->scaled(shown.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        result.setDevicePixelRatio(scale);
        return result;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal scale = painter->device() != nullptr ? painter->device()->devicePixelRatio() : 1;
        const QPixmap picture = scaledPixmap((QSizeF(rect.size()) * scale).toSize(), mode, state, scale);
        if (!picture.isNull()) painter->drawPixmap(rect.topLeft(), picture);
    }

    QIconEngine* clone() const override { return new TRatioIconEngine(pictures_, ratio_); }
    QString key() const override { return QStringLiteral("ShaftWeightRatioIcon"); }

private:
    struct TShown {
        const QPixmap* picture = nullptr;
        QSize size;
    };

    // The picture for a size and the size it is given at. A size is asked
    // as a logical size (a picture's, rounded to whole pixels) times the
    // ratio: a picture less than the ratio larger than the size asked is
    // given at its own size, unchanged (at 1.75, 48 px is asked as 47); one
    // larger still is reduced to fit, a smaller one never enlarged.
    TShown Shown(const QSize& size) const
    {
        const QPixmap* picture = Nearest(size);
        if (picture == nullptr) return {};
        const QSize own = picture->size();
        if (own.width() - size.width() < ratio_ && own.height() - size.height() < ratio_) return {picture, own};
        return {picture, own.scaled(size, Qt::KeepAspectRatio)};
    }

    // The picture nearest the size in width, the larger of two as near.
    const QPixmap* Nearest(const QSize& size) const
    {
        const QPixmap* nearest = nullptr;
        for (const QPixmap& picture : pictures_) {
            if (nearest == nullptr) {
                nearest = &picture;
                continue;
            }
            const int distance = std::abs(picture.width() - size.width());
            const int best = std::abs(nearest->width() - size.width());
            if (distance < best || (distance == best && picture.width() > nearest->width())) nearest = &picture;
        }
        return nearest;
    }

    std::vector<QPixmap> pictures_;
    qreal ratio_;
};

}  // namespace

QIcon MakeIcon(const std::vector<QImage>& pictures, qreal devicePixelRatio)
{
    std::vector<QPixmap> pixmaps;
    for (const QImage& picture : pictures) {
        if (!picture.isNull()) pixmaps.push_back(QPixmap::fromImage(picture));
    }
    if (pixmaps.empty()) return {};
    return QIcon(new TRatioIconEngine(std::move(pixmaps), devicePixelRatio > 0 ? devicePixelRatio : 1));
}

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

PlainBitmap ReadBitmapHeader(const uchar* data, qsizetype size)
{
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

QSize ShownSize(const PlainBitmap& bitmap, const QSize& clip)
{
    return clip.isValid() ? QSize(std::min(bitmap.width, clip.width()), std::min(bitmap.rows, clip.height()))
                          : QSize(bitmap.width, bitmap.rows);
}

// A plain bitmap read straight into 32-bit or 24-bit rows; an empty image
// for anything else.
QImage ReadPlainBitmap(const QByteArray& bytes, const QSize& clip, QImage::Format format)
{
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const PlainBitmap bitmap = ReadBitmapHeader(data, bytes.size());
    if (!bitmap.valid) return {};
    const QSize shown = ShownSize(bitmap, clip);
    QImage image(shown, format);
    if (image.isNull()) throw std::runtime_error("Bitmap image is too large");
    for (int y = 0; y < shown.height(); ++y) {
        const uchar* from = data + bitmap.offset + bitmap.stride * (bitmap.bottomUp ? bitmap.rows - 1 - y : y);
        if (format == QImage::Format_RGB888) {
            uchar* to = image.scanLine(y);
            for (int x = 0; x < shown.width(); ++x, from += 3, to += 3) {
                to[0] = from[2];
                to[1] = from[1];
                to[2] = from[0];
            }
        } else {
            auto* to = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < shown.width(); ++x, from += 3) to[x] = qRgb(from[2], from[1], from[0]);
        }
    }
    return image;
}

}  // namespace

QImage TBitmap::Load(const QByteArray& bytes, const QSize& clip, QImage::Format format)
{
    QImage image = ReadPlainBitmap(bytes, clip, format);
    if (!image.isNull()) return image;
    if (!image.loadFromData(bytes, "BMP")) throw std::runtime_error("Bitmap image is not valid");
    image = image.convertToFormat(format);
    return clip.isValid() ? image.copy(0, 0, std::min(image.width(), clip.width()), std::min(image.height(), clip.height()))
                          : image;
}

QImage TJPEGImage::Load(const QByteArray& bytes, QImage::Format format)
{
    QImage image;
    if (format == QImage::Format_RGB888) {
        DecodeJpegRows(
            reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()),
            [&image](int width, int height) {
                image = QImage(width, height, QImage::Format_RGB888);
                if (image.isNull()) throw EJPEGError("JPEG error: picture too large");
            },
            [&image](int y, const std::uint8_t* pixels) {
                const auto* from = reinterpret_cast<const QRgb*>(pixels);
                uchar* to = image.scanLine(y);
                const int width = image.width();
                for (int x = 0; x < width; ++x, to += 3) {
                    to[0] = static_cast<uchar>(qRed(from[x]));
                    to[1] = static_cast<uchar>(qGreen(from[x]));
                    to[2] = static_cast<uchar>(qBlue(from[x]));
                }
            });
        return image;
    }
    DecodeJpeg(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()),
               [&image](int width, int height, std::size_t& stride) {
                   image = QImage(width, height, QImage::Format_RGB32);
                   stride = static_cast<std::size_t>(image.bytesPerLine());
                   return image.isNull() ? nullptr : image.bits();
               });
    return image;
}

namespace {

// A picture file's bytes. An uncompressed resource is read where it lies in
// the program's own file, without a copy; once decoded, the pages it was
// read from are handed back (they are read from the file again if it is
// ever decoded again), so that a picture's encoded bytes do not stay in
// memory beside its decode.
class TPictureBytes {
public:
    explicit TPictureBytes(const QString& resourcePath)
    {
        const QResource resource(resourcePath);
        if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression) {
            bytes_ = QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), resource.size());
            mapped_ = true;
            return;
        }
        QFile file(resourcePath);
        if (!file.open(QIODevice::ReadOnly)) {
            throw std::runtime_error("picture not found: " + resourcePath.toStdString());
        }
        bytes_ = file.readAll();
    }
    ~TPictureBytes()
    {
#ifdef __linux__
        if (!mapped_) return;
        const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
        const auto first = (reinterpret_cast<std::uintptr_t>(bytes_.constData()) + page - 1) / page * page;
        const auto end = (reinterpret_cast<std::uintptr_t>(bytes_.constData()) + bytes_.size()) / page * page;
        // read-only pages of the program's file: dropping them loses nothing
        if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
#endif
    }
    TPictureBytes(const TPictureBytes&) = delete;
    TPictureBytes& operator=(const TPictureBytes&) = delete;
    const QByteArray& Bytes() const { return bytes_; }

private:
    QByteArray bytes_;
    bool mapped_ = false;
};

bool IsJpeg(const QString& path) { return path.endsWith(".jpg", Qt::CaseInsensitive); }

}  // namespace

QImage LoadPicture(const QString& resourcePath, const QSize& clip, QImage::Format format)
{
    const bool bitmap = resourcePath.endsWith(".bmp", Qt::CaseInsensitive);
    if (!bitmap && !IsJpeg(resourcePath)) throw std::runtime_error("unknown picture type: " + resourcePath.toStdString());
    const TPictureBytes bytes(resourcePath);
    return bitmap ? TBitmap::Load(bytes.Bytes(), clip, format) : TJPEGImage::Load(bytes.Bytes(), format);
}

namespace {

// The picture with every pixel of the key colour left out.
QImage KeyedOut(const QImage& picture, QRgb key)
{
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    key |= 0xFF000000u;
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            if ((line[x] | 0xFF000000u) == key) line[x] = 0;
        }
    }
    return out;
}

}  // namespace

QImage KeyedOut(const QImage& picture)
{
    if (picture.isNull()) return picture;
    return KeyedOut(picture, picture.pixel(0, picture.height() - 1));
}

QString DoubleSizePath(const QString& resourcePath)
{
    const qsizetype dot = resourcePath.lastIndexOf('.');
    const qsizetype slash = resourcePath.lastIndexOf('/');
    if (dot <= slash + 1) return resourcePath + "@2x";
    return resourcePath.left(dot) + "@2x" + resourcePath.mid(dot);
}

namespace {

// The picture drawn stretched into a copy of the given logical size, pixel
// for pixel as drawing it stretched into a window makes it.
QImage StretchedCopy(const QImage& held, const QSize& size)
{
    // drawn from 32-bit pixels, as a window draws it
    const QImage whole = held.format() == QImage::Format_RGB888 ? held.convertToFormat(QImage::Format_RGB32) : held;
    const qreal ratio = whole.devicePixelRatio();
    QImage copy(size * ratio, whole.format());
    copy.setDevicePixelRatio(ratio);
    copy.fill(Qt::transparent);
    QPainter painter(&copy);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(QPoint(0, 0), size), whole);
    painter.end();
    // An opaque copy is kept in three bytes a pixel; it draws the same.
    return whole.hasAlphaChannel() ? copy : copy.convertToFormat(QImage::Format_RGB888);
}

// Which source column (or row) each device pixel of a stretched copy takes:
// a probe whose pixels hold their own index, drawn stretched as
// StretchedCopy draws, along one axis, in the picture's format (the painter
// takes another path for pictures with transparency).
std::vector<int> NearestIndices(int from, int toLogical, int ratio, bool rows, QImage::Format format)
{
    QImage probe(rows ? QSize(1, from) : QSize(from, 1), format);
    for (int i = 0; i < from; ++i) probe.setPixel(rows ? QPoint(0, i) : QPoint(i, 0), qRgb(i & 0xff, i >> 8, 0));
    probe.setDevicePixelRatio(ratio);
    const QImage drawn = StretchedCopy(probe, rows ? QSize(1, toLogical) : QSize(toLogical, 1));
    std::vector<int> indices(static_cast<std::size_t>(toLogical * ratio));
    for (std::size_t i = 0; i < indices.size(); ++i) {
        const QRgb at = drawn.pixel(rows ? QPoint(0, static_cast<int>(i)) : QPoint(static_cast<int>(i), 0));
        indices[i] = qRed(at) | qGreen(at) << 8;
    }
    return indices;
}

// Stretched copies of a JPEG taken row by row as it is decoded: each copy
// keeps the rows and columns its stretch picks, the rest is never held.
std::vector<QImage> StreamedCopies(const QByteArray& bytes, const TRenderingRequest& request)
{
    struct Copy {
        QImage image;
        std::vector<int> columns, rows;
        std::size_t next = 0;  // the next of the copy's rows to fill
    };
    std::vector<Copy> copies;
    QRgb key = 0;
    int height = 0;
    DecodeJpegRows(
        reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()),
        [&](int width, int rows) {
            height = rows;
            for (const QSize& size : request.sizes) {
                const QImage::Format format = request.keyed ? QImage::Format_ARGB32 : QImage::Format_RGB32;
                Copy copy{QImage(size * request.ratio, QImage::Format_RGB888),
                          NearestIndices(width, size.width(), request.ratio, false, format),
                          NearestIndices(rows, size.height(), request.ratio, true, format)};
                if (copy.image.isNull()) throw EJPEGError("JPEG error: picture too large");
                copies.push_back(std::move(copy));
            }
        },
        [&](int y, const std::uint8_t* pixels) {
            const auto* row = reinterpret_cast<const QRgb*>(pixels);
            if (y == height - 1) key = row[0];
            for (Copy& copy : copies) {
                for (; copy.next < copy.rows.size() && copy.rows[copy.next] == y; ++copy.next) {
                    uchar* to = copy.image.scanLine(static_cast<int>(copy.next));
                    for (const int x : copy.columns) {
                        *to++ = static_cast<uchar>(qRed(row[x]));
                        *to++ = static_cast<uchar>(qGreen(row[x]));
                        *to++ = static_cast<uchar>(qBlue(row[x]));
                    }
                }
            }
        });
    std::vector<QImage> images;
    for (Copy& copy : copies) {
        QImage image = request.keyed ? KeyedOut(copy.image, key) : std::move(copy.image);
        image.setDevicePixelRatio(request.ratio);
        images.push_back(std::move(image));
    }
    return images;
}

}  // namespace

TRendering MakeRendering(const TRenderingRequest& request)
{
    TRendering made;
    if (request.sizes.empty() || !IsJpeg(request.file)) {
        // Kept opaque in three bytes a pixel; it draws the same.
        QImage whole = LoadPicture(request.file, request.clip,
                                   request.keyed || !request.sizes.empty() ? QImage::Format_RGB32
                                                                          : QImage::Format_RGB888);
        if (request.keyed) whole = KeyedOut(whole);
        whole.setDevicePixelRatio(request.ratio);
        if (request.sizes.empty()) {
            made.whole = std::move(whole);
        } else {
            for (const QSize& size : request.sizes) made.copies.push_back(StretchedCopy(whole, size));
        }
        return made;
    }
    const TPictureBytes bytes(request.file);
    made.copies = StreamedCopies(bytes.Bytes(), request);
    return made;
}

struct TPicture::Renderings {
    QString path;
    QSize clip;
    std::vector<QSize> sizes;           // logical sizes it is shown stretched at
    QImage whole[2][2];                 // [rendering][keyed]; rendering 0: 96 dpi, 1: twice the size
    std::vector<QImage> copies[2][2];   // [rendering][keyed], one per stretched size, null until made
    bool doubleLooked = false;          // whether NAME@2x.EXT was looked for
    bool hasDouble = false;
    int decodes = 0;

    int RenderingFor(qreal devicePixelRatio)
    {
        if (devicePixelRatio > 1 && !doubleLooked) {
            doubleLooked = true;
            hasDouble = QFile::exists(DoubleSizePath(path));
        }
        return devicePixelRatio > 1 && hasDouble ? 1 : 0;
    }
    // The stretched size's index where a copy of it is kept at that ratio.
    std::optional<std::size_t> CopyIndex(const QSize& size, qreal devicePixelRatio)
    {
        if (devicePixelRatio != 1 && devicePixelRatio != 2) return {};  // copies come out exact only at 1 and 2
        if (RenderingFor(devicePixelRatio) + 1 != devicePixelRatio) return {};
        const auto kept = std::find(sizes.begin(), sizes.end(), size);
        if (kept == sizes.end()) return {};
        return static_cast<std::size_t>(kept - sizes.begin());
    }
    TRenderingRequest Request(int rendering, bool keyed) const
    {
        return {rendering == 0 ? path : DoubleSizePath(path), rendering == 0 ? clip : clip * 2, rendering + 1, keyed,
                {}};
    }
};

TPicture::TPicture(const QString& resourcePath, const QSize& clip, std::vector<QSize> stretchedSizes)
    : renderings_(std::make_shared<Renderings>())
{
    if (!QFile::exists(resourcePath)) throw std::runtime_error("picture not found: " + resourcePath.toStdString());
    renderings_->path = resourcePath;
    renderings_->clip = clip;
    renderings_->sizes = std::move(stretchedSizes);
    for (auto& byKey : renderings_->copies) {
        for (std::vector<QImage>& copies : byKey) copies.resize(renderings_->sizes.size());
    }
}

QString TPicture::Path() const { return IsNull() ? QString() : renderings_->path; }

QSize TPicture::Clip() const { return IsNull() ? QSize() : renderings_->clip; }

QSize TPicture::StoredSize() const
{
    if (IsNull() || !renderings_->path.endsWith(".bmp", Qt::CaseInsensitive)) return {};
    const QSize stored = QImageReader(renderings_->path, "BMP").size();
    if (!stored.isValid() || !renderings_->clip.isValid()) return stored;
    return stored.boundedTo(renderings_->clip);
}

qint64 TPicture::EncodedSize() const
{
    return IsNull() ? 0 : QFileInfo(renderings_->path).size();
}

bool TPicture::HoldsDoubleSize() const
{
    if (IsNull()) return false;
    const Renderings& r = *renderings_;
    const auto any = [](const std::vector<QImage>& copies) {
        return std::any_of(copies.begin(), copies.end(), [](const QImage& copy) { return !copy.isNull(); });
    };
    return !(r.whole[1][0].isNull() && r.whole[1][1].isNull() && !any(r.copies[1][0]) && !any(r.copies[1][1]));
}

int TPicture::Decodes() const { return IsNull() ? 0 : renderings_->decodes; }

TRenderingRequest TPicture::Missing(const QSize& stretchedTo, qreal devicePixelRatio, bool keyed) const
{
    if (IsNull()) return {};
    Renderings& r = *renderings_;
    const int rendering = r.RenderingFor(devicePixelRatio);
    const int k = keyed ? 1 : 0;
    if (stretchedTo.isValid()) {
        if (const auto index = r.CopyIndex(stretchedTo, devicePixelRatio)) {
            // made from the whole rendering where it is held: no decode
            if (!r.copies[rendering][k][*index].isNull() || !r.whole[rendering][k].isNull()) return {};
            TRenderingRequest request = r.Request(rendering, keyed);
            request.sizes = {stretchedTo};
            return request;
        }
    }
    // a keyed rendering is made from the plain one where that is held
    if (!r.whole[rendering][k].isNull() || (keyed && !r.whole[rendering][0].isNull())) return {};
    return r.Request(rendering, keyed);
}

void TPicture::Adopt(const TRenderingRequest& request, const TRendering& made) const
{
    if (IsNull() || request.file.isEmpty()) return;
    Renderings& r = *renderings_;
    ++r.decodes;
    const int rendering = request.ratio - 1;
    const int k = request.keyed ? 1 : 0;
    if (request.sizes.empty()) {
        if (r.whole[rendering][k].isNull()) r.whole[rendering][k] = made.whole;
        return;
    }
    for (std::size_t i = 0; i < request.sizes.size() && i < made.copies.size(); ++i) {
        const auto kept = std::find(r.sizes.begin(), r.sizes.end(), request.sizes[i]);
        if (kept == r.sizes.end()) continue;
        QImage& copy = r.copies[rendering][k][static_cast<std::size_t>(kept - r.sizes.begin())];
        if (copy.isNull()) copy = made.copies[i];
    }
}

QImage TPicture::At(qreal devicePixelRatio, bool keyed) const
{
    if (IsNull()) return {};
    Renderings& r = *renderings_;
    const int rendering = r.RenderingFor(devicePixelRatio);
    QImage& held = r.whole[rendering][keyed ? 1 : 0];
    if (held.isNull()) {
        if (keyed && !r.whole[rendering][0].isNull()) {
            // a keyed rendering keeps no plain copy beside it unless the plain one is drawn too
            held = KeyedOut(r.whole[rendering][0]);
            held.setDevicePixelRatio(rendering + 1);
        } else {
            const TRenderingRequest request = r.Request(rendering, keyed);
            Adopt(request, MakeRendering(request));
        }
    }
    return held;
}

QImage TPicture::Stretched(const QSize& size, qreal devicePixelRatio, bool keyed) const
{
    if (IsNull()) return {};
    Renderings& r = *renderings_;
    const auto index = r.CopyIndex(size, devicePixelRatio);
    if (!index) return At(devicePixelRatio, keyed);
    const int rendering = r.RenderingFor(devicePixelRatio);
    QImage& copy = r.copies[rendering][keyed ? 1 : 0][*index];
    if (copy.isNull()) {
        const QImage& whole = r.whole[rendering][keyed ? 1 : 0];
        if (!whole.isNull()) {
            copy = StretchedCopy(whole, size);
        } else {
            const TRenderingRequest request = Missing(size, devicePixelRatio, keyed);
            Adopt(request, MakeRendering(request));
        }
    }
    return copy;
}
