#include "launchnotification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

} // namespace

LaunchNotification::LaunchNotification(QObject *parent) : QObject(parent) {}

bool LaunchNotification::show(const QString &icon, const QString &summary, const QString &body,
                              const QList<Action> &actions, const QVariantMap &hints)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // Listening before showing: a quick click must not be missed.
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(onClosed(uint, uint)));
    QStringList actionList;
    for (const Action &action : actions)
        actionList << action.key << action.label;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    call << QStringLiteral("Orvexa") << uint(0) << icon << summary << body << actionList << hints << int(-1);
    const QDBusReply<uint> reply = bus.call(call, QDBus::Block, 10000);
    if (!reply.isValid())
        return false;
    m_id = reply.value();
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
