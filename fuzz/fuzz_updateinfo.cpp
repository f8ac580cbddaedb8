// SPDX-License-Identifier: GPL-3.0-or-later
// Update information as a package carries it, and update sources as a user gives them. Any bytes
// either way: what is taken names a place this program can ask (an http or https address with a
// host, or owner and repository names that stay one path segment each), and its text, stored in the
// install record and read again at the next check, parses to the same. A package's
// gh-releases-zsync line and the user's gh-releases source for the same release agree.
#include "fuzzsupport.h"
#include "updateinfo.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool condition, const char *what, const QString &text)
{
    if (condition)
        return;
    fprintf(stderr, "%s: \"%s\"\n", what, qPrintable(text));
    abort();
}

bool isWebAddress(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

bool isSegment(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('?')) &&
           !name.contains(QLatin1Char('#')) && !name.contains(QLatin1Char('%'));
}

bool same(const UpdateInfo &a, const UpdateInfo &b)
{
    return a.transport == b.transport && a.text == b.text && a.controlUrl == b.controlUrl &&
           a.owner == b.owner && a.repository == b.repository && a.release == b.release &&
           a.pattern == b.pattern && a.downloadUrl == b.downloadUrl && a.fromUser == b.fromUser;
}

void checkTaken(const UpdateInfo &info)
{
    switch (info.transport) {
    case UpdateInfo::Transport::Zsync:
        check(isWebAddress(info.controlUrl), "a control file at no web address", info.text);
        break;
    case UpdateInfo::Transport::Direct:
        check(isWebAddress(info.downloadUrl), "a package at no web address", info.text);
        break;
    case UpdateInfo::Transport::GitHubReleases:
        check(isSegment(info.owner) && isSegment(info.repository),
              "an owner or repository out of its segment", info.text);
        check(!info.release.isEmpty() && !info.pattern.isEmpty(), "a release or pattern missing", info.text);
        break;
    case UpdateInfo::Transport::None:
    case UpdateInfo::Transport::Unsupported:
        check(!info.isUsable(), "usable without a transport", info.text);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init(".updinfo");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));

    const UpdateInfo carried = UpdateInfo::parse(bytes);
    checkTaken(carried);
    check(!carried.fromUser, "a package's information taken as the user's", carried.text);
    check(carried.text == carried.text.trimmed() && !carried.text.contains(QChar()), "text not as stored",
          carried.text);
    check(same(UpdateInfo::parse(carried.text.toUtf8()), carried), "parsed again, it differs", carried.text);

    QString error;
    const UpdateInfo given = UpdateInfo::fromSource(QString::fromUtf8(bytes), &error);
    checkTaken(given);
    if (given.transport == UpdateInfo::Transport::None) {
        check(!error.isEmpty(), "a source refused without a reason", QString::fromUtf8(bytes));
    } else {
        check(given.fromUser && given.isUsable(), "a source taken but not usable", given.text);
        QString again;
        check(same(UpdateInfo::fromSource(given.text, &again), given) && again.isEmpty(),
              "the stored source read again differs", given.text);
    }

    // The same release named both ways, wherever the pattern can be written as a source.
    if (carried.transport == UpdateInfo::Transport::GitHubReleases &&
        !carried.pattern.contains(QLatin1Char('/')) && !carried.release.contains(QLatin1Char('/'))) {
        const UpdateInfo source = UpdateInfo::fromSource(
            QStringLiteral("gh-releases:%1/%2/%3/%4")
                .arg(carried.owner, carried.repository, carried.release, carried.pattern));
        check(source.transport == UpdateInfo::Transport::GitHubReleases && source.owner == carried.owner &&
                  source.repository == carried.repository && source.release == carried.release &&
                  source.pattern == carried.pattern,
              "the user's source for the package's release differs", source.text);
    }
    return 0;
}
