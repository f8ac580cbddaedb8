// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktopdatabase.h"

#include "childprocess.h"
#include "fileops.h"
#include "shortcommand.h"
#include "systemtools.h"

#include <QFile>
#include <QList>
#include <QPair>
#include <QProcessEnvironment>

#include <memory>
#include <vector>

namespace DesktopDatabase {

// Works by rebuilding the whole cache: the lines are parsed into ordered type and entry lists, the
// entry is taken out of every list, then added back under `mimeTypes`. An empty `mimeTypes`
// therefore just erases the entry, which is how refreshDatabases uses it after a removal.
bool updateEntry(const QString &folder, const QString &entryFileName, const QStringList &mimeTypes)
{
    const QString path = folder + QStringLiteral("/mimeinfo.cache");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    // An empty file splits into one empty piece, so it fails on this heading too.
    if (lines.isEmpty() || lines.first().trimmed() != "[MIME Cache]")
        return false;

    const QByteArray entry = QFile::encodeName(entryFileName);
    QList<QPair<QByteArray, QList<QByteArray>>> types;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        if (line.isEmpty())
            continue;
        const int equals = line.indexOf('=');
        // A key must have at least one character before the '='. Returning here is harmless to the
        // cache, as the file is written only at the end.
        if (equals <= 0 || line.startsWith('[') || line.startsWith('#'))
            return false;
        QList<QByteArray> entries = line.mid(equals + 1).split(';');
        // The closing ';' leaves an empty piece: "a/b=x.desktop;y.desktop;" splits into three.
        entries.removeAll(QByteArray());
        entries.removeAll(entry);
        types.append({line.left(equals), entries});
    }
    for (const QString &type : mimeTypes) {
        const QByteArray key = type.toUtf8();
        auto found =
            std::find_if(types.begin(), types.end(), [&key](const auto &item) { return item.first == key; });
        if (found == types.end())
            types.append({key, {entry}});
        else if (!found->second.contains(entry))
            found->second.append(entry);
    }

    QByteArray text("[MIME Cache]\n");
    for (const auto &type : qAsConst(types)) {
        // A type whose last program was this entry loses its line altogether.
        if (!type.second.isEmpty())
            text += type.first + '=' + type.second.join(';') + ";\n";
    }
    return FileOps::writeReplacing(path, text);
}

namespace {

const QByteArray kDefaultsGroup = "[Default Applications]";
// Marks a line for deletion. The length is given because a plain literal would end at the NUL and
// be empty, and removing empty lines would take the list's own blank lines as well.
const QByteArray kDropped("\0", 1);
// At once: each answer takes GIO tens of milliseconds, and an entry may list hundreds of types.
constexpr int kParallelQueries = 8;

QString systemGio()
{
    return SystemTools::path(QStringLiteral("gio"));
}

// From `gio mime TYPE` in the C locale: the default's id, then the recommended ones.
QStringList handlersIn(const QByteArray &output)
{
    QStringList ids;
    bool recommended = false;
    for (const QByteArray &line : output.split('\n')) {
        const QString text = QString::fromUtf8(line);
        // The id is what follows the last ": " of the line. Tab-indented lines count only below
        // the recommended heading, and any other unindented line ends that section. The default
        // may appear twice in the result; the caller stops at the first id that suits it.
        if (text.startsWith(QLatin1String("Default application for ")) && text.contains(QLatin1String(": ")))
            ids << text.mid(text.lastIndexOf(QLatin1String(": ")) + 2);
        else if (!text.startsWith(QLatin1Char('\t')))
            recommended = text == QLatin1String("Recommended applications:");
        else if (recommended)
            ids << text.mid(1);
    }
    return ids;
}

} // namespace

bool isPlainId(const QString &id)
{
    if (!id.endsWith(QLatin1String(".desktop")) || id.size() > 255 || id.trimmed() != id)
        return false;
    for (const QChar c : id) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral(";=[]\\").contains(c))
            return false;
    }
    return true;
}

