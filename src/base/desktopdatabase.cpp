/*
 * Edits the cache as text in three steps: it reads the lines into an ordered list of types with
 * their entries, takes the one entry out everywhere and puts it back under the wanted types, then
 * hands the whole new text to FileOps::writeReplacing. A line that is neither blank nor a plain
 * type=entries pair ends the work before anything is written.
 */
#include "desktopdatabase.h"

#include "fileops.h"

#include <QFile>
#include <QList>
#include <QPair>

namespace DesktopDatabase {

bool updateEntry(const QString &folder, const QString &entryFileName, const QStringList &mimeTypes)
{
    const QString path = folder + QStringLiteral("/mimeinfo.cache");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.isEmpty() || lines.first().trimmed() != "[MIME Cache]")
        return false;

    const QByteArray entry = QFile::encodeName(entryFileName);
    QList<QPair<QByteArray, QList<QByteArray>>> types;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        if (line.isEmpty())
            continue;
        const int equals = line.indexOf('=');
        if (equals <= 0 || line.startsWith('[') || line.startsWith('#'))
            return false;
        QList<QByteArray> entries = line.mid(equals + 1).split(';');
        entries.removeAll(QByteArray());
        // Taken out of every type first, so a type missing from mimeTypes loses the entry; the
        // loop below adds it back where it is wanted.
        entries.removeAll(entry);
        types.append({line.left(equals), entries});
    }
    for (const QString &type : mimeTypes) {
        const QByteArray key = type.toUtf8();
        auto found = std::find_if(types.begin(), types.end(), [&key](const auto &item) { return item.first == key; });
        if (found == types.end())
            types.append({key, {entry}});
        else if (!found->second.contains(entry))
            found->second.append(entry);
    }

    QByteArray text("[MIME Cache]\n");
    for (const auto &type : qAsConst(types)) {
        // A type whose last entry went is left out: with empty mimeTypes, "x/y=b.desktop;"
        // disappears when b.desktop is updated.
        if (!type.second.isEmpty())
            text += type.first + '=' + type.second.join(';') + ";\n";
    }
    return FileOps::writeReplacing(path, text);
}

} // namespace DesktopDatabase
