// Colour names, fonts with their substitutes, and picture decoding.
#include "Graphics.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QResource>
#include <QSet>
#include <algorithm>
#include <mutex>
#include <stdexcept>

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
};

const Family kFamilies[] = {
    {"Tahoma", {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"},
     {"DejaVu Sans", "Liberation Sans", nullptr}, {nullptr, nullptr}},
    {"MS Sans Serif", {"/usr/share/wine/fonts/ms_sans_serif.ttf", nullptr},
     {"Liberation Sans", "DejaVu Sans", nullptr}, {"Liberation Sans", "Tahoma"}},
    {"Times New Roman", {nullptr, nullptr}, {"Liberation Serif", "DejaVu Serif", nullptr}, {nullptr, nullptr}},
    {"Titr", {nullptr, nullptr}, {"DejaVu Sans", "Liberation Sans", nullptr}, {nullptr, nullptr}},
};

// The scalable face to draw a family's text with where it resolves to
// bitmap strikes only; empty where it is scalable or has no stand-in.
QString ScalableStandIn(const QFont& font)
{
    if (QFontDatabase::isScalable(QFontInfo(font).family())) return {};
    for (const Family& family : kFamilies) {
        if (font.family() != QLatin1String(family.requested)) continue;
        for (const char* s : family.scalable) {
            if (s != nullptr && QFontDatabase::hasFamily(s)) return s;
        }
    }
    return {};
}

// A family's files are registered, and its substitutes set, the first time a
// font of it is made: a window's fonts cost nothing until the window needs
// them (the brochure's Tahoma is not read while the calculator starts).
void PrepareFamily(const QString& requested)
{
    static QSet<QString> prepared;
    if (prepared.contains(requested)) return;
    prepared.insert(requested);
    for (const Family& family : kFamilies) {
        if (requested.compare(QLatin1String(family.requested), Qt::CaseInsensitive) != 0) continue;
        bool registered = false;  // a file of ours provides the family: no need to ask the system
        for (const char* file : family.files) {
            if (file == nullptr || !QFile::exists(file)) continue;
            const int id = QFontDatabase::addApplicationFont(file);
            if (id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(requested, Qt::CaseInsensitive)) {
                registered = true;
            }
        }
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

// A plain bitmap read straight into 32-bit rows; an empty image for anything else.
QImage ReadPlainBitmap(const QByteArray& bytes, const QSize& clip)
{
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const PlainBitmap bitmap = ReadBitmapHeader(data, bytes.size());
    if (!bitmap.valid) return {};
    const QSize shown = ShownSize(bitmap, clip);
    QImage image(shown, QImage::Format_RGB32);
    if (image.isNull()) throw std::runtime_error("Bitmap image is too large");
    for (int y = 0; y < shown.height(); ++y) {
        const uchar* from = data + bitmap.offset + bitmap.stride * (bitmap.bottomUp ? bitmap.rows - 1 - y : y);
        auto* to = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < shown.width(); ++x, from += 3) to[x] = qRgb(from[2], from[1], from[0]);
    }
    return image;
}

}  // namespace

QImage TBitmap::Load(const QByteArray& bytes, const QSize& clip)
{
    QImage image = ReadPlainBitmap(bytes, clip);
    if (!image.isNull()) return image;
    if (!image.loadFromData(bytes, "BMP")) throw std::runtime_error("Bitmap image is not valid");
    image = image.convertToFormat(QImage::Format_RGB32);
    return clip.isValid() ? image.copy(0, 0, std::min(image.width(), clip.width()), std::min(image.height(), clip.height()))
                          : image;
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

QImage LoadPicture(const QString& resourcePath, const QSize& clip)
{
    // An uncompressed resource is read where it lies, without a copy.
    const QResource resource(resourcePath);
    QByteArray bytes;
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression) {
        bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), resource.size());
    } else {
        QFile file(resourcePath);
        if (!file.open(QIODevice::ReadOnly)) {
            throw std::runtime_error("picture not found: " + resourcePath.toStdString());
        }
        bytes = file.readAll();
    }
    if (resourcePath.endsWith(".bmp", Qt::CaseInsensitive)) return TBitmap::Load(bytes, clip);
    if (resourcePath.endsWith(".jpg", Qt::CaseInsensitive)) return TJPEGImage::Load(bytes);
    throw std::runtime_error("unknown picture type: " + resourcePath.toStdString());
}

QImage KeyedOut(const QImage& picture)
{
    if (picture.isNull()) return picture;
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = out.pixel(0, out.height() - 1) | 0xFF000000u;
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            if ((line[x] | 0xFF000000u) == key) line[x] = 0;
        }
    }
    return out;
}

QString DoubleSizePath(const QString& resourcePath)
{
    const qsizetype dot = resourcePath.lastIndexOf('.');
    const qsizetype slash = resourcePath.lastIndexOf('/');
    if (dot <= slash + 1) return resourcePath + "@2x";
    return resourcePath.left(dot) + "@2x" + resourcePath.mid(dot);
}