QMap<QString, QString> handlersAhead(const QStringList &types, const QString &ownId)
{
    QMap<QString, QString> handlers;
    const QString gio = systemGio();
    if (gio.isEmpty() || types.isEmpty())
        return handlers;
    // Its answers are read in English; they name ids, which no language changes.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // gettext can prefer LANGUAGE to the locale, and translated headings would not be recognised
    // by handlersIn.
    environment.remove(QStringLiteral("LANGUAGE"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // Twenty types run as batches of 8, 8 and 4; a batch starts only when the one before it has
    // been collected.
    for (int first = 0; first < types.size(); first += kParallelQueries) {
        std::vector<std::unique_ptr<ChildProcess>> queries;
        const QStringList batch = types.mid(first, kParallelQueries);
        for (const QString &type : batch) {
            queries.push_back(std::make_unique<ChildProcess>());
            queries.back()->setProcessEnvironment(environment);
            queries.back()->setStandardErrorFile(QProcess::nullDevice());
            queries.back()->start(gio, {QStringLiteral("mime"), type});
        }
        // Answers are collected in starting order while the others keep running. The timeout
        // applies to each wait, not to the batch, and a query that fails only leaves its own type
        // out.
        for (int i = 0; i < batch.size(); ++i) {
            ChildProcess &query = *queries.at(size_t(i));
            if (!query.waitForFinished(ShortCommand::kTimeoutMs) ||
                query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) {
                ShortCommand::stop(query);
                continue;
            }
            for (const QString &id : handlersIn(query.readAllStandardOutput())) {
                if (id != ownId) {
                    // The first id other than `ownId` settles the type. If it is not plain the
                    // type gets no handler, rather than one GIO ranks lower.
                    if (isPlainId(id))
                        handlers.insert(batch.at(i), id);
                    break;
                }
            }
        }
    }
    return handlers;
}

QMap<QString, QStringList> defaultsIn(const QByteArray &list)
{
    QMap<QString, QStringList> defaults;
    bool inGroup = false;
    for (const QByteArray &line : list.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('[')) {
            inGroup = trimmed == kDefaultsGroup;
            continue;
        }
        const int equals = trimmed.indexOf('=');
        // A type repeated in the group, or in a second group of the same name, has its ids
        // appended in file order.
        if (inGroup && equals > 0 && !trimmed.startsWith('#'))
            defaults[QString::fromUtf8(trimmed.left(equals).trimmed())] +=
                QString::fromUtf8(trimmed.mid(equals + 1)).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    return defaults;
}

// The pass over the lines only edits them in place, so that `groupEnd` stays a valid index;
// additions are inserted after it, and marked lines are deleted last.
QByteArray withAssociations(const QByteArray &list, const QMap<QString, QString> &add,
                            const QMap<QString, QString> &remove)
{
    QList<QByteArray> lines = list.split('\n');
    // Text ending in a line break yields an empty last piece, which would become an extra blank
    // line when joined again. Splitting gives at least one piece even for empty text, so last()
    // has something to return.
    if (lines.last().isEmpty())
        lines.removeLast();
    QMap<QString, QString> missing = add;
    int groupEnd = -1; // after the last line of the first group of defaults
    bool inGroup = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray trimmed = lines.at(i).trimmed();
        if (trimmed.startsWith('[')) {
            inGroup = trimmed == kDefaultsGroup;
            if (inGroup && groupEnd < 0)
                groupEnd = i + 1;
            continue;
        }
        const int equals = trimmed.indexOf('=');
        if (!inGroup || equals <= 0 || trimmed.startsWith('#'))
            continue;
        // Advances only through entries directly below the heading. With the heading at 0, an
        // entry at 1, a blank at 2 and an entry at 3, it stops at 2, and additions go before the
        // blank.
        if (groupEnd >= 0 && groupEnd == i)
            groupEnd = i + 1;
        const QString type = QString::fromUtf8(trimmed.left(equals).trimmed());
        if (!missing.contains(type) && !remove.contains(type))
            continue;
        QStringList ids =
            QString::fromUtf8(trimmed.mid(equals + 1)).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // A type the list names already is somebody's choice: it stays as it is.
        missing.remove(type);
        // When the id to remove is not in the list, the line keeps its exact spelling and spacing.
        if (!remove.contains(type) || ids.removeAll(remove.value(type)) == 0)
            continue;
        // A list left empty goes, once the indexes above no longer count.
        lines[i] = ids.isEmpty()
                       ? kDropped
                       : (type + QLatin1Char('=') + ids.join(QLatin1Char(';')) + QLatin1Char(';')).toUtf8();
    }
    QList<QByteArray> added;
    for (auto it = missing.cbegin(); it != missing.cend(); ++it)
        added << (it.key() + QLatin1Char('=') + it.value() + QLatin1Char(';')).toUtf8();
    if (!added.isEmpty()) {
        // Without a group, a heading is added at the end, set off by a blank line unless the list
        // is empty or already ends with one.
        if (groupEnd < 0) {
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                lines << QByteArray();
            lines << kDefaultsGroup;
            groupEnd = lines.size();
        }
        for (int i = 0; i < added.size(); ++i)
            lines.insert(groupEnd + i, added.at(i));
    }
    lines.removeAll(kDropped);
    bool onlyGroups = true;
    for (const QByteArray &line : qAsConst(lines)) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith('['))
            onlyGroups = false;
    }
    // Comments count as content and keep the list alive. For an empty result changeAssociations
    // deletes the file.
    if (onlyGroups)
        return QByteArray();
    return lines.join('\n') + '\n';
}

} // namespace DesktopDatabase
