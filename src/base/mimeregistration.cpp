// SPDX-License-Identifier: GPL-3.0-or-later
#include "mimeregistration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// Cuts a package's MIME description down to the types and rules that do not collide with those the
// system has. SystemMimeTypes gathers the system's names, globs and XML roots from cache files
// below the data folders; filtered() then reads the description as a stream and writes a new one,
// asking isNewType() about types and keepChild() about their children. A helper that takes an
// element must leave the reader on that element's end tag, or the loops above it lose their place.
const QString kNamespace = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");
// Content rules of the system's types mostly rank 50 and above: a package's rank below them, so
// that a file the system recognises by content stays what it is.
constexpr int kContentPriority = 40;

// RFC 6838's restricted-name: a letter or digit, then up to 126 of letters, digits and !#$&-^_.+
bool isRestrictedName(const QString &name)
{
    if (name.isEmpty() || name.size() > 127)
        return false;
    for (int i = 0; i < name.size(); ++i) {
        const ushort c = name.at(i).unicode();
        const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alphanumeric)
            continue;
        if (i == 0 || !QByteArray("!#$&-^_.+").contains(char(c)))
            return false;
    }
    return true;
}

// A glob made of wildcards and dots alone ("*", "*.*", "?*") would take every file nothing else names.
bool hasLiteral(const QString &pattern)
{
    // Characters inside a bracket set do not count as literal: "*.[ab]" gives false, while "*.txt"
    // gives true at its first t. A set left open runs to the end of the pattern.
    bool inSet = false;
    for (const QChar c : pattern) {
        if (inSet) {
            inSet = c != QLatin1Char(']');
            continue;
        }
        if (c == QLatin1Char('['))
            inSet = true;
        else if (c != QLatin1Char('*') && c != QLatin1Char('?') && c != QLatin1Char('.'))
            return true;
    }
    return false;
}

QStringList lines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Copies the element the reader stands on, with everything below it; a rank above ours is lowered.
void copyElement(QXmlStreamReader &reader, QXmlStreamWriter &writer)
{
    // The local name drops a prefix the package may have used, so the element falls into the
    // output's default namespace; attributes keep theirs, as xml:lang needs.
    writer.writeStartElement(reader.name().toString());
    const QXmlStreamAttributes attributes = reader.attributes();
    for (const QXmlStreamAttribute &attribute : attributes) {
        QString value = attribute.value().toString();
        // A priority of 80 becomes 40, 30 stays, and a negative or non-numeric one becomes 0.
        if (attribute.name() == QLatin1String("priority"))
            value = QString::number(qBound(0, value.toInt(), kContentPriority));
        writer.writeAttribute(attribute.qualifiedName().toString(), value);
    }
    // A nested call returns on its child's end tag, so the next end tag seen here closes this
    // element. Comments and whitespace-only text are not copied.
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement())
            copyElement(reader, writer);
        else if (reader.isCharacters() && !reader.isWhitespace())
            writer.writeCharacters(reader.text().toString());
        else if (reader.isEndElement())
            break;
    }
    writer.writeEndElement();
}

// Whether a child of a new type's <mime-type> may stay as the package wrote it.
bool keepChild(const QXmlStreamReader &reader, const SystemMimeTypes &system)
{
    const QStringRef name = reader.name();
    const QXmlStreamAttributes attributes = reader.attributes();
    if (name == QLatin1String("glob")) {
        const QString pattern = attributes.value(QStringLiteral("pattern")).toString();
        // The system's globs are stored in lower case, so "*.PDF" is refused where the system has
        // "*.pdf".
        return hasLiteral(pattern) && !system.globs.contains(pattern.toLower());
    }
    if (name == QLatin1String("alias"))
        return MimeRegistration::isNewType(attributes.value(QStringLiteral("type")).toString(), system);
    // The key has the form that read() stores (namespace, space, local name); the two must change
    // together.
    if (name == QLatin1String("root-XML"))
        return !system.xmlRoots.contains(attributes.value(QStringLiteral("namespaceURI")).toString() +
                                         QLatin1Char(' ') + attributes.value(QStringLiteral("localName")));
    static const QStringList kept{
        QStringLiteral("comment"), QStringLiteral("acronym"),      QStringLiteral("expanded-acronym"),
        QStringLiteral("icon"),    QStringLiteral("generic-icon"), QStringLiteral("sub-class-of"),
        QStringLiteral("magic"),   QStringLiteral("treemagic")};
    return kept.contains(name.toString());
}

} // namespace

