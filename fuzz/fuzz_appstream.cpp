// SPDX-License-Identifier: GPL-3.0-or-later
// AppStream metainfo from a package. Any bytes as a document: the reader either refuses them with a
// reason and gives nothing, or gives texts within their bounds and at most the releases it keeps,
// newest first, none without a version. Then the input's pieces, written into a well-formed
// document, come back as written: the name in the reader's language, the summary, and every
// stable release.
#include "appstreaminfo.h"
#include "fuzzsupport.h"
#include "packageversion.h"

#include <QXmlStreamWriter>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kMaxText = 64 * 1024; // the reader's bound on one text
constexpr int kMaxReleases = 50;

void check(bool condition, const char *what)
{
    if (condition)
        return;
    fprintf(stderr, "%s\n", what);
    abort();
}

void checkShape(const AppStreamInfo &info)
{
    for (const QString *text : {&info.id, &info.name, &info.summary, &info.developer, &info.projectLicense,
                                &info.homepage, &info.description})
        check(text->size() <= kMaxText, "a text over its bound");
    check(info.releases.size() <= kMaxReleases, "more releases than are kept");
    for (int i = 0; i < info.releases.size(); ++i) {
        check(!info.releases.at(i).version.isEmpty(), "a release without a version");
        check(info.releases.at(i).notes.size() <= kMaxText, "release notes over their bound");
        if (i > 0) {
            const AppStreamRelease &before = info.releases.at(i - 1);
            const AppStreamRelease &after = info.releases.at(i);
            const int order = PackageVersion::compare(after.version, before.version);
            check(order < 0 || (order == 0 && !(after.date > before.date)), "releases not newest first");
        }
    }
}

// The characters a well-formed document can hold.
QString xmlText(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 0x20 || u == '\t' || u == '\n' || u == '\r') && u != 0xFFFE && u != 0xFFFF &&
            !c.isSurrogate())
            out.append(c);
    }
    return out;
}

// A version from any bytes, in the characters versions are written with.
QString versionOf(const QByteArray &bytes)
{
    static const char alphabet[] = "0123456789.~-+abrcv";
    QString version;
    for (const char c : bytes.left(16))
        version.append(QLatin1Char(alphabet[static_cast<uchar>(c) % (sizeof(alphabet) - 1)]));
    return version;
}

// Input pieces, split at NUL bytes: the name, its zh_CN translation, the summary, then versions.
void roundTrip(const QList<QByteArray> &pieces)
{
    const QString name = xmlText(QString::fromUtf8(pieces.value(0)));
    const QString translated = xmlText(QString::fromUtf8(pieces.value(1)));
    const QString summary = xmlText(QString::fromUtf8(pieces.value(2)));
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("component"));
    writer.writeAttribute(QStringLiteral("type"), QStringLiteral("desktop-application"));
    writer.writeTextElement(QStringLiteral("id"), QStringLiteral("org.example.Fuzz"));
    writer.writeTextElement(QStringLiteral("name"), name);
    writer.writeStartElement(QStringLiteral("name"));
    writer.writeAttribute(QStringLiteral("xml:lang"), QStringLiteral("zh_CN"));
    writer.writeCharacters(translated);
    writer.writeEndElement();
    writer.writeTextElement(QStringLiteral("summary"), summary);
    writer.writeStartElement(QStringLiteral("releases"));
    QStringList versions;
    for (int i = 3; i < pieces.size() && i < 3 + 2 * kMaxReleases; ++i) {
        const QString version = versionOf(pieces.at(i));
        writer.writeStartElement(QStringLiteral("release"));
        writer.writeAttribute(QStringLiteral("version"), version);
        writer.writeAttribute(QStringLiteral("date"),
                              QStringLiteral("2024-01-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')));
        writer.writeEndElement();
        if (!version.isEmpty())
            versions << version;
    }
    writer.writeEndDocument();

    bool ok = false;
    QString error;
    const AppStreamInfo info = AppStream::parse(xml, QStringLiteral("zh_CN"), &ok, &error);
    if (!ok) {
        fprintf(stderr, "%s\n%s\n", qPrintable(error), xml.constData());
        abort();
    }
    checkShape(info);
    const QString expectedName =
        translated.simplified().isEmpty() ? name.simplified() : translated.simplified();
    check(info.name == expectedName.left(kMaxText), "the name read back differs");
    check(info.summary == summary.simplified().left(kMaxText), "the summary read back differs");
    // The newest kept, each once as often as written.
    std::sort(versions.begin(), versions.end(),
              [](const QString &a, const QString &b) { return PackageVersion::compare(a, b) > 0; });
    check(info.releases.size() == qMin(versions.size(), kMaxReleases), "releases lost or added");
    for (int i = 0; i < info.releases.size(); ++i)
        check(PackageVersion::compare(info.releases.at(i).version, versions.at(i)) == 0,
              "a kept release is not among the newest");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init("-metainfo.xml");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    for (const char *locale : {"zh_CN", "C"}) {
        bool ok = false;
        QString error;
        const AppStreamInfo info = AppStream::parse(bytes, QLatin1String(locale), &ok, &error);
        check(ok == error.isEmpty(), "refused without a reason, or a reason with a result");
        check(ok || info.isEmpty(), "a refused document gave a result");
        checkShape(info);
    }
    roundTrip(bytes.split('\0'));
    return 0;
}
