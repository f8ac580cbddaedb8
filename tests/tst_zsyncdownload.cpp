// SPDX-License-Identifier: GPL-3.0-or-later
// The delta download against fixtures/update-server.py: version 2 of a package is built from
// version 1 and the missing ranges; every failure leaves the seed as it was and nothing behind.
#include "testsupport.h"
#include "zsynccontrol.h"
#include "zsyncdownload.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

using namespace TestSupport;

// Drives ZsyncDownload against a local server and judges it by the files on disk and by its
// counters. initTestCase builds both package versions and their control files once and starts the
// server; the tests share these through the members. A test then puts a seed into a temporary
// directory of its own, starts a download and runs the event loop until finished arrives with a
// success flag and an error text. Prefixes in the requested path select how the server misbehaves.
// Where no file should be built, the directory must list the same before and after.
class TestZsyncDownload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void buildsNewVersion_data();
    void buildsNewVersion();
    void failureLeavesSeedAlone_data();
    void failureLeavesSeedAlone();
    void cancelDuringTransfer();
    void cancelDuringMatching();
    void blocksThatAllLookAlike_data();
    void blocksThatAllLookAlike();
    void lessSafeAddressRefused_data();
    void lessSafeAddressRefused();

private:
    QTemporaryDir m_dir;
    QString m_served;
    QByteArray m_v1;
    QByteArray m_v2;
    std::unique_ptr<UpdateServer> m_server;
};

void TestZsyncDownload::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_served = m_dir.filePath("served");
    QDir().mkpath(m_served);
    // Version 2 is version 1 with one more small file in its payload.
    const QString content = m_dir.filePath("content");
    QByteArray library(1500 * 1000, '\0');
    QRandomGenerator random(42);
    // Random bytes hardly compress, so the library stays about 1.5 MB inside both packages. That
    // shared bulk is what lets buildsNewVersion demand that less than a quarter is fetched.
    random.fillRange(reinterpret_cast<quint32 *>(library.data()), library.size() / 4);
    QVERIFY(writeFile(content + "/usr/lib/libdemo.so", library));
    QVERIFY(writeFile(content + "/AppRun", "#!/bin/sh\nexec usr/bin/demo \"$@\"\n"));
    QString error;
    QVERIFY2(makePackage(m_dir.filePath("Demo-1.AppImage"), "elf", {"--content", content}, &error),
             qPrintable(error));
    QVERIFY2(makePackage(m_served + "/Demo-2.AppImage", "elf",
                         {"--content", content, "--file", "usr/share/demo/NEWS", "Version 2: faster.\n"},
                         &error),
             qPrintable(error));
    m_v1 = readFile(m_dir.filePath("Demo-1.AppImage"));
    m_v2 = readFile(m_served + "/Demo-2.AppImage");
    QVERIFY(m_v1 != m_v2);
    // Relative, so that the same control file serves every path prefix of the server.
    QVERIFY(makeControlFile(m_served + "/Demo-2.AppImage", "Demo-2.AppImage",
                            m_served + "/Demo-2.AppImage.zsync"));
    QByteArray wrong = readFile(m_served + "/Demo-2.AppImage.zsync");
    // The 7 characters of "SHA-1: " are skipped to reach the first digit. Its replacement is again
    // a hex digit, so the header stays well formed and just the sum is wrong.
    const int at = wrong.indexOf("SHA-1: ") + 7;
    wrong[at] = wrong[at] == '0' ? '1' : '0';
    QDir().mkpath(m_served + "/wrong-sha1");
    QVERIFY(writeFile(m_served + "/wrong-sha1/Demo-2.AppImage.zsync", wrong));
    // The URL in the control file is relative, so the package has to lie beside this copy too.
    QVERIFY(QFile::copy(m_served + "/Demo-2.AppImage", m_served + "/wrong-sha1/Demo-2.AppImage"));
    m_server = std::make_unique<UpdateServer>(m_served);
    QVERIFY(m_server->isRunning());
}

void TestZsyncDownload::cleanupTestCase()
{
    m_server.reset();
}

void TestZsyncDownload::buildsNewVersion_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("delta"); // fewer bytes fetched than the file has
    QTest::newRow("ranges") << "" << true;
    QTest::newRow("a server that ignores Range") << "ignore-range/" << false;
    QTest::newRow("a server that answers one range at a time") << "single-range/" << true;
}

