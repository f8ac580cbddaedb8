// SPDX-License-Identifier: GPL-3.0-or-later
// zsync control files: what Debian's zsyncmake writes is read back block by block, and damaged or
// hostile control files are refused.
#include "testsupport.h"
#include "zsynccontrol.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QtTest>

using namespace TestSupport;

// Checks ZsyncControl::parse from both sides: control files fresh from the tool must come back
// with the sizes, URLs and block checksums the test works out itself, and altered copies of one
// good file must be turned down with an error. Qt Test calls initTestCase first, then fills a
// table from each _data method and runs the method of the same name once for each row. The damaged
// rows are cut from m_valid, so it has to be filled before they are built.
class TestZsyncControl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsZsyncmake_data();
    void readsZsyncmake();
    void refusesDamaged_data();
    void refusesDamaged();

private:
    QTemporaryDir m_dir;
    QByteArray m_valid; // a control file of 10 blocks of 1024 bytes, Hash-Lengths 2,2,5 or so
};

void TestZsyncControl::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QByteArray data(10 * 1024, '\0');
    QRandomGenerator random(7);
    // The count is in 32-bit words, 10,240 / 4 = 2,560, which fills the array exactly because its
    // size is a multiple of 4. The fixed seed gives the same bytes in each run.
    random.fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
    QVERIFY(writeFile(m_dir.filePath("valid.bin"), data));
    // The block size is pinned so that 10,240 bytes make 10 blocks; refusesDamaged expects that
    // count, and the rows with length 10241 and 9216 miss it by one block either way.
    QVERIFY(makeControlFile(m_dir.filePath("valid.bin"), "valid.bin", m_dir.filePath("valid.zsync"),
                            {"-b", "1024"}));
    m_valid = readFile(m_dir.filePath("valid.zsync"));
    QVERIFY(!m_valid.isEmpty());
}

void TestZsyncControl::readsZsyncmake_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("blockSize");  // 0: zsyncmake's choice
    QTest::addColumn<bool>("repeating"); // blocks that repeat, so that several blocks share checksums

    QTest::newRow("one byte") << 1 << 0 << false;
    QTest::newRow("one short block") << 1000 << 2048 << false;
    QTest::newRow("exactly one block") << 2048 << 2048 << false;
    QTest::newRow("a padded last block") << 100000 << 0 << false;
    QTest::newRow("small blocks, many of them") << 300000 << 512 << false;
    QTest::newRow("large blocks") << 200000 << 65536 << false;
    QTest::newRow("repeated blocks") << 64 * 1024 << 1024 << true;
    QTest::newRow("a big file: long checksums") << 12 * 1024 * 1024 << 0 << false;
}

void TestZsyncControl::readsZsyncmake()
{
    QFETCH(int, size);
    QFETCH(int, blockSize);
    QFETCH(bool, repeating);

    QByteArray data(size, '\0');
    QRandomGenerator random(static_cast<quint32>(size));
    // The repeating pattern starts afresh every 1024 bytes, the block size of its row, so all 64
    // blocks there are equal. The cast keeps the low byte: i = 37 gives 259, stored as 3.
    for (int i = 0; i < size; ++i)
        data[i] = static_cast<char>(repeating ? (i % 1024) * 7 : random.bounded(256));
    const QString file = m_dir.filePath(QStringLiteral("data-%1").arg(size));
    QVERIFY(writeFile(file, data));
    QStringList extra;
    if (blockSize)
        extra << "-b" << QString::number(blockSize);
    QVERIFY(makeControlFile(file, "http://example.org/data.bin", file + ".zsync", extra));

    ZsyncControl control;
    QString error;
    QVERIFY2(ZsyncControl::parse(readFile(file + ".zsync"), &control, &error), qPrintable(error));
    QCOMPARE(control.length, qint64(size));
    if (blockSize)
        QCOMPARE(control.blockSize, qint64(blockSize));
    QCOMPARE(control.urls, QStringList{"http://example.org/data.bin"});
    QCOMPARE(control.fileName, QFileInfo(file).fileName());
    QVERIFY(!control.version.isEmpty());
    QCOMPARE(control.sha1, QCryptographicHash::hash(data, QCryptographicHash::Sha1));
    // Division rounded up: 300,000 bytes in blocks of 512 give 300,511 / 512 = 586 blocks, the
    // last holding 480 bytes.
    QCOMPARE(qint64(control.blockCount()), (size + control.blockSize - 1) / control.blockSize);
    QCOMPARE(control.checksums.size(), control.blockCount() * control.checksumBytes);

    // Every block, the last one zero-padded, has the checksums zsyncmake wrote for it.
    for (int block = 0; block < control.blockCount(); ++block) {
        // mid() stops at the end of the data, so the last block may come out short; the append
        // then fills it up, and adds nothing to a full block.
        QByteArray bytes =
            data.mid(static_cast<int>(block * control.blockSize), static_cast<int>(control.blockSize));
        bytes.append(QByteArray(static_cast<int>(control.blockSize) - bytes.size(), '\0'));
        const quint32 rsum =
            ZsyncControl::rsum(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size());
        // The table keeps just the bits of the rolling sum that rsumMask() covers, so the full
        // 32-bit sum is masked before the two are compared. The MD4 sum is cut to checksumBytes
        // for the same reason.
        QCOMPARE(rsum & control.rsumMask(), control.rsums.at(block));
        QCOMPARE(control.checksum(block),
                 QCryptographicHash::hash(bytes, QCryptographicHash::Md4).left(control.checksumBytes));
    }
}

