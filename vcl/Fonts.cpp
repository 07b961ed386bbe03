// Font style -> the family made ready (its files registered or its
// substitutes set) -> QFont, with a stand-in away from a ratio of 1 (see
// Fonts.h).
#include "Fonts.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QSet>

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
    for (const TFontFamily& family : Families()) {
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
        for (const TFontFamily& family : Families()) {
            if (font.family() != QLatin1String(family.requested)) continue;
            for (const char* s : family.scalable) {
                if (s != nullptr && standIn.isEmpty() && QFontDatabase::hasFamily(s)) standIn = s;
            }
        }
    }
    known.insert(font.family(), standIn);
    return standIn;
}

}  // namespace

void UseFontFamilies(std::span<const TFontFamily> families) { Families() = families; }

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
