// SPDX-License-Identifier: GPL-3.0-or-later
#include "multipartbyteranges.h"

#include <QList>

// Splits a multipart body into delimiter lines, part headers and data with a state machine that
// survives a cut at any byte. The loop in feed() moves from Delimiter through AfterDelimiter and
// Headers to Data, then back to Delimiter until the closing one gives Done. readHeaders() sets
// m_at and m_remaining from the part's Content-Range, and Data counts them forward and down. Each
// malformed step goes through fail(), after which no more input is taken. A true result from
// feed() means only that nothing is wrong so far; finished() tells whether the closing delimiter
// came.
MultipartByteRanges::MultipartByteRanges(const QByteArray &boundary)
    : m_delimiter(QByteArrayLiteral("--") + boundary)
{}

// Type and parameter names are compared in lower case, but the boundary keeps its case because it
// must match the body byte for byte. The first boundary parameter decides: `boundary="abc"` gives
// abc, and an empty or overlong value gives an empty array.
QByteArray MultipartByteRanges::boundaryOf(const QByteArray &contentType)
{
    const QList<QByteArray> parameters = contentType.split(';');
    if (parameters.isEmpty() || parameters.first().trimmed().toLower() != "multipart/byteranges")
        return QByteArray();
    for (int i = 1; i < parameters.size(); ++i) {
        const QByteArray parameter = parameters.at(i).trimmed();
        const int equals = parameter.indexOf('=');
        if (equals < 0 || parameter.left(equals).trimmed().toLower() != "boundary")
            continue;
        QByteArray value = parameter.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        // RFC 2046 allows 1 to 70 characters.
        return value.size() >= 1 && value.size() <= 70 ? value : QByteArray();
    }
    return QByteArray();
}

// For "bytes 0-499/1234" the dash is at 7 and the slash at 11, so first is 0, last is 499 and the
// total 1234 must exceed last. The outputs may already have been written when the result is false.
bool MultipartByteRanges::parseContentRange(const QByteArray &value, qint64 *first, qint64 *last)
{
    const QByteArray text = value.trimmed();
    if (!text.startsWith("bytes "))
        return false;
    const int dash = text.indexOf('-', 6);
    const int slash = text.indexOf('/', 6);
    if (dash < 0 || slash < dash)
        return false;
    const auto number = [](const QByteArray &digits, qint64 *out) {
        // At most 18 digits always fit in a qint64, so neither the conversion nor last - first + 1
        // can overflow.
        if (digits.isEmpty() || digits.size() > 18)
            return false;
        for (char c : digits) {
            if (c < '0' || c > '9')
                return false;
        }
        *out = digits.toLongLong();
        return true;
    };
    qint64 total = 0;
    const QByteArray totalText = text.mid(slash + 1);
    return number(text.mid(6, dash - 6), first) && number(text.mid(dash + 1, slash - dash - 1), last) &&
           *first <= *last && (totalText == "*" || (number(totalText, &total) && *last < total));
}

bool MultipartByteRanges::fail(const QString &why)
{
    m_state = State::Failed;
    m_error = why;
    m_pending.clear();
    return false;
}

// Other header lines are skipped. A second Content-Range is refused, since the part would then
// have two destinations.
bool MultipartByteRanges::readHeaders(const QByteArray &headers)
{
    bool haveRange = false;
    for (const QByteArray &line : headers.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon < 0 || line.left(colon).trimmed().toLower() != "content-range")
            continue;
        qint64 first = 0;
        qint64 last = 0;
        if (haveRange || !parseContentRange(line.mid(colon + 1), &first, &last))
            return fail(QStringLiteral("a part of the answer has a malformed Content-Range"));
        haveRange = true;
        m_at = first;
        // Both ends are inclusive: 0-499 leaves 500 bytes. As first <= last was checked, a part
        // holds at least one byte.
        m_remaining = last - first + 1;
    }
    if (!haveRange)
        return fail(QStringLiteral("a part of the answer has no Content-Range"));
    m_state = State::Data;
    return true;
}

