// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// One window per package: the wizard showing a package listens on a local socket named after it,
// and a wizard started for the same package asks that one to come forward instead of opening over
// it. The sockets are in a folder only this user can enter ($XDG_RUNTIME_DIR/orvexa, else
// orvexa-<uid> in the temporary folder), so no other user can answer or ask in their place.
class WindowRaiser : public QObject
{
    Q_OBJECT
public:
    explicit WindowRaiser(QObject *parent = nullptr);
    ~WindowRaiser() override;

    // Asks the window showing `packagePath` to come forward; true once it said it did. False when no
    // window shows it, or it did not answer within `timeoutMs`: the caller then opens its own.
    static bool askToRaise(const QString &packagePath, int timeoutMs = 2000);

    // Answers for `packagePath` from now on, and no longer for the package before. False when
    // another live window answers for it already, or there is no private folder for the socket.
    bool listenFor(const QString &packagePath);
    // Answers for no package any more (the socket file goes).
    void stop();
    QString socketPath() const;

    // The socket file for a package: empty when no folder of ours can hold it.
    static QString socketPathFor(const QString &packagePath);
    // The folder of the sockets, made when missing: empty when it is not ours alone (another owner,
    // a link, others may enter it) and cannot be made so.
    static QString socketFolder();

signals:
    void raiseRequested();

private:
    void serve(QLocalSocket *connection);

    QLocalServer *m_server = nullptr;
};
