// SPDX-License-Identifier: GPL-3.0-or-later
// Multi-range answers as servers send them, fed in pieces of every size: the bytes land where each
// part's Content-Range says, and a malformed answer is refused with a reason, never guessed at.
#include "multipartbyteranges.h"

#include <QtTest>

#include <cstring>

// Runs the multipart/byteranges parser over table rows: boundaryOf against Content-Type values,
// and whole bodies through feedAll, which copies each run of bytes the parser reports into a
// buffer and hands back the parser's verdict, finished() and error(). Bodies that must be accepted
// are compared byte for byte at every piece size; those that must be refused are tried at three
// sizes and judged by a fragment of the reason. The body rows assume a file of 12 bytes and the
// boundary XyZ that feedAll sets.
class TestMultipartByteRanges : public QObject
{
    Q_OBJECT

private slots:
    void boundaries_data();
    void boundaries();
    void readsParts_data();
    void readsParts();
    void refusesMalformed_data();
    void refusesMalformed();
};

namespace {

// Feeds `body` in pieces of `step` bytes and returns the file as written, '.' where nothing was.
QByteArray feedAll(const QByteArray &body, int step, int size, bool *ok, bool *finished, QString *error)
{
    // Dots keep gaps visible: a byte written outside its range, or one left out, changes the
    // string the row expects.
    QByteArray file(size, '.');
    MultipartByteRanges parts("XyZ");
    *ok = true;
    // Stops at the first refused piece, so the error read below is the one that piece caused.
    for (int at = 0; at < body.size() && *ok; at += step) {
        const int length = qMin(step, body.size() - at);
        *ok =
            parts.feed(body.constData() + at, length, [&file](qint64 offset, const char *data, qint64 count) {
                // Checked before the copy, since memcpy would write past the buffer. For a 12-byte
                // file, offset 20 with 2 bytes gives 22, and false tells the parser to stop.
                if (offset < 0 || offset + count > file.size())
                    return false;
                std::memcpy(file.data() + offset, data, size_t(count));
                return true;
            });
    }
    *finished = parts.finished();
    *error = parts.error();
    return file;
}

} // namespace

void TestMultipartByteRanges::boundaries_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("boundary");
    QTest::newRow("plain") << QByteArray("multipart/byteranges; boundary=3d6b6a416f9b5")
                           << QByteArray("3d6b6a416f9b5");
    QTest::newRow("quoted, other case")
        << QByteArray("Multipart/ByteRanges; charset=x; BOUNDARY=\"a b\"") << QByteArray("a b");
    QTest::newRow("another multipart type") << QByteArray("multipart/mixed; boundary=x") << QByteArray();
    QTest::newRow("no boundary") << QByteArray("multipart/byteranges") << QByteArray();
    // One over the limit of 70 gives the same empty result as a missing boundary.
    QTest::newRow("a boundary longer than 70")
        << QByteArray("multipart/byteranges; boundary=" + QByteArray(71, 'b')) << QByteArray();
}

void TestMultipartByteRanges::boundaries()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, boundary);
    QCOMPARE(MultipartByteRanges::boundaryOf(contentType), boundary);
}

void TestMultipartByteRanges::readsParts_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("file");
    // abc fills bytes 2 to 4 and --Xy bytes 8 to 11, leaving dots at 0-1 and 5-7. The second
    // part's data follows a line end and matches the delimiter up to its last letter, so in small
    // pieces it can only be told from a delimiter once the next byte is there.
    const QByteArray twoParts =
        "\r\n--XyZ\r\nContent-Type: application/octet-stream\r\nContent-Range: bytes 2-4/12\r\n"
        "\r\nabc\r\n--XyZ\r\nContent-Range: bytes 8-11/12\r\n\r\n--Xy\r\n--XyZ--\r\n";
    QTest::newRow("two parts, one holding what looks like a boundary")
        << twoParts << QByteArray("..abc...--Xy");
    // Also covers a header name in lower case and a total of *, which means the length is unknown.
    QTest::newRow("a preamble, padding after the delimiter, bare line ends")
        << QByteArray("This is a preamble.\n--XyZ  \ncontent-range: bytes 0-0/*\n\nQ\n--XyZ--")
        << QByteArray("Q...........");
    QTest::newRow("an epilogue") << QByteArray(
                                        "--XyZ\r\nContent-Range: bytes 11-11/12\r\n\r\nE\r\n--XyZ--\r\nbye")
                                 << QByteArray("...........E");
}

void TestMultipartByteRanges::readsParts()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, file);
    // Every piece size, so that each delimiter and header is split at every place.
    for (int step = 1; step <= body.size(); ++step) {
        bool ok = false;
        bool finished = false;
        QString error;
        const QByteArray written = feedAll(body, step, file.size(), &ok, &finished, &error);
        QVERIFY2(ok, qPrintable(QStringLiteral("step %1: %2").arg(step).arg(error)));
        QVERIFY2(finished, qPrintable(QStringLiteral("step %1").arg(step)));
        QCOMPARE(written, file);
    }
}

void TestMultipartByteRanges::refusesMalformed_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("why");
    QTest::newRow("a part without Content-Range")
        << QByteArray("--XyZ\r\nContent-Type: text/plain\r\n\r\nabc\r\n--XyZ--") << "no Content-Range";
    QTest::newRow("a range that ends before it starts")
        << QByteArray("--XyZ\r\nContent-Range: bytes 5-2/12\r\n\r\nabc") << "malformed Content-Range";
    // Offsets count from 0, so 11 is the last byte of 12 and 12 is one too far.
    QTest::newRow("a range past the total")
        << QByteArray("--XyZ\r\nContent-Range: bytes 5-12/12\r\n\r\nabc") << "malformed Content-Range";
    QTest::newRow("two ranges in one part")
        << QByteArray("--XyZ\r\nContent-Range: bytes 0-0/12\r\nContent-Range: bytes 1-1/12\r\n\r\na")
        << "malformed Content-Range";
    QTest::newRow("headers without end") << QByteArray("--XyZ\r\n" + QByteArray(20000, 'h')) << "too long";
    QTest::newRow("no delimiter at all") << QByteArray(20000, 'x') << "not where they should be";
    // With a total of * the range itself is well formed, so the refusal has to come from the
    // callback returning false: 20 + 2 is more than 12.
    QTest::newRow("a part outside the file")
        << QByteArray("--XyZ\r\nContent-Range: bytes 20-21/*\r\n\r\nab") << "stopped";
}

void TestMultipartByteRanges::refusesMalformed()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, why);
    // One byte at a time, pieces of 7, and the whole body in one go.
    for (int step : {1, 7, body.size()}) {
        bool ok = true;
        bool finished = false;
        QString error;
        feedAll(body, step, 12, &ok, &finished, &error);
        QVERIFY2(!ok, qPrintable(QStringLiteral("step %1").arg(step)));
        QVERIFY2(error.contains(why), qPrintable(error));
    }
}

QTEST_GUILESS_MAIN(TestMultipartByteRanges)
#include "tst_multipartbyteranges.moc"
