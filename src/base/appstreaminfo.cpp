// SPDX-License-Identifier: GPL-3.0-or-later
#include "appstreaminfo.h"

#include "packageversion.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QXmlStreamReader>

#include <functional>

QString AppStreamInfo::version() const
{
    return releases.isEmpty() ? QString() : releases.first().version;
}

bool AppStreamInfo::isEmpty() const
{
    return id.isEmpty() && name.isEmpty() && summary.isEmpty() && description.isEmpty() &&
           developer.isEmpty() && projectLicense.isEmpty() && homepage.isEmpty() && releases.isEmpty();
}

namespace AppStream {

namespace {

// Real metainfo nests six levels at most.
constexpr int kMaxDepth = 64;
// The page shows a few; a generated file may list every build ever made.
constexpr int kMaxReleases = 50;
constexpr int kMaxText = 64 * 1024;

// How well an xml:lang suits the reader: 2 the locale itself, 1 its language, 0 untranslated,
// -1 another language.
class Languages
{
public:
    explicit Languages(const QString &locale)
    {
        // "zh_CN.UTF-8@mod" is "zh_CN" to translations.
        m_locale = locale.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
        m_language = m_locale.section(QLatin1Char('_'), 0, 0);
    }

    int rank(const QString &lang) const
    {
        if (lang.isEmpty())
            return 0;
        // Some files write the tag as BCP 47 does, "zh-CN".
        const QString tag = QString(lang).replace(QLatin1Char('-'), QLatin1Char('_'));
        if (!m_locale.isEmpty() && tag.compare(m_locale, Qt::CaseInsensitive) == 0)
            return 2;
        if (!m_language.isEmpty() && tag.compare(m_language, Qt::CaseInsensitive) == 0)
            return 1;
        return -1;
    }

private:
    QString m_locale;
    QString m_language;
};

// A text with translations: the best suited one read so far.
struct Translated
{
    QString text;
    int rank = -1;

    void offer(int textRank, const QString &candidate)
    {
        if (textRank > rank && !candidate.isEmpty()) {
            text = candidate;
            rank = textRank;
        }
    }
};

// The paragraphs and list items of a description, kept apart by how well their language suits.
struct Description
{
    struct Block
    {
        QString text;
        bool item = false;
    };
    QList<Block> blocks[3];

    // Translators translate paragraph by paragraph: the best language that has any wins whole, so
    // that a half-translated description does not mix two languages.
    QString text() const
    {
        for (int rank = 2; rank >= 0; --rank) {
            if (blocks[rank].isEmpty())
                continue;
            QString out;
            bool lastWasItem = false;
            for (const Block &block : blocks[rank]) {
                if (!out.isEmpty())
                    out += block.item && lastWasItem ? QStringLiteral("\n") : QStringLiteral("\n\n");
                out += block.item ? QStringLiteral("• ") + block.text : block.text;
                lastWasItem = block.item;
                if (out.size() >= kMaxText)
                    break;
            }
            return out.left(kMaxText);
        }
        return QString();
    }
};

bool newer(const AppStreamRelease &a, const AppStreamRelease &b)
{
    const int order = PackageVersion::compare(a.version, b.version);
    return order != 0 ? order > 0 : a.date > b.date;
}

class Reader
{
public:
    Reader(const QByteArray &xml, const QString &locale) : m_xml(xml), m_languages(locale) {}

    bool read(AppStreamInfo *info)
    {
        bool found = false;
        // Only the root comes up here, and the reader goes on to the end all the same: a cut-off
        // file is not to be trusted either.
        while (next()) {
            if (m_xml.tokenType() == QXmlStreamReader::EndDocument)
                return found || fail(QStringLiteral("no component"));
            if (!m_xml.isStartElement())
                continue;
            const QString root = m_xml.name().toString();
            if (root == QLatin1String("component") || root == QLatin1String("application")) {
                if (!readComponent(info))
                    return false;
                found = true;
            } else if (root == QLatin1String("components")) {
                const bool read = children([this, info, &found] {
                    if (found || !isApplication())
                        return skip();
                    found = true;
                    return readComponent(info);
                });
                if (!read)
                    return false;
                if (!found)
                    return fail(QStringLiteral("no application among the components"));
            } else {
                return fail(QStringLiteral("<%1> is no component").arg(root));
            }
        }
        return false;
    }

