// Font style -> the family made ready once (its files registered, or the
// substitute the system has, and a scalable stand-in for bitmap strikes),
// named exactly -> QFont (see Fonts.h).
#include "Fonts.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>

namespace {

std::span<const TFontFamily>& Families()
{
    static std::span<const TFontFamily> families;
    return families;
}

// A font file: a path as it stands, a bare file name beside the program.
QString FontFile(const char* file)
{
    const QString name = QString::fromUtf8(file);
    if (name.contains('/')) return name;
    return QCoreApplication::applicationDirPath() + '/' + name;
}

// How a requested family is drawn, found once: the family named exactly
// (the requested one where our files or the system provide it, else its
// first substitute the system has), so that Qt resolves no alias for it;
// the scalable stand-in where that family is bitmap strikes only; and
// whether its bold face, from our own files, has the regular outlines.
struct TPrepared {
    QString drawn;
    QString standIn;
    bool boldIsRegular = false;
};

QHash<QString, TPrepared>& PreparedFamilies()
{
    static QHash<QString, TPrepared> prepared;
    return prepared;
}

const TPrepared& PrepareFamily(const QString& requested)
{
    QHash<QString, TPrepared>& prepared = PreparedFamilies();
    const auto found = prepared.constFind(requested);
    if (found != prepared.constEnd()) return *found;
    TPrepared family{requested, {}, false};
    for (const TFontFamily& row : Families()) {
        if (requested.compare(QLatin1String(row.requested), Qt::CaseInsensitive) != 0) continue;
        bool registered = false;  // a file of ours provides the family: no need to ask the system
        for (const char* name : row.files) {
            if (name == nullptr) continue;
            const QString file = FontFile(name);
            if (!QFile::exists(file)) continue;
            const int id = QFontDatabase::addApplicationFont(file);
            if (id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(requested, Qt::CaseInsensitive)) {
                registered = true;
            }
        }
        family.boldIsRegular = registered && row.boldIsRegular;
        if (!registered && !QFontDatabase::hasFamily(requested)) {
            for (const char* substitute : row.substitutes) {
                if (substitute != nullptr && QFontDatabase::hasFamily(QLatin1String(substitute))) {
                    family.drawn = QLatin1String(substitute);
                    break;
                }
            }
        }
        if (!QFontDatabase::isScalable(family.drawn)) {
            for (const char* standIn : row.scalable) {
                if (standIn != nullptr && QFontDatabase::hasFamily(QLatin1String(standIn))) {
                    family.standIn = QLatin1String(standIn);
                    break;
                }
            }
        }
    }
    return *prepared.insert(requested, family);
}

}  // namespace

void UseFontFamilies(std::span<const TFontFamily> families) { Families() = families; }

QString ResolvedFamily(const QString& requested)
{
    QFont font(PrepareFamily(requested).drawn);
    font.setPixelSize(11);
    return QFontInfo(font).family();
}

bool BoldDrawnTwice(const QFont& font)
{
    if (!font.bold()) return false;
    static QHash<QString, bool> known;
    const auto found = known.constFind(font.family());
    if (found != known.constEnd()) return *found;
    // the face drawn: loaded for drawing it anyway
    const QFontInfo face(font);
    bool boldIsRegular = false;
    for (const TPrepared& family : PreparedFamilies()) {
        if (family.boldIsRegular && family.drawn == font.family() && face.family() == font.family()) {
            boldIsRegular = true;
        }
    }
    const bool twice = !QFontDatabase::isScalable(face.family(), face.styleName()) || boldIsRegular;
    known.insert(font.family(), twice);
    return twice;
}

QFont MakeFont(const TFontStyle& style, qreal devicePixelRatio)
{
    const TPrepared& family = PrepareFamily(style.name);
    QFont font(devicePixelRatio != 1 && !family.standIn.isEmpty() ? family.standIn : family.drawn);
    font.setPixelSize(style.height);
    font.setBold(style.bold);
    font.setUnderline(style.underline);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}
