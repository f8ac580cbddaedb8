#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

class QNetworkReply;

// What the update units' requests share: one time bound, one identity, and a cap on the documents
// they read whole into memory, so that a hostile server cannot make them allocate without bound.
namespace UpdateNetwork {

constexpr int kTransferTimeoutMs = 30000;         // without a byte arriving
constexpr qint64 kMaxDocument = 64 * 1024 * 1024; // control files and release listings

QNetworkRequest request(const QUrl &url);

// Aborts `reply` once it has brought, or announces, more than `limit` bytes; tooLarge() tells.
void limitSize(QNetworkReply *reply, qint64 limit = kMaxDocument);
bool tooLarge(const QNetworkReply *reply);

// Why a finished reply failed, or empty when it brought a 2xx answer.
QString failure(QNetworkReply *reply);

} // namespace UpdateNetwork
