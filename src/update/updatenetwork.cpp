#include "updatenetwork.h"

#include <QCoreApplication>
#include <QNetworkReply>

namespace UpdateNetwork {

namespace {
const char *const kTooLarge = "orvexaTooLarge";
}

QNetworkRequest request(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(kTransferTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Some release services refuse requests without one.
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Orvexa/%1").arg(QCoreApplication::applicationVersion()));
    return request;
}

void limitSize(QNetworkReply *reply, qint64 limit)
{
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, limit](qint64 received, qint64 total) {
                         if (received > limit || total > limit) {
                             reply->setProperty(kTooLarge, true);
                             reply->abort();
                         }
                     });
}

bool tooLarge(const QNetworkReply *reply)
{
    return reply->property(kTooLarge).toBool();
}

QString failure(QNetworkReply *reply)
{
    if (tooLarge(reply))
        return QStringLiteral("%1: larger than %2 bytes").arg(reply->url().toString()).arg(kMaxDocument);
    if (reply->error() != QNetworkReply::NoError)
        return QStringLiteral("%1: %2").arg(reply->url().toString(), reply->errorString());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299)
        return QStringLiteral("%1: HTTP status %2").arg(reply->url().toString()).arg(status);
    return QString();
}

} // namespace UpdateNetwork