    QString error() const { return m_error; }

private:
    bool fail(const QString &why)
    {
        if (m_error.isEmpty())
            m_error = QStringLiteral("line %1: %2").arg(m_xml.lineNumber()).arg(why);
        return false;
    }

    // One token further; false, with the reason, on anything malformed or refused.
    bool next()
    {
        switch (m_xml.readNext()) {
        case QXmlStreamReader::DTD:
            // Entities are how a few hundred bytes become gigabytes or name a file on this machine.
            return fail(QStringLiteral("a document type declaration"));
        case QXmlStreamReader::EntityReference:
            return fail(QStringLiteral("an entity reference"));
        case QXmlStreamReader::StartElement:
            if (++m_depth > kMaxDepth)
                return fail(QStringLiteral("elements nested deeper than %1").arg(kMaxDepth));
            return true;
        case QXmlStreamReader::EndElement:
            --m_depth;
            return true;
        case QXmlStreamReader::Invalid:
            return fail(QStringLiteral("not well-formed XML, column %1: %2")
                            .arg(m_xml.columnNumber())
                            .arg(m_xml.errorString()));
        default:
            return true;
        }
    }

    // Calls `child` on each child element of the element the reader stands on, which must read
    // its child to that child's end.
    bool children(const std::function<bool()> &child)
    {
        const int depth = m_depth;
        while (next()) {
            if (m_xml.isEndElement() && m_depth < depth)
                return true;
            if (m_xml.isStartElement() && !child())
                return false;
        }
        return false;
    }

    bool skip()
    {
        return children([this] { return skip(); });
    }

    // The text of the element and everything in it, blanks collapsed as markup lays them out.
    bool readText(QString *text)
    {
        QString raw;
        const int depth = m_depth;
        while (next()) {
            if (m_xml.isEndElement() && m_depth < depth) {
                *text = raw.simplified().left(kMaxText);
                return true;
            }
            // Twice the limit, as collapsing the blanks may bring it under; the rest is cut anyway.
            if (m_xml.isCharacters() && raw.size() < 2 * kMaxText)
                raw += m_xml.text();
        }
        return false;
    }

    QString lang() const { return m_xml.attributes().value(QLatin1String("xml:lang")).toString(); }

    QString attribute(const char *name) const
    {
        return m_xml.attributes().value(QLatin1String(name)).toString().trimmed();
    }

    bool isApplication() const
    {
        const QString type = attribute("type");
        return m_xml.name() == QLatin1String("component") &&
               (type == QLatin1String("desktop-application") || type == QLatin1String("desktop") ||
                type == QLatin1String("console-application"));
    }

    bool readTranslated(Translated *into)
    {
        const int rank = m_languages.rank(lang());
        QString text;
        if (!readText(&text))
            return false;
        into->offer(rank, text);
        return true;
    }

    // xml:lang applies to everything inside the element that carries it.
    bool readDescription(const QString &inherited, Description *into)
    {
        return children([this, &inherited, into] {
            const QStringRef name = m_xml.name();
            const QString own = lang().isEmpty() ? inherited : lang();
            if (name == QLatin1String("p"))
                return readBlock(own, false, into);
            if (name == QLatin1String("ul") || name == QLatin1String("ol")) {
                return children([this, &own, into] {
                    if (m_xml.name() != QLatin1String("li"))
                        return skip();
                    return readBlock(lang().isEmpty() ? own : lang(), true, into);
                });
            }
            return skip();
        });
    }

    bool readBlock(const QString &blockLang, bool item, Description *into)
    {
        const int rank = m_languages.rank(blockLang);
        QString text;
        if (!readText(&text))
            return false;
        if (rank >= 0 && !text.isEmpty())
            into->blocks[rank].append({text, item});
        return true;
    }

    bool readRelease(QList<AppStreamRelease> *releases)
    {
        AppStreamRelease release;
        release.version = attribute("version");
        const QString date = attribute("date");
        bool isTimestamp = false;
        const qint64 timestamp = attribute("timestamp").toLongLong(&isTimestamp);
        if (!date.isEmpty())
            release.date = QDate::fromString(date.left(10), Qt::ISODate);
        else if (isTimestamp)
            release.date = QDateTime::fromSecsSinceEpoch(timestamp, Qt::UTC).date();
        // Only what a user would install: no previews, no nightly builds.
        const QString type = attribute("type");
        const bool stable = type != QLatin1String("development") && type != QLatin1String("snapshot");
        Description notes;
        const bool read = children([this, &notes] {
            if (m_xml.name() == QLatin1String("description"))
                return readDescription(lang(), &notes);
            return skip();
        });
        if (!read)
            return false;
        if (!stable || release.version.isEmpty())
            return true;
        release.notes = notes.text();
        int at = 0;
        while (at < releases->size() && !newer(release, releases->at(at)))
            ++at;
        if (at < kMaxReleases) {
            releases->insert(at, release);
            if (releases->size() > kMaxReleases)
                releases->removeLast();
        }
        return true;
    }

