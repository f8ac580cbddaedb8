// SPDX-License-Identifier: GPL-3.0-or-later
// Moving the settings file of versions without an organisation: once, only a plain file of the
// user's, never through a link, never over the file in use.
#include "settingsfile.h"
#include "testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace TestSupport;

// Each moveOld row builds a fresh temporary tree, makes the one call to SettingsFile::moveOld()
// and then compares both settings paths, the file a link could reach and the folder listing with
// what the row expects. The old path takes a different kind of object per row, while the new one
// is either missing or already filled. The full-disk case stands apart because it has to mount a
// small tmpfs as the destination folder.
class TestSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    void moveOld_data();
    void moveOld();
    void fullDiskLeavesTheOldFile();
};

void TestSettingsFile::moveOld_data()
{
    QTest::addColumn<QString>("old"); // "file", "link", "fifo", "folder", "large" or "" for none
    QTest::addColumn<bool>("ours");   // a settings file of ours is there already
    QTest::addColumn<bool>("moved");  // ours has the old content afterwards, the old file gone
    QTest::addColumn<bool>("failed"); // moveOld() says why the old one stays

    QTest::newRow("old only") << "file" << false << true << false;
    QTest::newRow("both: ours is kept, the old left alone") << "file" << true << false << false;
    // Nothing to move counts as success: moveOld() returns true and leaves the error empty, so
    // moved and failed are both false here.
    QTest::newRow("none") << "" << false << false << false;
    QTest::newRow("old a link: not followed, nothing written") << "link" << false << false << true;
    // Opening a pipe for reading normally blocks until something opens it for writing, and nothing
    // here ever does.
    QTest::newRow("old a pipe: no wait, nothing written") << "fifo" << false << false << true;
    QTest::newRow("old a folder") << "folder" << false << false << true;
    QTest::newRow("old too large to be settings") << "large" << false << false << true;
}

void TestSettingsFile::moveOld()
{
    QFETCH(QString, old);
    QFETCH(bool, ours);
    QFETCH(bool, moved);
    QFETCH(bool, failed);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString oldPath = root.filePath(QStringLiteral("Unknown Organization/orvexa.conf"));
    const QString newPath = root.filePath(QStringLiteral("orvexa/orvexa.conf"));
    const QString elsewhere = root.filePath(QStringLiteral("elsewhere.conf"));
    const QByteArray settings = "[look]\ntheme=dark\n";
    QVERIFY(QDir().mkpath(QFileInfo(oldPath).path()));
    QVERIFY(writeFile(elsewhere, "[secret]\nkeep=1\n"));
    if (old == QLatin1String("file")) {
        QVERIFY(writeFile(oldPath, settings));
        // Owner-only rights on the old file give the permission check after the move something to
        // compare: the new file must not become readable by group or others.
        QVERIFY(QFile::setPermissions(oldPath, QFile::ReadOwner | QFile::WriteOwner));
    } else if (old == QLatin1String("link")) {
        QVERIFY(QFile::link(elsewhere, oldPath));
    } else if (old == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(oldPath).constData(), 0600), 0);
    } else if (old == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(oldPath));
    } else if (old == QLatin1String("large")) {
        // 2 << 20 is 2097152 bytes, so this file is 2 MiB of filler.
        QVERIFY(writeFile(oldPath, QByteArray(2 << 20, 'x')));
    }
    const QByteArray inUse = "[look]\ntheme=light\n";
    if (ours)
        QVERIFY(writeFile(newPath, inUse));

    QString error;
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(!SettingsFile::moveOld(oldPath, newPath, &error), failed);
    QVERIFY(timer.elapsed() < 10000);
    QCOMPARE(error.isEmpty(), !failed);
    if (moved) {
        QCOMPARE(readFile(newPath), settings);
        QCOMPARE(QFileInfo(newPath).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                 QFile::Permissions());
        QVERIFY(!QFileInfo::exists(oldPath));
        // Its folder, ours alone, goes with it.
        QVERIFY(!QFileInfo::exists(QFileInfo(oldPath).path()));
    } else {
        // A missing new file is read as empty content, so without a file of ours both sides are
        // empty.
        QCOMPARE(QFileInfo::exists(newPath) ? readFile(newPath) : QByteArray(), ours ? inUse : QByteArray());
        // exists() follows links and is false for one whose target is gone; isSymLink() still
        // counts such a link as present.
        QCOMPARE(QFileInfo::exists(oldPath) || QFileInfo(oldPath).isSymLink(), !old.isEmpty());
    }
    QCOMPARE(readFile(elsewhere), QByteArray("[secret]\nkeep=1\n"));
    // Nothing written aside stays behind.
    const QStringList left =
        QDir(QFileInfo(newPath).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // Hidden names are listed too, so a leftover temporary file starting with a dot would show. A
    // folder that was never created gives an empty list, which fits the rows that write nothing.
    QCOMPARE(left, QFileInfo::exists(newPath) ? QStringList{QStringLiteral("orvexa.conf")} : QStringList());
}

// A disk too full for the copy keeps the old file, and no half copy under our name.
void TestSettingsFile::fullDiskLeavesTheOldFile()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString oldPath = root.filePath(QStringLiteral("Unknown Organization/orvexa.conf"));
    const QString folder = root.filePath(QStringLiteral("orvexa"));
    // 18 bytes of settings, 20000 of filler and a newline make 20019 bytes, more than the 16384
    // the tmpfs below can hold.
    const QByteArray settings = "[look]\ntheme=dark\n" + QByteArray(20000, 'x') + '\n';
    QVERIFY(writeFile(oldPath, settings));
    QVERIFY(QDir().mkpath(folder));
    // Declared after root and so destroyed before it: the mount object is gone by the time the
    // temporary folder is removed.
    Mount small({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                 QStringLiteral("size=16k"), QStringLiteral("tmpfs"), folder},
                folder);
    // Mounting usually needs privileges, so an ordinary user's run skips here instead of failing.
    if (!small.isMounted())
        QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs: ") + small.error()));
    QString error;
    QVERIFY(!SettingsFile::moveOld(oldPath, folder + QStringLiteral("/orvexa.conf"), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(readFile(oldPath), settings);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
