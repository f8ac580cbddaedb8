#include "core.h"

#include <DSysInfo>

#include <QFile>
#include <QFileDialog>

#include <utility>

DCORE_USE_NAMESPACE

namespace {

const char kDefaultDevModeFlag[] = "/var/lib/deepin/developer-mode/enabled";

QString &devModeFlag()
{
    static QString path = QString::fromLatin1(kDefaultDevModeFlag);
    return path;
}

std::function<bool()> &communityQuery()
{
    static std::function<bool()> query = [] { return DSysInfo::isCommunityEdition(); };
    return query;
}

std::function<QString(const QString &, const QString &)> &openFileHandler()
{
    static std::function<QString(const QString &, const QString &)> handler;
    return handler;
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

void Core::setOpenFileHandler(std::function<QString(const QString &, const QString &)> handler)
{
    openFileHandler() = std::move(handler);
}

bool Core::isUOSDevMode()
{
    QFile flag(devModeFlag());
    const QString text = flag.open(QIODevice::ReadOnly) ? QString::fromUtf8(flag.readAll()) : QString();
    if (communityQuery()())
        return true;
    return text.startsWith(QLatin1Char('1'));
}

QString Core::openFile(const QString &caption, const QString &filter)
{
    if (openFileHandler())
        return openFileHandler()(caption, filter);
    return QFileDialog::getOpenFileName(nullptr, caption, QDir::homePath(), filter);
}
