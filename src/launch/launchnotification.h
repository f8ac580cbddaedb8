#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One desktop notification through org.freedesktop.Notifications on the session bus, which
// Deepin's notification centre speaks, and the action the user chose on it.
class LaunchNotification : public QObject
{
    Q_OBJECT
public:
    struct Action
    {
        QString key;
        QString label;
    };

    explicit LaunchNotification(QObject *parent = nullptr);

    // Shows it; false when no notification server answers.
    bool show(const QString &icon, const QString &summary, const QString &body, const QList<Action> &actions,
              const QVariantMap &hints = QVariantMap());
    // Waits until the user chose an action, the notification was closed, or `timeoutMs` passed;
    // returns the action's key, or an empty string.
    QString waitForAction(int timeoutMs);

private slots:
    void onActionInvoked(uint id, const QString &key);
    void onClosed(uint id, uint reason);

private:
    uint m_id = 0;
    bool m_done = false;
    QString m_action;
};
