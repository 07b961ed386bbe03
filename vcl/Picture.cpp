// Renderings of a picture and its stretched copies (see Picture.h).
#include "Picture.h"

#include <QFile>
#include <QPainter>
#include <map>
#include <stdexcept>
#include <tuple>

#include "ImageFiles.h"

struct TPicture::Data {
    QString path;
    QImage whole[2][2];  // [rendering][keyed]; rendering 0: 96 dpi, 1: twice the size
    std::map<std::tuple<int, int, int, bool>, QImage> copies;  // width, height, rendering, keyed
    bool doubleLooked = false;  // whether NAME@2x.EXT was looked for
    bool hasDouble = false;

    int RenderingFor(qreal devicePixelRatio)
    {
        if (devicePixelRatio > 1 && !doubleLooked) {
            doubleLooked = true;
            hasDouble = QFile::exists(DoubleSizePath(path));
        }
        return devicePixelRatio > 1 && hasDouble ? 1 : 0;
    }

    // A bitmap stored keyed has its key left out already; the plain view of
    // it shows the key colour its pixels keep.
    QImage Decode(int rendering, bool keyed) const
    {
        QImage image = LoadPicture(rendering == 0 ? path : DoubleSizePath(path));
        if (image.hasAlphaChannel() && !keyed) {
            image = image.convertToFormat(QImage::Format_RGB32);
        } else if (keyed && !image.hasAlphaChannel()) {
            image = KeyedOut(image);
        }
        image.setDevicePixelRatio(rendering + 1);
        return image;
    }
};

TPicture::TPicture(const QString& path) : data_(std::make_shared<Data>())
{
    if (!QFile::exists(path)) throw std::runtime_error("picture not found: " + path.toStdString());
    data_->path = path;
}

QSize TPicture::StoredSize() const
{
    return IsNull() ? QSize() : StoredPictureSize(data_->path);
}

bool TPicture::HoldsDoubleSize() const
{
    if (IsNull()) return false;
    for (const QImage& held : data_->whole[1]) {
        if (!held.isNull()) return true;
    }
    for (const auto& [key, copy] : data_->copies) {
        if (std::get<2>(key) == 1) return true;
    }
    return false;
}

QImage TPicture::At(qreal devicePixelRatio, bool keyed) const
{
    if (IsNull()) return {};
    Data& d = *data_;
    const int rendering = d.RenderingFor(devicePixelRatio);
    QImage& held = d.whole[rendering][keyed ? 1 : 0];
    if (held.isNull()) {
        const QImage& plain = d.whole[rendering][0];
        if (keyed && !plain.isNull() && !plain.hasAlphaChannel()) {
            held = KeyedOut(plain);
            held.setDevicePixelRatio(rendering + 1);
        } else {
            held = d.Decode(rendering, keyed);
        }
    }
    return held;
}

QImage TPicture::Stretched(const QSize& size, qreal devicePixelRatio, bool keyed) const
{
    if (IsNull()) return {};
    Data& d = *data_;
    const int rendering = d.RenderingFor(devicePixelRatio);
    // Between renderings the whole one is drawn stretched.
    if (devicePixelRatio != rendering + 1) return At(devicePixelRatio, keyed);
    QImage& copy = d.copies[{size.width(), size.height(), rendering, keyed}];
    if (!copy.isNull()) return copy;
    // A copy rendered ahead is plain: a keyed picture keeps the key of its
    // whole rendering, not of the copy's corner.
    const QString ahead = ShownCopyPath(d.path, size, rendering + 1);
    if (!keyed && QFile::exists(ahead)) {
        copy = LoadPicture(ahead);
        copy.setDevicePixelRatio(rendering + 1);
        return copy;
    }
    QImage& whole = d.whole[rendering][keyed ? 1 : 0];
    const bool held = !whole.isNull();
    copy = StretchedCopy(At(devicePixelRatio, keyed), size);
    if (!held) whole = QImage();  // shown only stretched: the copy is all that is kept
    return copy;
}

QImage StretchedCopy(const QImage& picture, const QSize& size)
{
    const qreal ratio = picture.devicePixelRatio();
    QImage copy(size * ratio, picture.format());
    copy.setDevicePixelRatio(ratio);
    copy.fill(Qt::transparent);
    QPainter painter(&copy);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(QPoint(0, 0), size), picture);
    painter.end();
    return copy;
}

QString ShownCopyPath(const QString& path, const QSize& size, int ratio)
{
    const qsizetype slash = path.lastIndexOf('/');
    QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf('.');
    if (dot > 0) name.truncate(dot);
    return QStringLiteral("%1shown/%2-%3x%4%5.bmp")
        .arg(path.left(slash + 1), name)
        .arg(size.width())
        .arg(size.height())
        .arg(ratio == 2 ? QStringLiteral("@2x") : QString());
}
