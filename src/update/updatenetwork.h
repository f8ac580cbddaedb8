// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkReply;

// What the update units' requests share: one time bound, one identity, a floor under the speed, and
// a cap on the documents they read whole into memory, so that a hostile server can neither make
// them allocate without bound nor hold them forever.
namespace UpdateNetwork {

constexpr qint64 kMaxDocument = 64 * 1024 * 1024; // control files and release listings

// Bounds read from the settings ("updates/…"), with these defaults.
struct Limits
{
    int idleSeconds = 30;         // updates/idleSeconds: a transfer with no byte for this long ends
    qint64 lowSpeedBytes = 1024;  // updates/lowSpeedBytes: fewer bytes than this …
    int lowSpeedSeconds = 30;     // updates/lowSpeedSeconds: … in this long, and the server is too slow
    int checkSeconds = 120;       // updates/checkSeconds: a whole check
    int updateSeconds = 3 * 3600; // updates/updateSeconds: a whole update, download and matching
    qint64 maxBytes = qint64(4) << 30; // updates/maxMiB: the largest new version taken
    qint64 keepFree = 64 << 20;        // updates/keepFreeMiB: left free beside the download
};
Limits limits();

QNetworkRequest request(const QUrl &url);

// Aborts `reply` once it has brought, or announces, more than `limit` bytes; tooLarge() tells.
void limitSize(QNetworkReply *reply, qint64 limit = kMaxDocument);
bool tooLarge(const QNetworkReply *reply);
// Aborts `reply` when it brings fewer than Limits::lowSpeedBytes in Limits::lowSpeedSeconds;
// tooSlow() tells.
void watchSpeed(QNetworkReply *reply);
bool tooSlow(const QNetworkReply *reply);

// The reason a server that trickles, or takes longer than `seconds` in all, is given up.
QString tooSlowText(int seconds = 0);

// Why a finished reply failed, or empty when it brought a 2xx answer.
QString failure(QNetworkReply *reply);

// Takes `*reply` out of use: `receiver` hears no more of it, it stops, and it is deleted once control
// is back in the event loop (until then it may still be read). *reply is null afterwards; returns it.
QNetworkReply *abandon(QPointer<QNetworkReply> *reply, const QObject *receiver);

// An address that leaves https for http, which a man in the middle could then answer.
bool lessSafe(const QUrl &from, const QUrl &to);

} // namespace UpdateNetwork
