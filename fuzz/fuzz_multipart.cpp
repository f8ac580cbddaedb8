// SPDX-License-Identifier: GPL-3.0-or-later
// multipart/byteranges answers from a server. Any bytes as a body: fed whole or in pieces of any
// size, the reader gives the same bytes at the same offsets and the same verdict, hands on no more
// than it was given, and never an empty or negative piece. Then the input as the data of a well-formed
// answer, split into parts at offsets of its own choosing: every byte lands where its part says, the
// boundary inside the data notwithstanding.
#include "fuzzsupport.h"
#include "multipartbyteranges.h"

#include <QList>
#include <QPair>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool condition, const char *what)
{
    if (condition)
        return;
    fprintf(stderr, "%s\n", what);
    abort();
}

struct Outcome
{
    QList<QPair<qint64, QByteArray>> writes; // offset and bytes, in the order they came
    qint64 handedOn = 0;
    bool ok = true;
    bool finished = false;
    QString error;
};

Outcome feed(const QByteArray &boundary, const QByteArray &body, int step)
{
    Outcome outcome;
    MultipartByteRanges reader(boundary);
    // Pieces that follow one another in the file are one write, however the body was cut.
    qint64 nextOffset = -1;
    const auto sink = [&outcome, &nextOffset](qint64 offset, const char *data, qint64 size) {
        check(size > 0 && offset >= 0, "an empty or negative piece");
        outcome.handedOn += size;
        if (offset == nextOffset && !outcome.writes.isEmpty()) {
            outcome.writes.last().second.append(data, static_cast<int>(size));
        } else {
            outcome.writes.append({offset, QByteArray(data, static_cast<int>(size))});
        }
        nextOffset = offset + size;
        return true;
    };
    for (int at = 0; at < body.size() && outcome.ok; at += step)
        outcome.ok = reader.feed(body.constData() + at, qMin(step, body.size() - at), sink);
    outcome.finished = reader.finished();
    outcome.error = reader.error();
    return outcome;
}

QByteArray contentRange(qint64 first, qint64 last, qint64 total)
{
    return "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/' +
           QByteArray::number(total);
}

// The input's bytes as parts of a file: part lengths and the gaps between them come from the input.
void roundTrip(const QByteArray &input)
{
    const QByteArray boundary = "3d6b6a416f9b5";
    QByteArray body = "--" + boundary;
    QByteArray file;
    QList<QPair<qint64, QByteArray>> parts;
    for (int at = 0; at < input.size();) {
        const int length = 1 + static_cast<uchar>(input.at(at)) % 64;
        const qint64 gap = static_cast<uchar>(input.at(at)) / 64;
        const QByteArray data = input.mid(at, length);
        parts.append({file.size() + gap, data});
        file.append(QByteArray(static_cast<int>(gap), '\0')).append(data);
        at += length;
    }
    for (const auto &part : qAsConst(parts)) {
        body += "\r\nContent-Type: application/octet-stream\r\nContent-Range: " +
                contentRange(part.first, part.first + part.second.size() - 1, file.size()) + "\r\n\r\n" +
                part.second + "\r\n--" + boundary;
    }
    body += "--\r\n";
    const int step = input.isEmpty() ? 1 : 1 + static_cast<uchar>(input.at(input.size() - 1)) % 97;
    const Outcome outcome = feed(boundary, body, step);
    if (parts.isEmpty()) {
        check(outcome.writes.isEmpty(), "data from an answer of no parts");
        return;
    }
    check(outcome.ok && outcome.finished, "a well-formed answer refused");
    QByteArray written(file.size(), '\0');
    for (const auto &write : outcome.writes) {
        check(write.first + write.second.size() <= written.size(), "a write beyond the file");
        written.replace(static_cast<int>(write.first), write.second.size(), write.second);
    }
    check(written == file, "the parts read back differ");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init(".multipart");
    return 0;
}

// Input: a byte for the size of the pieces, then the body, answered for the boundary "XyZ".
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray body(reinterpret_cast<const char *>(data) + 1, static_cast<int>(size) - 1);
    const int step = 1 + data[0] % 64;
    const Outcome whole = feed("XyZ", body, qMax(1, body.size()));
    const Outcome pieces = feed("XyZ", body, step);
    check(whole.handedOn <= body.size(), "more bytes handed on than came");
    check(whole.ok == pieces.ok && whole.finished == pieces.finished && whole.error == pieces.error,
          "another verdict in pieces");
    check(whole.writes == pieces.writes, "other bytes in pieces");
    check(whole.ok || !whole.error.isEmpty(), "refused without a reason");

    qint64 first = 0;
    qint64 last = 0;
    const int lineEnd = body.indexOf('\n');
    if (MultipartByteRanges::parseContentRange(body.left(lineEnd < 0 ? body.size() : lineEnd), &first, &last))
        check(first >= 0 && first <= last, "a range that ends before it starts");
    roundTrip(body);
    return 0;
}
