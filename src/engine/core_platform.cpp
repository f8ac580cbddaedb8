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

// The platform's own answer, from its core library (Dtk::Core::DSysInfo::isCommunityEdition()).
// It is loaded only when asked: its library and the dozen it brings cost a command that never
// installs more than the rest of its start-up.
bool platformSaysCommunity()
{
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
    if (communityQuery()())
        return true;
    return text.startsWith(QLatin1Char('1'));
}
