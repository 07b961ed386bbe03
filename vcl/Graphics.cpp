// Colour names, fonts with their substitutes, and picture decoding.
#include "Graphics.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QSet>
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
};

const Family kFamilies[] = {
    {"Tahoma", {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"},
     {"DejaVu Sans", "Liberation Sans", nullptr}},
    {"MS Sans Serif", {"/usr/share/wine/fonts/ms_sans_serif.ttf", nullptr},
     {"Liberation Sans", "DejaVu Sans", nullptr}},
    {"Times New Roman", {nullptr, nullptr}, {"Liberation Serif", "DejaVu Serif", nullptr}},
    {"Titr", {nullptr, nullptr}, {"DejaVu Sans", "Liberation Sans", nullptr}},
};

}  // namespace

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
        for (const char* file : family.files) {
            if (file != nullptr && QFile::exists(file)) QFontDatabase::addApplicationFont(file);
        }
        QStringList substitutes;
        for (const char* s : family.substitutes) {
            if (s != nullptr) substitutes << s;
        }
        if (!QFontDatabase::hasFamily(family.requested)) {
            QFont::insertSubstitutions(family.requested, substitutes);
        }
    }
}

QString ResolvedFamily(const QString& requested)
{
    PrepareFamily(requested);
    QFont font(requested);
    font.setPixelSize(11);
    return QFontInfo(font).family();
}

QFont MakeFont(const TFontStyle& style)
{
    PrepareFamily(style.name);
    QFont font(style.name);
    font.setPixelSize(style.height);
    font.setBold(style.bold);
    font.setUnderline(style.underline);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QImage TBitmap::Load(const QByteArray& bytes)
{
    QImage image;
    if (!image.loadFromData(bytes, "BMP")) throw std::runtime_error("Bitmap image is not valid");
    return image.convertToFormat(QImage::Format_RGB32);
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

QImage LoadPicture(const QString& resourcePath)
{
    QFile file(resourcePath);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("picture not found: " + resourcePath.toStdString());
    }
    const QByteArray bytes = file.readAll();
    if (resourcePath.endsWith(".bmp", Qt::CaseInsensitive)) return TBitmap::Load(bytes);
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