    bool readComponent(AppStreamInfo *info)
    {
        Translated name, summary, developer, developerName;
        Description description;
        const bool read = children([&] {
            const QStringRef element = m_xml.name();
            if (element == QLatin1String("id") && info->id.isEmpty())
                return readText(&info->id);
            if (element == QLatin1String("name"))
                return readTranslated(&name);
            if (element == QLatin1String("summary"))
                return readTranslated(&summary);
            if (element == QLatin1String("description"))
                return readDescription(lang(), &description);
            if (element == QLatin1String("developer_name"))
                return readTranslated(&developerName);
            if (element == QLatin1String("developer")) {
                return children([this, &developer] {
                    return m_xml.name() == QLatin1String("name") ? readTranslated(&developer) : skip();
                });
            }
            // The older <licence> is the licence of the metainfo file itself, not of the program.
            if (element == QLatin1String("project_license") && info->projectLicense.isEmpty())
                return readText(&info->projectLicense);
            if (element == QLatin1String("url") && attribute("type") == QLatin1String("homepage") &&
                info->homepage.isEmpty())
                return readText(&info->homepage);
            if (element == QLatin1String("releases")) {
                return children([this, info] {
                    return m_xml.name() == QLatin1String("release") ? readRelease(&info->releases) : skip();
                });
            }
            return skip();
        });
        info->name = name.text;
        info->summary = summary.text;
        info->description = description.text();
        info->developer = developer.rank >= 0 ? developer.text : developerName.text;
        return read;
    }

    QXmlStreamReader m_xml;
    Languages m_languages;
    int m_depth = 0;
    QString m_error;
};

// Where `path` leads, when that is a regular file within `canonicalRoot`; "" otherwise.
QString fileWithin(const QString &path, const QString &canonicalRoot)
{
    const QFileInfo info(path);
    const QString target = info.canonicalFilePath();
    if (target.isEmpty() || !target.startsWith(canonicalRoot + QLatin1Char('/')))
        return QString();
    return QFileInfo(target).isFile() ? target : QString();
}

} // namespace

AppStreamInfo parse(const QByteArray &xml, const QString &locale, bool *ok, QString *error)
{
    AppStreamInfo info;
    QString why;
    if (xml.size() > kMaxDocumentBytes) {
        why = QStringLiteral("larger than %1 bytes").arg(kMaxDocumentBytes);
    } else {
        Reader reader(xml, locale);
        if (!reader.read(&info))
            why = reader.error();
    }
    if (ok)
        *ok = why.isEmpty();
    if (error)
        *error = why;
    return why.isEmpty() ? info : AppStreamInfo();
}

QStringList candidates(const QString &root)
{
    const QString base = QDir::cleanPath(root);
    const QString canonicalRoot = QFileInfo(base).canonicalFilePath();
    if (canonicalRoot.isEmpty())
        return {};
    const QString metainfo = base + QStringLiteral("/usr/share/metainfo");
    const QString appdata = base + QStringLiteral("/usr/share/appdata");
    const QList<QPair<QString, QString>> places{
        {metainfo, QStringLiteral("*.metainfo.xml")},
        {metainfo, QStringLiteral("*.appdata.xml")},
        {appdata, QStringLiteral("*.appdata.xml")},
    };
    QStringList found;
    // Packages often link appdata/ to metainfo/: one file, tried once.
    QSet<QString> targets;
    for (const auto &place : places) {
        const QStringList names =
            QDir(place.first)
                .entryList({place.second},
                           QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::CaseSensitive,
                           QDir::Name);
        for (const QString &name : names) {
            const QString path = place.first + QLatin1Char('/') + name;
            const QString target = fileWithin(path, canonicalRoot);
            if (target.isEmpty() || targets.contains(target))
                continue;
            targets.insert(target);
            found << path;
        }
    }
    return found;
}

} // namespace AppStream
