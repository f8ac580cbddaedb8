#include "requestlimiter.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>

#include <memory>

namespace {

int bound(const char *key, int fallback)
{
    bool ok = false;
    const int value = QSettings().value(QLatin1String(key)).toInt(&ok);
    return ok && value > 0 && value <= 1024 ? value : fallback;
}

} // namespace

RequestLimiter::RequestLimiter(QObject *parent)
    : RequestLimiter(bound(kPerServerKey, kDefaultPerServer), bound(kInAllKey, kDefaultInAll), parent)
{}

RequestLimiter::RequestLimiter(int perServer, int inAll, QObject *parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this)), m_perServer(qMax(1, perServer)),
      m_inAll(qMax(1, inAll))
{}

QString RequestLimiter::serverOf(const QUrl &url)
{
    const int defaultPort = url.scheme() == QLatin1String("https") ? 443 : 80;
    return url.scheme().toLower() + QStringLiteral("://") + url.host().toLower() + QLatin1Char(':') +
           QString::number(url.port(defaultPort));
}

void RequestLimiter::whenFree(const QUrl &url, QObject *context, std::function<QNetworkReply *()> send,
                              bool follows)
{
    Waiting request{serverOf(url), context, std::move(send), follows};
    if (follows) {
        int at = 0;
        while (at < m_waiting.size() && m_waiting.at(at).follows)
            ++at;
        m_waiting.insert(at, request);
    } else {
        m_waiting.append(request);
    }
    startWaiting();
}

void RequestLimiter::forget(const QObject *context)
{
    for (int i = m_waiting.size() - 1; i >= 0; --i) {
        if (!m_waiting.at(i).context || m_waiting.at(i).context == context)
            m_waiting.removeAt(i);
    }
}

bool RequestLimiter::mayStart(const QString &server) const
{
    return m_inFlight < m_inAll && m_perServerInFlight.value(server) < m_perServer;
}

void RequestLimiter::startWaiting()
{
    // The first that may go, in order: one server at its bound holds up no other.
    for (int i = 0; i < m_waiting.size() && m_inFlight < m_inAll;) {
        if (!m_waiting.at(i).context) {
            m_waiting.removeAt(i);
            continue;
        }
        if (!mayStart(m_waiting.at(i).server)) {
            ++i;
            continue;
        }
        const Waiting request = m_waiting.takeAt(i);
        send(request);
        // What send() did may have changed the queue: look again from the start.
        i = 0;
    }
}

void RequestLimiter::send(const Waiting &request)
{
    QNetworkReply *reply = request.send();
    if (!reply)
        return;
    ++m_inFlight;
    ++m_perServerInFlight[request.server];
    // Whichever comes first, finished or deleted, frees the place once.
    auto held = std::make_shared<bool>(true);
    const QString server = request.server;
    const auto release = [this, held, server] {
        if (!*held)
            return;
        *held = false;
        ended(server);
    };
    connect(reply, &QNetworkReply::finished, this, release);
    connect(reply, &QObject::destroyed, this, release);
}

void RequestLimiter::ended(const QString &server)
{
    --m_inFlight;
    if (--m_perServerInFlight[server] <= 0)
        m_perServerInFlight.remove(server);
    startWaiting();
}
