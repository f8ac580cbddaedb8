// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

// Reads a multipart/byteranges body (RFC 9110, 14.6) as it arrives, in pieces of any size: each
// part's Content-Range says where its bytes go and how many there are, so its data is handed on as
// it comes, without looking for the boundary inside it. What is kept between pieces is bounded by
// kMaxHeader whatever the server sends.
class MultipartByteRanges
{
public:
    static constexpr int kMaxHeader = 16 * 1024;

    // Bytes of the file: `offset` where `data` (of `size` bytes) goes; false stops the reading.
    using Sink = std::function<bool(qint64 offset, const char *data, qint64 size)>;

    explicit MultipartByteRanges(const QByteArray &boundary);

    // The boundary a Content-Type header names for multipart/byteranges; empty for anything else.
    static QByteArray boundaryOf(const QByteArray &contentType);
    // A Content-Range value "bytes FIRST-LAST/TOTAL" (TOTAL may be *); false for anything else.
    static bool parseContentRange(const QByteArray &value, qint64 *first, qint64 *last);

    // False, with error() saying why, when the body is malformed or the sink said stop.
    bool feed(const char *data, qint64 size, const Sink &sink);
    // The closing boundary has been read.
    bool finished() const { return m_state == State::Done; }
    QString error() const { return m_error; }

private:
    enum class State { Delimiter, AfterDelimiter, Headers, Data, Done, Failed };

    bool fail(const QString &why);
    bool readHeaders(const QByteArray &headers);

    QByteArray m_delimiter; // "--" boundary
    QByteArray m_pending;   // of a delimiter or a header block, not yet complete
    State m_state = State::Delimiter;
    qint64 m_at = 0;        // where the current part's next byte goes
    qint64 m_remaining = 0; // of the current part's data
    QString m_error;
};