bool MultipartByteRanges::feed(const char *data, qint64 size, const Sink &sink)
{
    while (size > 0) {
        switch (m_state) {
        case State::Failed:
            return false;
        case State::Done:
            return true; // the epilogue is ignored
        case State::Data: {
            // The input may run past this part, so no more than the part's remainder goes to the
            // sink; the rest is read as delimiter text on the next round.
            const qint64 take = qMin(size, m_remaining);
            if (!sink(m_at, data, take))
                return fail(QStringLiteral("stopped"));
            m_at += take;
            m_remaining -= take;
            data += take;
            size -= take;
            if (m_remaining == 0)
                m_state = State::Delimiter;
            break;
        }
        case State::Delimiter:
        case State::AfterDelimiter:
        case State::Headers: {
            // Only the delimiter lines and the part headers are gathered, a line's worth at a time.
            const int room = kMaxHeader - m_pending.size();
            // With m_pending full, room is 0 and one byte is still taken, so the size check below
            // fails instead of the loop standing still.
            const qint64 take = qMin<qint64>(size, qMax(room, 1));
            const int before = m_pending.size();
            m_pending.append(data, static_cast<int>(take));
            if (m_pending.size() > kMaxHeader)
                return fail(QStringLiteral("the answer's part headers are too long"));
            int used = -1; // how many bytes of m_pending this step consumed
            if (m_state == State::Delimiter) {
                // Searching all of m_pending finds a delimiter split between two calls, and skips
                // the line break after the data or any preamble before the first part.
                const int at = m_pending.indexOf(m_delimiter);
                if (at >= 0) {
                    used = at + m_delimiter.size();
                    m_state = State::AfterDelimiter;
                } else if (m_pending.size() >= kMaxHeader) {
                    return fail(QStringLiteral("the answer's parts are not where they should be"));
                }
            } else if (m_state == State::AfterDelimiter) {
                if (m_pending.size() >= 2 && m_pending.startsWith("--")) {
                    m_state = State::Done;
                    used = m_pending.size();
                } else {
                    // Without a line end yet, used stays -1 and more input is awaited; this also
                    // covers a lone "-" that may become "--".
                    const int end = m_pending.indexOf('\n');
                    if (end >= 0) {
                        // Transport padding may follow the delimiter before its line ends.
                        if (!m_pending.left(end).trimmed().isEmpty())
                            return fail(QStringLiteral("the answer's parts are not where they should be"));
                        used = end + 1;
                        m_state = State::Headers;
                    }
                }
            } else {
                int end = m_pending.indexOf("\r\n\r\n");
                int endLength = 4;
                const int bare = m_pending.indexOf("\n\n");
                if (bare >= 0 && (end < 0 || bare < end)) {
                    end = bare;
                    endLength = 2;
                }
                // A block that opens with a line break has no headers at all, so readHeaders()
                // gets an empty array and reports the absent range.
                if (m_pending.startsWith("\r\n") || m_pending.startsWith("\n")) {
                    end = 0;
                    endLength = m_pending.startsWith("\r\n") ? 2 : 1;
                }
                if (end >= 0) {
                    if (!readHeaders(m_pending.left(end)))
                        return false;
                    used = end + endLength;
                }
            }
            // No complete step yet: the bytes already sit in m_pending, so the input moves past
            // all of them.
            if (used < 0) {
                data += take;
                size -= take;
                continue;
            }
            // What this step did not consume goes round again from the input itself.
            const qint64 fromInput = used - before;
            // With delimiter "--abc", 5 pending bytes "\r\n--a" and new input starting "bc", used
            // is 7 and before is 5, so the input advances by just 2 bytes.
            m_pending.clear();
            if (fromInput < 0) // cannot be: what was pending alone held no complete step
                return fail(QStringLiteral("the answer's parts are not where they should be"));
            data += fromInput;
            size -= fromInput;
            if (m_state == State::Data && m_remaining == 0)
                m_state = State::Delimiter;
            break;
        }
        }
    }
    return m_state != State::Failed;
}
