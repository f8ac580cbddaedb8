// SPDX-License-Identifier: GPL-3.0-or-later
#include "updatenetwork.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QSettings>
#include <QTimer>

#include <memory>
#include <utility>

namespace UpdateNetwork {

namespace {

// Builds the update requests and ends the ones that go wrong, so that the downloads share one set
// of bounds. limitSize() and watchSpeed() hook onto a running reply; when a bound is crossed they
// set one of these properties on it and abort it. The finished handler then calls failure(), which
// reads the properties first and turns the outcome into one message, or an empty string on
// success. The properties live on the reply itself, so no other bookkeeping has to be kept in step
// with it.
const char *const kTooLarge = "orvexaTooLarge";
const char *const kTooSlow = "orvexaTooSlow";

// The fallback is returned as it stands, already in the final unit, while a stored value is
// multiplied: 512 under updates/maxMiB becomes 536870912 bytes. Text, zero, negative numbers and
// anything from 2^40 up give the fallback; below that, a MiB value stays under 2^60 and fits
// qint64.
qint64 setting(const QSettings &settings, const char *key, qint64 fallback, qint64 unit = 1)
{
    bool ok = false;
    const qint64 value = settings.value(QLatin1String(key)).toLongLong(&ok);
    return ok && value > 0 && value < (qint64(1) << 40) ? value * unit : fallback;
}

} // namespace

Limits limits()
{
    // Settings are read anew on each call, so a change applies to the next request or run, not to
    // one that already holds its copy.
    const QSettings settings;
    Limits limits;
    limits.idleSeconds = int(setting(settings, "updates/idleSeconds", limits.idleSeconds));
    limits.lowSpeedBytes = setting(settings, "updates/lowSpeedBytes", limits.lowSpeedBytes);
    limits.lowSpeedSeconds = int(setting(settings, "updates/lowSpeedSeconds", limits.lowSpeedSeconds));
    limits.checkSeconds = int(setting(settings, "updates/checkSeconds", limits.checkSeconds));
    limits.updateSeconds = int(setting(settings, "updates/updateSeconds", limits.updateSeconds));
    limits.maxBytes = setting(settings, "updates/maxMiB", limits.maxBytes, qint64(1) << 20);
    limits.keepFree = setting(settings, "updates/keepFreeMiB", limits.keepFree, qint64(1) << 20);
    return limits;
}

QNetworkRequest request(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(limits().idleSeconds * 1000);
    // Redirects are followed from http to https or within one scheme, but not from https down to
    // http.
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
                             // Marked before abort(), because abort() emits finished at once and
                             // the handler already asks failure() for the reason. An unknown total
                             // arrives as -1 and does not trip the test.
                             reply->setProperty(kTooLarge, true);
                             reply->abort();
                         }
                     });
}

bool tooLarge(const QNetworkReply *reply)
{
    return reply->property(kTooLarge).toBool();
}

void watchSpeed(QNetworkReply *reply)
{
    const Limits bounds = limits();
    auto *timer = new QTimer(reply);
    // Each interval is judged by itself, starting now, so waiting for the first byte counts too.
    // With 1024 bytes as the floor, going from 5000 to 5900 between two ticks ends the reply, and
    // 6024 lets it go on.
    timer->setInterval(bounds.lowSpeedSeconds * 1000);
    // Bytes seen so far, and at the last tick.
    auto received = std::make_shared<std::pair<qint64, qint64>>(0, 0);
    QObject::connect(reply, &QNetworkReply::downloadProgress, timer,
                     [received](qint64 bytes, qint64) { received->first = bytes; });
    QObject::connect(timer, &QTimer::timeout, reply, [reply, received, bounds] {
        if (received->first - received->second < bounds.lowSpeedBytes) {
            reply->setProperty(kTooSlow, true);
            reply->abort();
            return;
        }
        received->second = received->first;
    });
    // A reply can outlive its end until deleteLater() takes effect; a tick in that time would mark
    // it as too slow.
    QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    timer->start();
}

bool tooSlow(const QNetworkReply *reply)
{
    return reply->property(kTooSlow).toBool();
}

QString tooSlowText(int seconds)
{
    if (seconds > 0)
        return QCoreApplication::translate("UpdateNetwork", "服务器响应太慢：%1 秒内没有完成。").arg(seconds);
    const Limits bounds = limits();
    return QCoreApplication::translate("UpdateNetwork", "服务器响应太慢：%1 秒内收到的数据不足 %2 字节。")
        .arg(bounds.lowSpeedSeconds)
        .arg(bounds.lowSpeedBytes);
}

QString failure(QNetworkReply *reply)
{
    // The two marks are tested before error(), which after our own abort() would just say that the
    // operation was cancelled.
    if (tooLarge(reply))
        return QCoreApplication::translate("UpdateNetwork", "%1：大于 %2 字节。")
            .arg(reply->url().toString())
            .arg(kMaxDocument);
    if (tooSlow(reply))
        return tooSlowText();
    if (reply->error() == QNetworkReply::TimeoutError)
        return tooSlowText();
    // The server's answer says it in a few words; Qt's text for it repeats the address in English.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A refused connection has status 0 and a transfer cut off midway may have 200, so Qt's text
    // is used for both. A 404 is an error to Qt as well but goes on to the HTTP message below.
    if (reply->error() != QNetworkReply::NoError && status < 400)
        return QStringLiteral("%1: %2").arg(reply->url().toString(), reply->errorString());
    if (status < 200 || status > 299)
        return QCoreApplication::translate("UpdateNetwork", "%1：服务器回答 HTTP %2。")
            .arg(reply->url().toString())
            .arg(status);
    return QString();
}

QNetworkReply *abandon(QPointer<QNetworkReply> *reply, const QObject *receiver)
{
    QNetworkReply *abandoned = *reply;
    *reply = nullptr;
    if (!abandoned)
        return nullptr;
    // Disconnected before abort(), whose immediate finished signal would otherwise run the
    // receiver's handler in the middle of its own cleanup. The connections made by watchSpeed()
    // have other receivers and stay, so its timer still stops.
    abandoned->disconnect(receiver);
    if (abandoned->isRunning())
        abandoned->abort();
    abandoned->deleteLater();
    return abandoned;
}

bool lessSafe(const QUrl &from, const QUrl &to)
{
    return from.scheme() == QLatin1String("https") && to.scheme() == QLatin1String("http");
}

} // namespace UpdateNetwork
