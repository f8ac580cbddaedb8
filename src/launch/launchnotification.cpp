// SPDX-License-Identifier: GPL-3.0-or-later
#include "launchnotification.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// How long the server may take to answer a call, started by the bus if need be.
constexpr int kCallTimeoutMs = 10000;

// Whether anyone serves notifications now, or the bus would start one for the call.
bool hasServer(QDBusConnection &bus)
{
    QDBusConnectionInterface *names = bus.interface();
    if (!names)
        return false;
    const QDBusReply<bool> owned = names->isServiceRegistered(kService);
    if (owned.isValid() && owned.value())
        return true;
    const QDBusReply<QStringList> startable = names->activatableServiceNames();
    return startable.isValid() && startable.value().contains(kService);
}

// Whether the server renders markup in the body: then the body's text must be escaped. A server
// that does not say is taken to.
bool rendersBodyMarkup(QDBusConnection &bus)
{
    const QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    const QDBusReply<QStringList> capabilities = bus.call(call, QDBus::Block, kCallTimeoutMs);
    return !capabilities.isValid() || capabilities.value().contains(QStringLiteral("body-markup"));
}

} // namespace

LaunchNotification::LaunchNotification(QObject *parent) : QObject(parent) {}

QString LaunchNotification::plainSummary(const QString &summary)
{
    // The summary is plain text, but some servers render it as markup: no character of a
    // program's name may start a tag or an entity there. Their full-width forms read the same.
    QString plain = summary;
    plain.replace(QLatin1Char('<'), QChar(0xFF1C));
    plain.replace(QLatin1Char('>'), QChar(0xFF1E));
    plain.replace(QLatin1Char('&'), QChar(0xFF06));
    return plain;
}

bool LaunchNotification::show(const QString &icon, const QString &summary, const QString &body,
                              const QList<Action> &actions, const QVariantMap &hints)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a server nothing would ever answer: the caller says it another way, now.
    if (!bus.isConnected() || !hasServer(bus))
        return false;
    // Listening before showing: a quick click must not be missed.
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(onClosed(uint, uint)));
    const QString shownBody = rendersBodyMarkup(bus) ? body.toHtmlEscaped() : body;
    QStringList actionList;
    for (const Action &action : actions)
        actionList << action.key << action.label;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    call << QStringLiteral("Orvexa") << uint(0) << icon << plainSummary(summary) << shownBody << actionList
         << hints << int(-1);
    const QDBusReply<uint> reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (!reply.isValid())
        return false;
    m_id = reply.value();
    // A server that goes away takes the notification with it, and no answer will come. The owner
    // is asked after the watch begins, so that one gone in between is seen too.
    auto *watcher = new QDBusServiceWatcher(kService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &oldOwner, const QString &) {
                if (oldOwner == m_owner)
                    m_done = true;
            });
    const QDBusReply<QString> owner = bus.interface()->serviceOwner(kService);
    m_owner = owner.isValid() ? owner.value() : QString();
    if (m_owner.isEmpty())
        m_done = true;
    return true;
}

QString LaunchNotification::waitForAction(int timeoutMs)
{
    if (m_id == 0)
        return QString();
    QElapsedTimer clock;
    clock.start();
    while (!m_done && clock.elapsed() < timeoutMs) {
        QEventLoop loop;
        QTimer::singleShot(200, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return m_action;
}

void LaunchNotification::onActionInvoked(uint id, const QString &key)
{
    if (id != m_id || m_done)
        return;
    m_action = key;
    m_done = true;
}

void LaunchNotification::onClosed(uint id, uint)
{
    // Some servers tell of the closing before the action that closed it.
    if (id == m_id)
        QTimer::singleShot(300, this, [this] { m_done = true; });
}