const SystemMimeTypes &SystemMimeTypes::instance()
{
    // Built once, at the first call; later changes to the environment or the cache files do not
    // show here.
    static const SystemMimeTypes types = [] {
        QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
        if (dirs.isEmpty())
            dirs = QStringLiteral("/usr/local/share:/usr/share");
        return read(dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts));
    }();
    return types;
}

SystemMimeTypes SystemMimeTypes::read(const QStringList &dataDirs)
{
    SystemMimeTypes system;
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share");
    const QString ownHome = QFileInfo(home).canonicalFilePath();
    for (const QString &dir : dataDirs) {
        // Types registered in the user's own data folder are not the system's, even when the list
        // names that folder. Canonical paths see through links; a missing folder has an empty one,
        // which must not count as a match.
        if (!ownHome.isEmpty() && QFileInfo(dir).canonicalFilePath() == ownHome)
            continue;
        const QString mime = dir + QStringLiteral("/mime/");
        for (const QString &line : lines(mime + QStringLiteral("types")))
            system.types.insert(line.trimmed());
        for (const QString &line : lines(mime + QStringLiteral("aliases"))) {
            // Both words of a line, the alias and its target, count as taken names.
            for (const QString &type : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                system.types.insert(type);
        }
        // weight:type:pattern[:flags]
        for (const QString &line : lines(mime + QStringLiteral("globs2"))) {
            // The line "50:text/plain:*.TXT" gives "*.txt"; lines starting with # are comments.
            if (!line.startsWith(QLatin1Char('#')))
                system.globs.insert(line.section(QLatin1Char(':'), 2, 2).toLower());
        }
        // namespace localName type
        for (const QString &line : lines(mime + QStringLiteral("XMLnamespaces")))
            system.xmlRoots.insert(line.section(QLatin1Char(' '), 0, 1));
    }
    return system;
}

namespace MimeRegistration {

bool isValidTypeName(const QString &type)
{
    static const QStringList registry{
        QStringLiteral("application"), QStringLiteral("audio"),   QStringLiteral("example"),
        QStringLiteral("font"),        QStringLiteral("haptics"), QStringLiteral("image"),
        QStringLiteral("message"),     QStringLiteral("model"),   QStringLiteral("multipart"),
        QStringLiteral("text"),        QStringLiteral("video"),
    };
    const int slash = type.indexOf(QLatin1Char('/'));
    // Position 0 would mean an empty main type and -1 no slash. A second slash stays in the rest,
    // where isRestrictedName() refuses it.
    return slash > 0 && registry.contains(type.left(slash)) && isRestrictedName(type.mid(slash + 1));
}

bool isNewType(const QString &type, const SystemMimeTypes &system)
{
    return isValidTypeName(type) && !system.types.contains(type);
}

QByteArray filtered(const QByteArray &description, QStringList *kept, const SystemMimeTypes &system,
                    const QSet<QString> &leftOut)
{
    // Cleared first, so the early return for a foreign root leaves the list as empty as the
    // result.
    kept->clear();
    QXmlStreamReader reader(description);
    QByteArray out;
    QXmlStreamWriter writer(&out);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    // Declared before the root is opened, so the writer knows the namespace and needs no generated
    // prefix for it.
    writer.writeDefaultNamespace(kNamespace);
    writer.writeStartElement(kNamespace, QStringLiteral("mime-info"));
    bool inRoot = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        if (!inRoot) {
            if (reader.name() != QLatin1String("mime-info"))
                return QByteArray();
            inRoot = true;
            continue;
        }
        const QString type = reader.attributes().value(QStringLiteral("type")).toString();
        if (reader.name() != QLatin1String("mime-type") || !isNewType(type, system) || kept->contains(type) ||
            leftOut.contains(type)) {
            // Without the skip, the children of a refused type would be met as if they stood
            // directly below the root.
            reader.skipCurrentElement();
            continue;
        }
        writer.writeStartElement(QStringLiteral("mime-type"));
        writer.writeAttribute(QStringLiteral("type"), type);
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isEndElement())
                break;
            if (!reader.isStartElement())
                continue;
            if (keepChild(reader, system))
                copyElement(reader, writer);
            else
                reader.skipCurrentElement();
        }
        writer.writeEndElement();
        *kept << type;
    }
    writer.writeEndElement();
    writer.writeEndDocument();
    // An XML error found late also discards the types already written, so the caller gets a whole
    // description or none.
    if (reader.hasError() || kept->isEmpty()) {
        kept->clear();
        return QByteArray();
    }
    return out;
}

} // namespace MimeRegistration