struct TPicture::Renderings {
    QString path;
    QSize clip;
    std::vector<QSize> stretchedSizes;  // logical sizes it is shown stretched at
    std::mutex lock;  // held while a rendering is decoded or made keyed
    QImage plain[2];  // [0] 96 dpi, [1] twice the size
    QImage keyed[2];
    std::vector<QImage> stretched[2][2];  // [size][keyed], one per stretched size
    bool doubleLooked = false;  // whether NAME@2x.EXT was looked for
    bool hasDouble = false;

    int SizeFor(qreal devicePixelRatio)
    {
        if (devicePixelRatio > 1 && !doubleLooked) {
            doubleLooked = true;
            hasDouble = QFile::exists(DoubleSizePath(path));
        }
        return devicePixelRatio > 1 && hasDouble ? 1 : 0;
    }
    QImage Decode(int size) const
    {
        return size == 0 ? LoadPicture(path, clip) : LoadPicture(DoubleSizePath(path), clip * 2);
    }
    // The rendering, decoded (unless the plain one is held) and keyed if
    // need be; called with the lock held, for a rendering not yet made.
    QImage Made(int size, bool keyedToo) const
    {
        const QImage decoded = !plain[size].isNull() ? plain[size] : Decode(size);
        QImage result = keyedToo ? KeyedOut(decoded) : decoded;
        result.setDevicePixelRatio(size == 1 ? 2 : 1);
        return result;
    }
};

namespace {

// The picture drawn stretched into a copy of the given logical size, pixel
// for pixel as drawing it stretched into a window makes it.
QImage StretchedCopy(const QImage& whole, const QSize& size)
{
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

}  // namespace

TPicture::TPicture(const QString& resourcePath, const QSize& clip) : renderings_(std::make_shared<Renderings>())
{
    if (!QFile::exists(resourcePath)) throw std::runtime_error("picture not found: " + resourcePath.toStdString());
    renderings_->path = resourcePath;
    renderings_->clip = clip;
}

QSize TPicture::StoredSize() const
{
    if (IsNull() || !renderings_->path.endsWith(".bmp", Qt::CaseInsensitive)) return {};
    const QResource resource(renderings_->path);
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression) return {};
    const PlainBitmap bitmap = ReadBitmapHeader(resource.data(), resource.size());
    return bitmap.valid ? ShownSize(bitmap, renderings_->clip) : QSize();
}

qint64 TPicture::EncodedSize() const
{
    return IsNull() ? 0 : QFileInfo(renderings_->path).size();
}

bool TPicture::HoldsDoubleSize() const
{
    if (IsNull()) return false;
    const std::lock_guard<std::mutex> hold(renderings_->lock);
    const Renderings& r = *renderings_;
    return !(r.plain[1].isNull() && r.keyed[1].isNull() && r.stretched[1][0].empty() && r.stretched[1][1].empty());
}

QImage TPicture::At(qreal devicePixelRatio, bool keyed) const
{
    if (IsNull()) return {};
    Renderings& r = *renderings_;
    const std::lock_guard<std::mutex> hold(r.lock);
    const int size = r.SizeFor(devicePixelRatio);
    // Decoded here the first time; a keyed rendering keeps no plain copy
    // beside it unless the plain one is drawn too.
    QImage& made = keyed ? r.keyed[size] : r.plain[size];
    if (made.isNull()) made = r.Made(size, keyed);
    return made;
}

void TPicture::KeepStretchedSizes(const std::vector<QSize>& sizes)
{
    if (IsNull()) return;
    const std::lock_guard<std::mutex> hold(renderings_->lock);
    if (renderings_->stretchedSizes == sizes) return;
    renderings_->stretchedSizes = sizes;
    // Copies made for other sizes are let go: each rendering's copies stand
    // for the sizes kept now, one for one, and are made again when asked.
    for (auto& byKey : renderings_->stretched) {
        for (std::vector<QImage>& copies : byKey) copies.clear();
    }
}

QImage TPicture::Stretched(const QSize& size, qreal devicePixelRatio, bool keyed) const
{
    if (IsNull()) return {};
    // Copies are made where they come out exact: at the ratio of a rendering.
    if (devicePixelRatio == 1 || devicePixelRatio == 2) {
        Renderings& r = *renderings_;
        const std::lock_guard<std::mutex> hold(r.lock);
        const auto kept = std::find(r.stretchedSizes.begin(), r.stretchedSizes.end(), size);
        const int rendering = r.SizeFor(devicePixelRatio);
        if (kept != r.stretchedSizes.end() && rendering + 1 == devicePixelRatio) {
            std::vector<QImage>& copies = r.stretched[rendering][keyed ? 1 : 0];
            if (copies.empty()) {
                // One decode makes every kept size; the whole decode is then let go.
                const QImage& held = keyed ? r.keyed[rendering] : r.plain[rendering];
                const QImage whole = held.isNull() ? r.Made(rendering, keyed) : held;
                for (const QSize& each : r.stretchedSizes) copies.push_back(StretchedCopy(whole, each));
            }
            return copies[static_cast<std::size_t>(kept - r.stretchedSizes.begin())];
        }
    }
    return At(devicePixelRatio, keyed);
}

void TPictureJob::Run() const
{
    if (stretchedTo.isValid()) {
        picture.Stretched(stretchedTo, ratio, keyed);
    } else {
        picture.At(ratio, keyed);
    }
}
