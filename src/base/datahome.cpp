#include "datahome.h"

#include <QFile>

#include <climits>

namespace {

// Room for the longest suffix the layout adds to a copy's name (".started", "_home", ".log.2").
constexpr int kMaxCopyNameBytes = NAME_MAX - 16;

// Cut to `bytes` in UTF-8 without splitting a character.
QString fitted(QString name, int bytes)
{
    while (!name.isEmpty() && QFile::encodeName(name).size() > bytes) {
        name.chop(1);
        if (!name.isEmpty() && name.at(name.size() - 1).isHighSurrogate())
            name.chop(1);
    }
    return name;
}

} // namespace

bool DataHome::isPackageCopyName(const QString &name)
{
    static const QStringList own{QStringLiteral("logs"),     QStringLiteral("records"),
                                 QStringLiteral("icons"),    QStringLiteral("homes"),
                                 QStringLiteral("previous"), QStringLiteral("runapp.py")};
    // Compared without case as well: a data home may lie on a disk that ignores it.
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('/')) &&
           !name.contains(QChar(0)) && QFile::encodeName(name).size() <= kMaxCopyNameBytes &&
           !own.contains(name, Qt::CaseInsensitive) &&
           !name.endsWith(QLatin1String(".json"), Qt::CaseInsensitive);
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
    // Room for ".AppImage" and a number besides the layout's suffixes.
    base = fitted(base, kMaxCopyNameBytes - 16);
    if (base.isEmpty())
        base = QStringLiteral("package.AppImage");
    else if (!isPackageCopyName(base))
        base += QStringLiteral(".AppImage");
    const int dot = base.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? base.left(dot) : base;
    const QString extension = dot > 0 ? base.mid(dot) : QString();
    QString name = base;
    for (int number = 2; !free(name); ++number)
        name = stem + QLatin1Char('-') + QString::number(number) + extension;
    return name;
}