void TestZsyncControl::refusesDamaged_data()
{
    QTest::addColumn<QByteArray>("data");

    // Past both newlines, so that the header keeps its closing blank line and the table starts at
    // its first binary byte.
    const int split = m_valid.indexOf("\n\n") + 2;
    const QByteArray header = m_valid.left(split);
    const QByteArray table = m_valid.mid(split);
    // Swaps one header line and leaves the rest and the table alone, so a row fails for that one
    // value. The newline in the search ties the key to a line start, so the key must exist and
    // can't be in the first line.
    const auto withHeader = [&](const QByteArray &key, const QByteArray &value) {
        QByteArray changed = header;
        const int at = changed.indexOf("\n" + key + ": ");
        const int end = changed.indexOf('\n', at + 1);
        return changed.replace(at + 1, end - at - 1, key + ": " + value) + table;
    };

    // A null array marks the good file; the next row's array is empty but not null, and
    // refusesDamaged tells them apart with isNull().
    QTest::newRow("intact, as a check of the fixture") << QByteArray();
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("an HTML page") << QByteArray("<html><body>Not found</body></html>\n\n");
    QTest::newRow("no end of header") << header.left(split - 1);
    QTest::newRow("header without end, 100 kB") << QByteArray("zsync: 0.6.2\n") + QByteArray(100000, 'x');
    QTest::newRow("no zsync line") << QByteArray(header).remove(0, header.indexOf('\n') + 1) + table;
    QTest::newRow("block size 0") << withHeader("Blocksize", "0");
    QTest::newRow("block size not a power of two") << withHeader("Blocksize", "1000");
    QTest::newRow("block size 1 GiB") << withHeader("Blocksize", "1073741824");
    QTest::newRow("block size negative") << withHeader("Blocksize", "-1024");
    QTest::newRow("block size text") << withHeader("Blocksize", "many");
    // Still below the qint64 limit of about 9.22e18, so the number itself can be read and the size
    // has to be judged.
    QTest::newRow("length huge, allocating nothing") << withHeader("Length", "9000000000000000000");
    QTest::newRow("length past the table") << withHeader("Length", "10241");
    QTest::newRow("length short of the table") << withHeader("Length", "9216");
    QTest::newRow("length negative") << withHeader("Length", "-1");
    QTest::newRow("three sequence matches") << withHeader("Hash-Lengths", "3,4,16");
    QTest::newRow("rsum of 5 bytes") << withHeader("Hash-Lengths", "1,5,16");
    QTest::newRow("rsum of 0 bytes") << withHeader("Hash-Lengths", "1,0,16");
    QTest::newRow("checksum of 2 bytes") << withHeader("Hash-Lengths", "1,4,2");
    QTest::newRow("checksum of 17 bytes") << withHeader("Hash-Lengths", "1,4,17");
    QTest::newRow("two hash lengths") << withHeader("Hash-Lengths", "1,4");
    QTest::newRow("short SHA-1") << withHeader("SHA-1", "da39a3ee5e6b4b0d3255bfef95601890afd8070");
    QTest::newRow("SHA-1 not hex") << withHeader("SHA-1", "zz39a3ee5e6b4b0d3255bfef95601890afd80709");
    QTest::newRow("table one byte short") << m_valid.left(m_valid.size() - 1);
    QTest::newRow("table one byte long") << m_valid + 'x';
    QTest::newRow("compressed target") << header.left(split - 1) + "Z-Map2: 10\n\n" + table;
    QTest::newRow("a line without colon") << header.left(split - 1) + "garbage\n\n" + table;
}

void TestZsyncControl::refusesDamaged()
{
    QFETCH(QByteArray, data);

    ZsyncControl control;
    QString error;
    if (data.isNull()) {
        QVERIFY2(ZsyncControl::parse(m_valid, &control, &error), qPrintable(error));
        QCOMPARE(control.blockCount(), 10);
        return;
    }
    QVERIFY(!ZsyncControl::parse(data, &control, &error));
    QVERIFY(!error.isEmpty());
    // A refused file must leave no blocks behind in the result.
    QCOMPARE(control.blockCount(), 0);
}

QTEST_GUILESS_MAIN(TestZsyncControl)
#include "tst_zsynccontrol.moc"
