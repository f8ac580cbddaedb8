// SPDX-License-Identifier: GPL-3.0-or-later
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

    // Shows it; false at once when there is no notification server, and when none answers. The
    // summary and the body are plain text: what a server would read as markup is not markup.
    bool show(const QString &icon, const QString &summary, const QString &body, const QList<Action> &actions,
              const QVariantMap &hints = QVariantMap());
    // Waits until the user chose an action, the notification was closed, or `timeoutMs` passed;
    // returns the action's key, or an empty string, at once when the server has gone away.
    QString waitForAction(int timeoutMs);

    // `summary` with nothing that a server rendering markup would take as a tag or an entity.
    static QString plainSummary(const QString &summary);

private slots:
    void onActionInvoked(uint id, const QString &key);
    void onClosed(uint id, uint reason);

private:
    uint m_id = 0;
    bool m_done = false;
    QString m_owner; // the server's unique name on the bus
    QString m_action;
};
