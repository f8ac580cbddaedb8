// SPDX-License-Identifier: GPL-3.0-or-later
#include "datahome.h"

#include <QFile>
#include <QFileInfo>

#include <climits>

namespace {

// A copy's home folder adds "_home" to its name; installing refuses a longer name for that.
constexpr int kMaxCopyNameBytes = NAME_MAX - 5;

// One of the names the layout gives files and folders of its own beside the package copies, or a
// kept version's record (previous/<copy>.json lies beside previous/<copy>).
bool isLayoutName(const QString &name)
{
    static const QStringList own = [] {
        const DataHome layout{QString()};
        QStringList names;
        for (const QString &path :
             {layout.logs(), layout.records(), layout.icons(), layout.homes(), layout.keptVersions(),
              layout.launcherScript(), layout.launcherBody(), layout.launcherCache()})
            names << QFileInfo(path).fileName();
        return names;
    }();
    // Compared without case as well: a data home may lie on a disk that ignores it.
    return own.contains(name, Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String(".json"), Qt::CaseInsensitive);
}

} // namespace

bool DataHome::isPackageCopyName(const QString &name)
{
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('/')) &&
           !name.contains(QChar(0)) && QFile::encodeName(name).size() <= kMaxCopyNameBytes &&
           !isLayoutName(name);
}

QString DataHome::packageCopyName(const QString &wanted, const QString &fallback,
                                  const std::function<bool(const QString &)> &takenByAnother)
{
    const auto free = [&takenByAnother](const QString &name) {
        return !takenByAnother || !takenByAnother(name);
    };
    if (isPackageCopyName(wanted) && free(wanted))
        return wanted;
    if (isPackageCopyName(fallback) && free(fallback))
        return fallback;
    QString base = wanted.section(QLatin1Char('/'), -1);
    base.remove(QChar(0));
    while (base.startsWith(QLatin1Char('.')))
        base.remove(0, 1);
    // A name too long stays so: installing it is refused, with why, before anything is copied.
    if (base.isEmpty())
        base = QStringLiteral("package.AppImage");
    else if (isLayoutName(base))
        base += QStringLiteral(".AppImage");
    const int dot = base.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? base.left(dot) : base;
    const QString extension = dot > 0 ? base.mid(dot) : QString();
    QString name = base;
    for (int number = 2; !free(name); ++number)
        name = stem + QLatin1Char('-') + QString::number(number) + extension;
    return name;
}
