// Icon requests -> the nearest picture, decoded on first use (see Icon.h).
#include "Icon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <cstdlib>

namespace {

class TRatioIconEngine final : public QIconEngine {
public:
    TRatioIconEngine(std::vector<TIconPicture> pictures, qreal ratio) : ratio_(ratio)
    {
        for (TIconPicture& picture : pictures) pictures_.push_back({std::move(picture), {}});
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const Entry& entry : pictures_) sizes << (QSizeF(entry.Size()) / ratio_).toSize();
        return sizes;
    }

    // Sizes asked of the engine are in device pixels.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const Entry* entry = Nearest(size);
        return entry != nullptr ? Shown(*entry, size) : QSize();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode, QIcon::State, qreal scale) override
    {
        Entry* entry = Nearest(size);
        if (entry == nullptr) return {};
        const QPixmap& picture = entry->Picture();
        const QSize shown = Shown(*entry, size);
        QPixmap result = shown == picture.size()
                             ? picture
                             : picture.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        result.setDevicePixelRatio(scale);
        return result;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal scale = painter->device() != nullptr ? painter->device()->devicePixelRatio() : 1;
        const QPixmap picture = scaledPixmap((QSizeF(rect.size()) * scale).toSize(), mode, state, scale);
        if (!picture.isNull()) painter->drawPixmap(rect.topLeft(), picture);
    }

    QIconEngine* clone() const override
    {
        std::vector<TIconPicture> files;
        for (const Entry& entry : pictures_) files.push_back(entry.file);
        return new TRatioIconEngine(std::move(files), ratio_);
    }
    QString key() const override { return QStringLiteral("ShaftWeightRatioIcon"); }

private:
    struct Entry {
        TIconPicture file;
        QPixmap picture;  // null until first asked for
        QSize Size() const { return {file.size, file.size}; }
        const QPixmap& Picture()
        {
            if (picture.isNull()) picture = QPixmap(file.file, "PNG");
            return picture;
        }
    };

    // The size a picture is given at for a request. A size is asked as a
    // logical size (a picture's, rounded to whole pixels) times the ratio: a
    // picture less than the ratio larger than the size asked is given at its
    // own size, unchanged (at 1.75, 48 px is asked as 47); one larger still
    // is reduced to fit, a smaller one never enlarged.
    QSize Shown(const Entry& entry, const QSize& size) const
    {
        const QSize own = entry.Size();
        if (own.width() - size.width() < ratio_ && own.height() - size.height() < ratio_) return own;
        return own.scaled(size, Qt::KeepAspectRatio);
    }

    // The picture nearest the size in width, the larger of two as near.
    Entry* Nearest(const QSize& size)
    {
        Entry* nearest = nullptr;
        for (Entry& entry : pictures_) {
            if (nearest == nullptr) {
                nearest = &entry;
                continue;
            }
            const int distance = std::abs(entry.file.size - size.width());
            const int best = std::abs(nearest->file.size - size.width());
            if (distance < best || (distance == best && entry.file.size > nearest->file.size)) nearest = &entry;
        }
        return nearest;
    }

    std::vector<Entry> pictures_;
    qreal ratio_;
};

}  // namespace

QIcon MakeIcon(const std::vector<TIconPicture>& pictures, qreal devicePixelRatio)
{
    if (pictures.empty()) return {};
    return QIcon(new TRatioIconEngine(pictures, devicePixelRatio > 0 ? devicePixelRatio : 1));
}
