// SPDX-License-Identifier: GPL-3.0-or-later
#include "requestlimiter.h"

#include "updatenetwork.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>

#include <memory>

namespace {

// Queues requests and lets them go while the number in flight, per server and in all, is under its
// bound. A request enters through whenFree(), waits in m_waiting, is started by startWaiting() and
// gives its place back through ended(), which looks at the queue again. fetchDocument() builds on
// that queue: readers asking for one address share an entry in m_documents, and documentArrived()
// hands them the result. Callbacks may call back in, so entries are put in place or taken out
// before callbacks run.
int bound(const char *key, int fallback)
{
    bool ok = false;
    const int value = QSettings().value(QLatin1String(key)).toInt(&ok);
    // A missing key or text that is no number leaves ok false. 1 to 1024 is accepted, so 0, -3 and
    // 2000 each give the fallback.
    return ok && value > 0 && value <= 1024 ? value : fallback;
}

} // namespace

RequestLimiter::RequestLimiter(QObject *parent)
    : RequestLimiter(bound(kPerServerKey, kDefaultPerServer), bound(kInAllKey, kDefaultInAll), parent)
{}

// Both bounds are raised to at least 1; with 0, mayStart() could not be true and the queue would
// never move.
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
        // Requests that follow form a run at the head of the queue, kept in order of arrival: with
        // two of them before one new request, a third goes in at index 2.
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
    // Walked from the end so that a removal does not shift entries still to be looked at.
    for (int i = m_waiting.size() - 1; i >= 0; --i) {
        if (!m_waiting.at(i).context || m_waiting.at(i).context == context)
            m_waiting.removeAt(i);
    }
    // Documents nobody waits for any more stop; stopping one may end it at once, so they are
    // picked first and stopped after.
    QList<QUrl> unwanted;
    for (auto it = m_documents.begin(); it != m_documents.end(); ++it) {
        QList<Reader> &readers = it->readers;
        for (int i = readers.size() - 1; i >= 0; --i) {
            if (!readers.at(i).context || readers.at(i).context == context)
                readers.removeAt(i);
        }
        if (readers.isEmpty())
            unwanted << it.key();
    }
    for (const QUrl &url : qAsConst(unwanted)) {
        const SharedFetch fetch = m_documents.take(url);
        forget(fetch.token);
        QPointer<QNetworkReply> reply = fetch.reply;
        // Only the document's own handler lets go: the place it holds is freed as it stops.
        UpdateNetwork::abandon(&reply, fetch.token);
        fetch.token->deleteLater();
    }
}

void RequestLimiter::fetchDocument(const QUrl &url, QObject *context, std::function<void()> sent,
                                   std::function<void(const Document &)> done, bool follows)
{
    const auto known = m_documents.find(url);
    if (known != m_documents.end()) {
        known->readers.append(Reader{context, sent, done});
        // A reply means the request is out, so this reader is told now; otherwise the send
        // callback below tells it along with the others.
        if (known->reply)
            sent();
        return;
    }
    SharedFetch fetch;
    // The request waits under its own object rather than the first reader's, so that it goes on
    // for the others when that reader leaves.
    fetch.token = new QObject(this);
    fetch.readers.append(Reader{context, std::move(sent), std::move(done)});
    // Entered before whenFree(), which may run the callback at once; that callback looks the
    // document up and sends nothing when it is missing.
    m_documents.insert(url, fetch);
    whenFree(
        url, fetch.token,
        [this, url] {
            const auto found = m_documents.find(url);
            if (found == m_documents.end())
                return static_cast<QNetworkReply *>(nullptr);
            QNetworkReply *reply = m_network->get(UpdateNetwork::request(url));
            UpdateNetwork::limitSize(reply);
            UpdateNetwork::watchSpeed(reply);
            found->reply = reply;
            connect(reply, &QNetworkReply::finished, found->token, [this, url] { documentArrived(url); });
            // Told after the reply is noted: a reader may ask for more at once.
            const QList<Reader> readers = found->readers;
            // The loop walks a copy because sent() may add readers or documents, which can move
            // what `found` points to.
            for (const Reader &reader : readers) {
                if (reader.context)
                    reader.sent();
            }
            return reply;
        },
        follows);
}

void RequestLimiter::documentArrived(const QUrl &url)
{
    // Taken out before the readers are told, so asking for the same address from done() starts a
    // new request.
    const SharedFetch fetch = m_documents.take(url);
    if (!fetch.reply)
        return;
    fetch.reply->deleteLater();
    fetch.token->deleteLater();
    Document document;
    document.error = UpdateNetwork::failure(fetch.reply);
    if (document.error.isEmpty())
        document.body = fetch.reply->readAll();
    for (const Reader &reader : fetch.readers) {
        if (reader.context)
            reader.done(document);
    }
}

bool RequestLimiter::mayStart(const QString &server) const
{
    // A server with nothing in flight has no entry and counts as 0. With bounds of 6 and 16, a
    // server's seventh request waits while other servers may use the ten places left.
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
        // Off the queue before it is sent: sending may come back here through whenFree(), which
        // must not find it again.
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
    // Each connection keeps its own copy of the lambda, so the flag is shared through a pointer; a
    // plain bool would let both signals free a place.
    connect(reply, &QNetworkReply::finished, this, release);
    connect(reply, &QObject::destroyed, this, release);
}

void RequestLimiter::ended(const QString &server)
{
    --m_inFlight;
    // Dropped at zero, so the hash holds only servers with requests in flight.
    if (--m_perServerInFlight[server] <= 0)
        m_perServerInFlight.remove(server);
    startWaiting();
}