void TestZsyncDownload::buildsNewVersion()
{
    QFETCH(QString, prefix);
    QFETCH(bool, delta);

    QTemporaryDir dir;
    const QString seed = dir.filePath("Demo.AppImage");
    QVERIFY(writeFile(seed, m_v1));
    // The execute bit sets the seed apart from a newly written file; without it the comparison of
    // permissions below could pass though nothing was carried over.
    QVERIFY(QFile::setPermissions(seed, QFile::permissions(seed) | QFile::ExeOwner | QFile::ExeUser));
    const QString target = dir.filePath("Demo-new.AppImage");
    ZsyncDownload download;
    QSignalSpy finished(&download, &ZsyncDownload::finished);
    QSignalSpy progress(&download, &ZsyncDownload::progress);
    download.start(m_server->url(prefix + "Demo-2.AppImage.zsync"), seed, target);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(finished.at(0).at(1).toString()));

    QVERIFY(readFile(target) == m_v2);
    QVERIFY(readFile(seed) == m_v1);
    // Hidden files are listed too, so a leftover temporary file with a leading dot would show. The
    // names are in entryList's sorted order, where '-' comes before '.'.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"Demo-new.AppImage", "Demo.AppImage"}));
    QCOMPARE(QFile::permissions(target), QFile::permissions(seed));
    qInfo("%s: %lld of %lld bytes downloaded, %lld taken from the seed", QTest::currentDataTag(),
          download.bytesDownloaded(), download.fileSize(), download.bytesFromSeed());
    QCOMPARE(download.fileSize(), qint64(m_v2.size()));
    if (delta) {
        QVERIFY(download.bytesDownloaded() < download.fileSize() / 4);
        // A byte of the new file comes either from the seed or from the server, and none is
        // counted twice.
        QCOMPARE(download.bytesDownloaded() + download.bytesFromSeed(), download.fileSize());
    } else {
        QCOMPARE(download.bytesDownloaded(), download.fileSize());
    }
    QVERIFY(!progress.isEmpty());
    // Progress counts against the bytes to fetch, not the file size: if 60,000 bytes of a
    // 1,500,000 byte file are missing, the last signal carries 60000, 60000 and 100.
    const QList<QVariant> last = progress.last();
    QCOMPARE(last.at(0).toLongLong(), download.bytesDownloaded());
    QCOMPARE(last.at(1).toLongLong(), download.bytesDownloaded());
    QCOMPARE(last.at(2).toInt(), 100);
}

void TestZsyncDownload::failureLeavesSeedAlone_data()
{
    QTest::addColumn<QString>("control"); // path of the control file on the server
    QTest::addColumn<QString>("seed");    // "v1", or "missing"

    // The index of the first byte that differs; "abcd" and "abXd" would give 2. The corrupted byte
    // has to lie in a part that is fetched, since an offset in a part taken from the seed would
    // never cross the network and the download would succeed.
    const int firstChange = [this] {
        int i = 0;
        while (i < m_v1.size() && i < m_v2.size() && m_v1.at(i) == m_v2.at(i))
            ++i;
        return i;
    }();
    QTest::newRow("a byte corrupted in transfer")
        << QStringLiteral("corrupt/%1/Demo-2.AppImage.zsync").arg(firstChange) << "v1";
    QTest::newRow("a byte corrupted, the whole file sent")
        << QStringLiteral("ignore-range/corrupt/%1/Demo-2.AppImage.zsync").arg(m_v2.size() / 2) << "v1";
    QTest::newRow("the control file's SHA-1 is wrong") << "wrong-sha1/Demo-2.AppImage.zsync"
                                                       << "v1";
    QTest::newRow("the server stops midway") << "stop-after/100/Demo-2.AppImage.zsync"
                                             << "v1";
    QTest::newRow("the server stops midway the whole file")
        << "ignore-range/stop-after/100000/Demo-2.AppImage.zsync"
        << "v1";
    QTest::newRow("no control file") << "Demo-3.AppImage.zsync"
                                     << "v1";
    QTest::newRow("a package for a control file") << "Demo-2.AppImage"
                                                  << "v1";
    QTest::newRow("no seed") << "Demo-2.AppImage.zsync"
                             << "missing";
    // The reply doesn't end by itself, so the download has to break it off; waiting for its end
    // would run into the 60 second limit.
    QTest::newRow("zeros without end for the file") << "endless/Demo-2.AppImage.zsync"
                                                    << "v1";
    // Data keeps arriving here, so a check for a stalled transfer alone wouldn't end this; the
    // download is expected to give up rather than ask once for each missing byte.
    QTest::newRow("a server that sends a byte a request") << "first-bytes/1/Demo-2.AppImage.zsync"
                                                          << "v1";
}

