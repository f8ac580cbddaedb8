// SPDX-License-Identifier: GPL-3.0-or-later
// Release listings (GitHub's JSON) from a server, searched with a file pattern from a package or
// the user. The input's first line is the pattern, the rest the listing. Whatever the listing holds,
// the control file and the whole file picked are the first assets of their kind whose names match
// the pattern, with a web address; a digest is a SHA-256 or nothing. Pattern matching agrees with a
// plain glob matcher, so that a name full of what a regular expression reserves, or a pattern of
// many stars, neither matches wrongly nor fails to match. Then the input's pieces as the asset names
// of a listing written here: the pick is the first name that matches.
#include "fuzzsupport.h"
#include "updatechecker.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool condition, const char *what, const QString &detail)
{
    if (condition)
        return;
    fprintf(stderr, "%s: \"%s\"\n", what, qPrintable(detail));
    abort();
}

// `*` is any run of characters, everything else itself.
bool globMatch(const QString &name, const QString &pattern)
{
    int n = 0;
    int p = 0;
    int star = -1;
    int resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern.at(p) == QLatin1Char('*')) {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && pattern.at(p) == name.at(n)) {
            ++p;
            ++n;
        } else if (star >= 0) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern.at(p) == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

bool isWebAddress(const QUrl &url)
{
    return url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

void checkListing(const QByteArray &json, const QString &pattern)
{
    const QJsonArray assets = QJsonDocument::fromJson(json).object().value(QLatin1String("assets")).toArray();
    QUrl firstControl;
    QString firstWhole;
    for (const QJsonValue &asset : assets) {
        const QJsonObject object = asset.toObject();
        const QString name = object.value(QLatin1String("name")).toString();
        const bool matches = UpdateChecker::matchesPattern(name, pattern);
        check(matches == globMatch(name, pattern), "the pattern's match differs from a glob's",
              name + QLatin1Char(' ') + pattern);
        const QUrl url(object.value(QLatin1String("browser_download_url")).toString(), QUrl::StrictMode);
        if (!matches || !isWebAddress(url))
            continue;
        if (name.endsWith(QLatin1String(".zsync"))) {
            if (firstControl.isEmpty())
                firstControl = url;
        } else if (firstWhole.isNull()) {
            firstWhole = name;
        }
    }
    check(UpdateChecker::pickControlFile(json, pattern) == firstControl, "not the first control file",
          firstControl.toString());
    const UpdateChecker::WholeFile whole = UpdateChecker::pickWholeFile(json, pattern);
    check(whole.name == firstWhole && whole.url.isEmpty() == firstWhole.isNull(), "not the first whole file",
          firstWhole);
    if (!whole.url.isEmpty()) {
        check(isWebAddress(whole.url), "a whole file at no web address", whole.url.toString());
        check(whole.sha256.isEmpty() || whole.sha256.size() == 32, "a digest of another size", whole.name);
        check(whole.size == -1 || whole.size > 0, "a size that is none", whole.name);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init(".releases");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const int lineEnd = bytes.indexOf('\n');
    const QString pattern = QString::fromUtf8(bytes.left(lineEnd < 0 ? bytes.size() : lineEnd));
    const QByteArray listing = lineEnd < 0 ? QByteArray() : bytes.mid(lineEnd + 1);
    checkListing(listing, pattern);

    // The listing's pieces, split at NUL bytes, as asset names; each second one a control file.
    QJsonArray assets;
    const QList<QByteArray> names = listing.split('\0');
    for (int i = 0; i < names.size() && i < 16; ++i) {
        const QString name = QString::fromUtf8(names.at(i)) + (i % 2 ? QStringLiteral(".zsync") : QString());
        assets.append(QJsonObject{
            {QStringLiteral("name"), name},
            {QStringLiteral("browser_download_url"),
             QStringLiteral("https://github.com/o/r/releases/download/v1/%1").arg(i)},
            {QStringLiteral("size"), i + 1},
            {QStringLiteral("digest"), QStringLiteral("sha256:") + QString(64, QLatin1Char('a'))}});
    }
    const QByteArray written = QJsonDocument(QJsonObject{{QStringLiteral("tag_name"), QStringLiteral("v1")},
                                                         {QStringLiteral("assets"), assets}})
                                   .toJson(QJsonDocument::Compact);
    checkListing(written, pattern);
    return 0;
}
