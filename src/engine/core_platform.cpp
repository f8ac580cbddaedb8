// SPDX-License-Identifier: GPL-3.0-or-later
#include "core.h"

#include <QDebug>
#include <QFile>
#include <QLibrary>

#include <utility>

namespace {

const char kDefaultDevModeFlag[] = "/var/lib/deepin/developer-mode/enabled";

QString &devModeFlag()
{
    static QString path = QString::fromLatin1(kDefaultDevModeFlag);
    return path;
}

// Deepin and UOS say so in os-release, or carry deepin-version; what names neither is another
// system, where the platform library answers "community" for it.
bool mayBeDeepinFamily()
{
    if (QFile::exists(QStringLiteral("/etc/deepin-version")))
        return true;
    QFile release(QStringLiteral("/etc/os-release"));
    if (!release.open(QIODevice::ReadOnly))
        return true; // nothing tells: the platform library is asked
    const QByteArray text = release.read(64 * 1024).toLower();
    return text.contains("deepin") || text.contains("uos") || text.contains("uniontech");
}

// The platform's own answer, from its core library (Dtk::Core::DSysInfo::isCommunityEdition()).
// It is loaded only when asked, and only on the platform itself: its library and the dozen it
// brings cost a command that never installs more than the rest of its start-up.
bool platformSaysCommunity()
{
    if (!mayBeDeepinFamily())
        return true;
    QLibrary library(QStringLiteral("dtkcore"), 5);
    using Query = bool (*)();
    const auto query =
        reinterpret_cast<Query>(library.resolve("_ZN3Dtk4Core8DSysInfo18isCommunityEditionEv"));
    if (!query) {
        qDebug() << "cannot ask the platform for its edition:" << library.errorString();
        return false;
    }
    return query();
}

std::function<bool()> &communityQuery()
{
    static std::function<bool()> query = platformSaysCommunity;
    return query;
}

} // namespace

Core::Core(QObject *parent) : QObject(parent) {}

void Core::setDevModeFlagPath(const QString &path)
{
    devModeFlag() = path;
}

QString Core::devModeFlagPath()
{
    return devModeFlag();
}

void Core::setCommunityEditionQuery(std::function<bool()> query)
{
    communityQuery() = std::move(query);
}

bool Core::isUOSDevMode()
{
    QFile flag(devModeFlag());
    const QString text = flag.open(QIODevice::ReadOnly) ? QString::fromUtf8(flag.readAll()) : QString();
    // Developer mode on answers it whatever the edition.
    return text.startsWith(QLatin1Char('1')) || communityQuery()();
}