void TestZsyncDownload::failureLeavesSeedAlone()
{
    QFETCH(QString, control);
    QFETCH(QString, seed);

    QTemporaryDir dir;
    const QString seedPath = dir.filePath("Demo.AppImage");
    if (seed == "v1")
        QVERIFY(writeFile(seedPath, m_v1));
    const QStringList before = treeSnapshot(dir.path());
    ZsyncDownload download;
    QSignalSpy finished(&download, &ZsyncDownload::finished);
    download.start(m_server->url(control), seedPath, dir.filePath("Demo-new.AppImage"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    qInfo() << "error:" << finished.at(0).at(1).toString();
    QVERIFY(!finished.at(0).at(1).toString().isEmpty());
    QCOMPARE(treeSnapshot(dir.path()), before);
    if (seed == "v1")
        QVERIFY(readFile(seedPath) == m_v1);
    QVERIFY(!download.isRunning());
}

void TestZsyncDownload::cancelDuringTransfer()
{
    QTemporaryDir dir;
    const QString seed = dir.filePath("Demo.AppImage");
    QVERIFY(writeFile(seed, m_v1));
    const QStringList before = treeSnapshot(dir.path());
    ZsyncDownload download;
    QSignalSpy finished(&download, &ZsyncDownload::finished);
    bool cancelled = false;
    bool sawTemporaryFile = false;
    connect(&download, &ZsyncDownload::progress, this, [&](qint64 downloaded) {
        // Progress can come again before the download ends; the flag keeps cancel() to one call.
        // That call is made from inside the download's own signal, so cancel() has to cope with
        // being entered there.
        if (downloaded > 0 && !cancelled) {
            // Seeing the temporary file now gives the comparison at the end its worth: it proves
            // the file was removed, not that it never existed.
            sawTemporaryFile = QFileInfo::exists(download.temporaryPath());
            cancelled = true;
            download.cancel();
        }
    });
    // Slowly, and the whole file, so that the cancel lands in the middle of the transfer.
    download.start(m_server->url("ignore-range/slow/20/Demo-2.AppImage.zsync"), seed,
                   dir.filePath("Demo-new.AppImage"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    QVERIFY(cancelled);
    QVERIFY(sawTemporaryFile);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QVERIFY(download.bytesDownloaded() < download.fileSize());
    QCOMPARE(treeSnapshot(dir.path()), before);
    QVERIFY(readFile(seed) == m_v1);
}

void TestZsyncDownload::cancelDuringMatching()
{
    // A seed of 8 GiB that shares nothing with the file: matching runs for a long while, and a cancel
    // (what SIGTERM does) must end it at once.
    QTemporaryDir dir;
    const QString seed = dir.filePath("Huge.AppImage");
    {
        QFile file(seed);
        // resize() sets the length without writing data, so on file systems with sparse files the
        // seed takes up almost no space. The shift needs qint64, as 8 << 30 doesn't fit an int.
        // The inner scope closes the file before the download opens it.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(qint64(8) << 30));
    }
    const QStringList before = treeSnapshot(dir.path());
    ZsyncDownload download;
    QSignalSpy finished(&download, &ZsyncDownload::finished);
    ZsyncControl control;
    QVERIFY(ZsyncControl::parse(readFile(m_served + "/Demo-2.AppImage.zsync"), &control));
    // With a parsed control file there is nothing to fetch first, so matching is already on when
    // start() returns; the URL is there to resolve the relative address in the control file.
    download.start(control, m_server->url("Demo-2.AppImage.zsync"), seed, dir.filePath("Huge-new.AppImage"));
    QVERIFY(download.isMatching());
    QTest::qWait(300); // well into the seed
    QVERIFY(download.isMatching());
    QElapsedTimer clock;
    clock.start();
    download.cancel();
    // The wait is longer than the second allowed below, so a slow cancel is reported with its
    // measured time instead of a timeout.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    const qint64 took = clock.elapsed();
    qInfo("ended %lld ms after the cancel", took);
    QVERIFY2(took < 1000, qPrintable(QStringLiteral("%1 ms").arg(took)));
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(treeSnapshot(dir.path()), before);
}

void TestZsyncDownload::blocksThatAllLookAlike_data()
{
    QTest::addColumn<int>("blockSize");
    QTest::addColumn<bool>("checksumsOfZeros"); // else checksums no seed window has
    // With blocks of 4096 bytes the 64 MiB seed holds 16,384 blocks against the file's 65,536, so
    // the first row expects 67,108,864 bytes and the second none.
    QTest::addColumn<qint64>("fromSeed");
    // Every seed position is a candidate for every block; each is looked at a bounded number of
    // times, and the blocks the seed holds come from it.
    QTest::newRow("65,536 blocks of zeros") << 4096 << true << qint64(64 << 20);
    // Every position passes the rolling sums and fails the strong checksum, which costs a whole
    // 1 MiB block each time: the strong checksums' budget ends the matching.
    QTest::newRow("sums of zeros, checksums of nothing") << (1 << 20) << false << qint64(0);
}

void TestZsyncDownload::blocksThatAllLookAlike()
{
    QFETCH(int, blockSize);
    QFETCH(bool, checksumsOfZeros);
    QFETCH(qint64, fromSeed);

    const qint64 length = qint64(256) << 20;
    const int blocks = int(length / blockSize);
    const QByteArray zeros(blockSize, '\0');
    const QByteArray checksum = checksumsOfZeros
                                    ? QCryptographicHash::hash(zeros, QCryptographicHash::Md4).left(5)
                                    : QByteArray("\x01\x02\x03\x04\x05", 5);
    QByteArray control = "zsync: 0.6.2\nFilename: alike.bin\nBlocksize: " + QByteArray::number(blockSize) +
                         "\nLength: " + QByteArray::number(length) +
                         "\nHash-Lengths: 2,2,5\nURL: alike.bin\nSHA-1: " + QByteArray(40, '0') + "\n\n";
    // An entry is 7 bytes, 2 of rolling sum and 5 of checksum, so 65,536 blocks make a table of
    // 458,752 bytes. The rolling sum of a zero block is zero, so the seed passes that test at
    // every position.
    for (int i = 0; i < blocks; ++i)
        control += QByteArray(2, '\0') + checksum;
    // A directory for each row keeps the control files apart; the spaces go because the name
    // becomes part of a URL.
    const QString name = QStringLiteral("alike-%1").arg(QTest::currentDataTag()).replace(' ', '-');
    QDir().mkpath(m_served + "/" + name);
    QVERIFY(writeFile(m_served + "/" + name + "/alike.bin.zsync", control));

    QTemporaryDir dir;
    const QString seed = dir.filePath("Alike.AppImage");
    QVERIFY(writeFile(seed, QByteArray(64 << 20, '\0')));
    const QStringList before = treeSnapshot(dir.path());
    ZsyncDownload download;
    QSignalSpy finished(&download, &ZsyncDownload::finished);
    QElapsedTimer clock;
    clock.start();
    download.start(m_server->url(name + "/alike.bin.zsync"), seed, dir.filePath("Alike-new.AppImage"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 120000);
    qInfo("ended after %lld ms, %lld bytes from the seed", clock.elapsed(), download.bytesFromSeed());
    // The server has no such file.
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(download.bytesFromSeed(), qMin(fromSeed, length));
    QCOMPARE(treeSnapshot(dir.path()), before);
}

void TestZsyncDownload::lessSafeAddressRefused_data()
{
    QTest::addColumn<bool>("allowed");
    QTest::newRow("refused") << false;
    QTest::newRow("allowed") << true;
}

void TestZsyncDownload::lessSafeAddressRefused()
{
    QFETCH(bool, allowed);

    // The control file came over https and sends the download to plain http, where anyone on the way
    // could answer; the built file would still match the control file's SHA-1, so only the address tells.
    ZsyncControl control;
    QVERIFY(ZsyncControl::parse(readFile(m_served + "/Demo-2.AppImage.zsync"), &control));
    // An absolute address replaces the relative one, so the https address given to start() can't
    // supply the scheme.
    control.urls = QStringList{m_server->url("Demo-2.AppImage").toString()};
    QTemporaryDir dir;
    const QString seed = dir.filePath("Demo.AppImage");
    QVERIFY(writeFile(seed, m_v1));
    const QStringList before = treeSnapshot(dir.path());
    ZsyncDownload download;
    download.setAllowLessSafe(allowed);
    QSignalSpy finished(&download, &ZsyncDownload::finished);
    // The control file is already parsed, so the https address merely states where it came from;
    // the allowed row succeeds without a server there.
    download.start(control, QUrl("https://updates.orvexa.test/Demo-2.AppImage.zsync"), seed,
                   dir.filePath("Demo-new.AppImage"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    QCOMPARE(finished.at(0).at(0).toBool(), allowed);
    if (allowed) {
        QVERIFY(readFile(dir.filePath("Demo-new.AppImage")) == m_v2);
    } else {
        QVERIFY2(finished.at(0).at(1).toString().contains("http"),
                 qPrintable(finished.at(0).at(1).toString()));
        QCOMPARE(treeSnapshot(dir.path()), before);
    }
}

// The application object brings the event loop that network replies and timers need, and no
// display is required.
QTEST_GUILESS_MAIN(TestZsyncDownload)
#include "tst_zsyncdownload.moc"
