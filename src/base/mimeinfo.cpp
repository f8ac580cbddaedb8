// SPDX-License-Identifier: GPL-3.0-or-later
#include "mimeinfo.h"

#include <QDebug>
#include <QFile>
#include <QXmlStreamReader>

// Reads shared-mime-info XML in two ways with a forward-only stream reader. readMimeInfo() folds
// the whole file into one record in which later values replace earlier ones, while readMimeTypes()
// fills a record per mime-type element and appends it at the closing tag. A parse error ends
// either loop, and what was gathered up to then is returned.
MimeInfo readMimeInfo(const QString &path)
{
    MimeInfo info;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return info;
    QXmlStreamReader reader(&file);
    while (!reader.atEnd() && !reader.isStartElement())
        reader.readNext();
    // With no element at all the name stays empty, so the file is refused like one with a foreign
    // root. The path field is still empty then, which tells a refused file from an accepted one.
    const QString root = reader.isStartElement() ? reader.name().toString() : QString();
    if (root != QLatin1String("mime-type") && root != QLatin1String("mime-info")) {
        qDebug() << root + QStringLiteral(":Not");
        return info;
    }
    // The reader still stands on the root, so it is examined before the first readNext(); a file
    // whose root is mime-type itself needs this to give its type.
    while (!reader.atEnd()) {
        if (reader.isStartElement()) {
            const QStringRef name = reader.name();
            const QXmlStreamAttributes attributes = reader.attributes();
            if (name == QLatin1String("mime-type") && attributes.hasAttribute(QStringLiteral("type")))
                info.type = attributes.value(QStringLiteral("type")).toString().split(QLatin1Char('/'));
            if (name == QLatin1String("glob") && attributes.hasAttribute(QStringLiteral("pattern")))
                info.pattern = attributes.value(QStringLiteral("pattern")).toString();
            if (name == QLatin1String("icon") && attributes.hasAttribute(QStringLiteral("name")))
                info.icon = attributes.value(QStringLiteral("name")).toString();
            else if (name == QLatin1String("generic-icon") && attributes.hasAttribute(QStringLiteral("name")))
                info.icon = attributes.value(QStringLiteral("name")).toString();
            // readElementText() leaves the reader on the closing tag, and a child element inside
            // the comment raises an error that ends the loop.
            if (name == QLatin1String("comment"))
                info.comment = reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        }
        reader.readNext();
    }
    info.path = path;
    return info;
}

QList<MimeTypeInfo> readMimeTypes(const QString &path, const QString &locale)
{
    QList<MimeTypeInfo> types;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return types;
    const QString language = locale.section(QLatin1Char('_'), 0, 0);
    QXmlStreamReader reader(&file);
    MimeTypeInfo current;
    int commentRank = -1; // 0 untranslated, 1 the language, 2 the locale itself
    bool inType = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const QStringRef name = reader.name();
            const QXmlStreamAttributes attributes = reader.attributes();
            if (name == QLatin1String("mime-type")) {
                current = MimeTypeInfo();
                current.type = attributes.value(QStringLiteral("type")).toString();
                current.path = path;
                commentRank = -1;
                inType = true;
            } else if (!inType) {
                // Elements outside a mime-type have no record to fill.
                continue;
            } else if (name == QLatin1String("glob")) {
                const QString pattern = attributes.value(QStringLiteral("pattern")).toString();
                if (!pattern.isEmpty() && !current.patterns.contains(pattern))
                    current.patterns.append(pattern);
            } else if (name == QLatin1String("icon") || name == QLatin1String("generic-icon")) {
                // The type's own icon wins over the generic one.
                if (current.icon.isEmpty() || name == QLatin1String("icon"))
                    current.icon = attributes.value(QStringLiteral("name")).toString();
            } else if (name == QLatin1String("comment")) {
                const QString lang = attributes.value(QStringLiteral("xml:lang")).toString();
                // For the locale zh_CN, a comment marked zh_CN ranks 2, zh 1, unmarked 0 and fr
                // -1, which cannot beat the starting -1. Equal ranks keep the first text.
                const int rank = lang.isEmpty() ? 0 : lang == locale ? 2 : lang == language ? 1 : -1;
                const QString text = reader.readElementText(QXmlStreamReader::SkipChildElements);
                if (rank > commentRank) {
                    current.comment = text;
                    commentRank = rank;
                }
            }
        } else if (reader.isEndElement() && reader.name() == QLatin1String("mime-type") && inType) {
            inType = false;
            // A mime-type without a type attribute is dropped.
            if (current.type.isEmpty())
                continue;
            // A copy is changed, since replace() works in place: text/plain gives the icon
            // text-plain and keeps its type.
            if (current.icon.isEmpty())
                current.icon = QString(current.type).replace(QLatin1Char('/'), QLatin1Char('-'));
            types.append(current);
        }
    }
    return types;
}
