// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// The update units' requests through one network manager, so that connections to a server are kept
// alive from one request to the next, with a bound on how many are in flight to one server (host
// and port, as the manager pools its connections) and in all. A request beyond the bound waits for
// one to end; its own time bounds start only once it is sent.
class RequestLimiter : public QObject
{
    Q_OBJECT

public:
    // QSettings keys of the bounds; a missing or unusable value takes the default.
    static constexpr const char *kPerServerKey = "updates/requestsPerServer";
    static constexpr const char *kInAllKey = "updates/requestsInAll";
    static constexpr int kDefaultPerServer = 6; // what the manager opens to one server at most
    static constexpr int kDefaultInAll = 16;

    // Bounds from the settings.
    explicit RequestLimiter(QObject *parent = nullptr);
    RequestLimiter(int perServer, int inAll, QObject *parent = nullptr);

    QNetworkAccessManager *network() const { return m_network; }
    int perServer() const { return m_perServer; }
    int inAll() const { return m_inAll; }

    // Calls `send` once a request to `url`'s server may go: at once when the bounds allow. The reply
    // it returns holds its place until it finishes or is deleted; a null one holds none. Nothing is
    // called once `context` is gone or has been forgotten. A request that `follows` one of the same
    // piece of work goes before those of work not yet begun, so that what has begun ends soon.
    void whenFree(const QUrl &url, QObject *context, std::function<QNetworkReply *()> send,
                  bool follows = false);
    // A document read whole (a control file), fetched once for all who ask for the same address
    // while it is under way: many copies of one program, or programs of one publisher, cost one
    // request. `sent` is called when the request goes out (at once when it already has), `done` with
    // the body, or with why it failed, when it has come; neither once `context` is forgotten. The
    // request stops when nobody waits for it any more.
    struct Document
    {
        QByteArray body;
        QString error; // empty when it came whole with a 2xx answer
    };
    void fetchDocument(const QUrl &url, QObject *context, std::function<void()> sent,
                       std::function<void(const Document &)> done, bool follows = false);

    // Drops what `context` has waiting, and its part in documents under way.
    void forget(const QObject *context);

    int inFlight() const { return m_inFlight; }
    int waiting() const { return m_waiting.size(); }

    // The server a request to `url` counts against.
    static QString serverOf(const QUrl &url);

private:
    struct Waiting
    {
        QString server;
        QPointer<QObject> context;
        std::function<QNetworkReply *()> send;
        bool follows;
    };
    bool mayStart(const QString &server) const;
    void send(const Waiting &request);
    void ended(const QString &server);
    void startWaiting();

    QNetworkAccessManager *m_network;
    int m_perServer;
    int m_inAll;
    int m_inFlight = 0;
    QHash<QString, int> m_perServerInFlight;
    QList<Waiting> m_waiting;

    struct Reader
    {
        QPointer<QObject> context;
        std::function<void()> sent;
        std::function<void(const Document &)> done;
    };
    // A document under way, and who waits for it; the object is what its request waits as.
    struct SharedFetch
    {
        QObject *token = nullptr;
        QPointer<QNetworkReply> reply;
        QList<Reader> readers;
    };
    QHash<QUrl, SharedFetch> m_documents;
    void documentArrived(const QUrl &url);
};
