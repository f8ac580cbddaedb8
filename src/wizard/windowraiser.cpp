// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowraiser.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>

#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The whole of what is asked and answered: anything else ends the connection.
const QByteArray kRequest = QByteArrayLiteral("raise\n");
const QByteArray kAnswer = QByteArrayLiteral("raised\n");
// A connection that has not asked by then is dropped, so that none can be held open.
constexpr int kRequestMs = 2000;

bool isPrivateFolder(const QString &path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// `path` as a folder of ours alone, made when missing; empty when something else holds the name.
QString privateFolder(const QString &path)
{
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    return isPrivateFolder(path) ? path : QString();
}

// The other end runs as this user: a folder's mode is checked once, a connection every time.
bool peerIsThisUser(qintptr descriptor)
{
    struct ucred peer;
    socklen_t length = sizeof peer;
    return ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
           peer.uid == ::geteuid();
}

int remainingMs(const QDeadlineTimer &deadline)
{
    return static_cast<int>(qMax<qint64>(0, deadline.remainingTime()));
}

// A live window answers at that path (only its connection is tried, nothing asked).
bool answers(const QString &path)
{
    QLocalSocket probe;
    probe.connectToServer(path);
    const bool connected = probe.waitForConnected(500);
    probe.abort();
    return connected;
}

} // namespace

WindowRaiser::WindowRaiser(QObject *parent) : QObject(parent) {}

WindowRaiser::~WindowRaiser()
{
    stop();
}

QString WindowRaiser::socketFolder()
{
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime)) {
        const QString folder = privateFolder(runtime + QStringLiteral("/orvexa"));
        if (!folder.isEmpty())
            return folder;
    }
    // Another user may have taken this name first: then it is refused, and windows open side by side.
    return privateFolder(QDir::tempPath() + QStringLiteral("/orvexa-") + QString::number(::geteuid()));
}

QString WindowRaiser::socketPathFor(const QString &packagePath)
{
    const QString canonical = QFileInfo(packagePath).canonicalFilePath();
    if (canonical.isEmpty())
        return QString();
    const QString folder = socketFolder();
    if (folder.isEmpty())
        return QString();
    const QString path =
        folder + QStringLiteral("/window-") +
        QString::fromLatin1(
            QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
    // A longer name would be cut by the socket address, and then name another socket.
    if (QFile::encodeName(path).size() >= static_cast<int>(sizeof(sockaddr_un::sun_path)))
        return QString();
    return path;
}

bool WindowRaiser::askToRaise(const QString &packagePath, int timeoutMs)
{
    const QString path = socketPathFor(packagePath);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(remainingMs(deadline)) || !peerIsThisUser(socket.socketDescriptor()))
        return false;
    socket.write(kRequest);
    if (!socket.waitForBytesWritten(remainingMs(deadline)))
        return false;
    QByteArray answer;
    while (answer.size() < kAnswer.size()) {
        if (socket.bytesAvailable() == 0 &&
            (deadline.hasExpired() || !socket.waitForReadyRead(remainingMs(deadline))))
            break;
        answer += socket.read(kAnswer.size() - answer.size());
    }
    const bool raised = answer == kAnswer;
    qDebug() << "WINDOW:" << (raised ? "已前置" : "无应答") << packagePath;
    return raised;
}

bool WindowRaiser::listenFor(const QString &packagePath)
{
    stop();
    const QString path = socketPathFor(packagePath);
    if (path.isEmpty())
        return false;
    // Two windows starting together must not both take the socket of a killed one for stale.
    QLockFile claim(path + QStringLiteral(".lock"));
    if (!claim.tryLock(1000))
        return false;
    // Without socket options Qt binds the name itself, which fails while a live window holds it
    // (with them it would rename its own socket over that one).
    auto *server = new QLocalServer(this);
    if (!server->listen(path)) {
        if (server->serverError() != QAbstractSocket::AddressInUseError || answers(path)) {
            delete server;
            return false;
        }
        // A window that was killed left its socket file behind.
        QLocalServer::removeServer(path);
        if (!server->listen(path)) {
            qDebug() << "WINDOW:" << server->errorString() << path;
            delete server;
            return false;
        }
    }
    m_server = server;
    connect(server, &QLocalServer::newConnection, this, [this, server] {
        while (QLocalSocket *connection = server->nextPendingConnection())
            serve(connection);
    });
    return true;
}

void WindowRaiser::stop()
{
    // Closing removes the socket file.
    delete m_server;
    m_server = nullptr;
}

QString WindowRaiser::socketPath() const
{
    return m_server ? m_server->fullServerName() : QString();
}

void WindowRaiser::serve(QLocalSocket *connection)
{
    connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
    if (!peerIsThisUser(connection->socketDescriptor())) {
        connection->abort();
        connection->deleteLater();
        return;
    }
    connection->setReadBufferSize(kRequest.size());
    QTimer::singleShot(kRequestMs, connection, [connection] {
        connection->abort();
        connection->deleteLater();
    });
    const auto read = [this, connection] {
        const QByteArray got = connection->peek(kRequest.size());
        if (!kRequest.startsWith(got)) {
            connection->abort();
            connection->deleteLater();
            return;
        }
        if (got.size() < kRequest.size())
            return;
        connection->read(kRequest.size());
        connection->write(kAnswer);
        connection->flush();
        connection->disconnectFromServer();
        emit raiseRequested();
    };
    connect(connection, &QLocalSocket::readyRead, this, read);
    // What came with the connection itself is not announced again.
    if (connection->bytesAvailable() > 0)
        read();
}
