// SPDX-License-Identifier: GPL-3.0-or-later
// Changing an installed program's name, icon and category: what its entry and record say afterwards
// and which icon copies are left, the changes refused with nothing touched, failed writes taken
// back, and an edit killed at any moment found whole or not at all by the next start.
#include "datahome.h"
#include "datahomelock.h"
#include "desktopentry.h"
#include "installedprograms.h"
#include "programedit.h"
#include "testsupport.h"
#include "transaction.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace TestSupport;

// Drives ProgramEdit::apply() on a program installed in a sandbox and compares the entry, the
// record and the icon folder before and after. init() installs the rich.AppImage fixture anew for
// each data row, so rows do not build on each other, and keeps the paths the tests read. Three
// outcomes are covered: an edit that applies, one that is refused or fails and has to leave the
// tree as it was, and one killed on its way and settled by Transaction::recover(). The helpers
// read everything back from disk, so what is checked is what a later start would find.
class TestProgramEdit : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void changes_data();
    void changes();
    void refused_data();
    void refused();
    void failedWriteTakesEverythingBack_data();
    void failedWriteTakesEverythingBack();
    void killedAtAnyMomentLeavesOldOrNew();

private:
    // Made in init() and deleted in cleanup(); the three paths below point into its data home and
    // mean nothing once it is gone.
    Sandbox *m_box = nullptr;
    QString m_entry;  // the installed Echo's entry, 回声.desktop
    QString m_record; // its record
    QString m_icons;  // the icon copies' folder
};

namespace {

const QString kMainGroup = QStringLiteral("Desktop Entry");

// Finds the program by its entry's file name, which an edit keeps, and not by its display name,
// which these tests change. Without a match a default-constructed program comes back; refused()
// guards against that by checking that the entry is not empty.
InstalledProgram echo(const DataHome &layout)
{
    const QList<InstalledProgram> programs = InstalledPrograms::list(layout, QStringLiteral("zh_CN"));
    for (const InstalledProgram &program : programs) {
        if (QFileInfo(program.entry).fileName() == QStringLiteral("回声.desktop"))
            return program;
    }
    return InstalledProgram();
}

// Unless readRecord() sets both flags, a default-constructed InstallRecord comes back, so the
// callers compare fields without looking at the flags themselves.
InstallRecord recordOf(const DataHome &layout, const InstalledProgram &program)
{
    bool exists = false;
    bool ok = false;
    const InstallRecord record = InstalledPrograms::readRecord(layout, program.package, &exists, &ok);
    return exists && ok ? record : InstallRecord();
}

QStringList textLines(const QByteArray &text)
{
    return QString::fromUtf8(text).split(QLatin1Char('\n'));
}

// `before` with the main group's keys changed as `changes` say: "Key=value" sets a line in its place,
// "-Key" drops it. The other groups are left alone: an action's name has translations of its own.
QStringList expectedLines(const QByteArray &before, const QStringList &changes)
{
    // With the changes "Name=Echo Pro" and "-Name[de]", the line "Name[de]=Echo-Gerät" is dropped
    // and the Name line is replaced where it stands. A change whose key is not in the file yet
    // adds no line, so a row cannot expect a new key this way.
    QStringList out;
    bool inMain = false;
    for (const QString &line : textLines(before)) {
        if (line.startsWith(QLatin1Char('[')))
            inMain = line == QLatin1String("[Desktop Entry]");
        const QString key = line.section(QLatin1Char('='), 0, 0);
        // Headers, blank lines and other groups are copied as they are, which makes the later
        // comparison cover the order and the spacing of the whole file.
        if (!inMain || !line.contains(QLatin1Char('='))) {
            out << line;
            continue;
        }
        if (changes.contains(QLatin1Char('-') + key))
            continue;
        // The equals sign is part of the match: without it a change that sets Name[de] would also
        // be found for the key Name.
        const auto set = std::find_if(changes.cbegin(), changes.cend(), [&key](const QString &change) {
            return change.startsWith(key + QLatin1Char('='));
        });
        out << (set == changes.cend() ? line : *set);
    }
    return out;
}

// Files of the icons folder, by name.
QStringList iconFiles(const QString &folder)
{
    // Hidden files are listed too, so a half-written copy shows up as one too many; sorting by
    // name makes the lists comparable.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Whatever an operation writes aside or down while it works: the journal, backups, files half-written.
QStringList leftBehind(const DataHome &layout)
{
    QStringList found;
    // These folders are looked at without their subfolders. The names begin with a dot, so
    // QDir::Hidden is needed to see them at all.
    for (const QString &folder : {layout.packages(), layout.records(), layout.entries(), layout.icons()}) {
        for (const QString &name :
             QDir(folder).entryList({QStringLiteral(".orvexa-*")}, QDir::AllEntries | QDir::Hidden))
            found << folder + QLatin1Char('/') + name;
    }
    return found;
}

// Makes the tree below `root` (links not followed) belong to `uid`.
bool chownTree(const QString &root, uid_t uid)
{
    bool ok = ::lchown(QFile::encodeName(root).constData(), uid, uid) == 0;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    // The call stands before `&& ok`, so a failure is remembered without keeping the rest of the
    // tree from being changed.
    while (it.hasNext())
        ok = ::lchown(QFile::encodeName(it.next()).constData(), uid, uid) == 0 && ok;
    return ok;
}

} // namespace

void TestProgramEdit::init()
{
    m_box = new Sandbox;
    const OrvexaRun installed =
        runOrvexa({QStringLiteral("install"), fixture(QStringLiteral("rich.AppImage"))});
    QVERIFY2(installed.status == 0, qPrintable(installed.err));
    const DataHome layout(m_box->dataHome());
    m_entry = layout.entryFile(QStringLiteral("回声"));
    m_record = layout.recordFile(QStringLiteral("rich.AppImage"));
    m_icons = layout.icons();
    // What the tests start from: the package's name with its translations, its icon as a copy the
    // install made and the record owns, and the package's categories after their key.
    const DesktopEntry::File entry = DesktopEntry::File::read(m_entry);
    QCOMPARE(entry.value(kMainGroup, QStringLiteral("Name[de]")), QStringLiteral("Echo-Gerät"));
    QCOMPARE(entry.value(kMainGroup, QStringLiteral("Icon")), m_icons + QStringLiteral("/回声.svg"));
    QCOMPARE(entry.value(kMainGroup, QStringLiteral("Categories")),
             QStringLiteral("Audio;AudioVideo;Player;"));
    QCOMPARE(recordOf(layout, echo(layout)).icon, m_icons + QStringLiteral("/回声.svg"));
}

void TestProgramEdit::cleanup()
{
    delete m_box;
    m_box = nullptr;
}

void TestProgramEdit::changes_data()
{
    QTest::addColumn<QString>("name");      // null: unchanged
    QTest::addColumn<QString>("icon");      // null: unchanged; "png" or "svg": a picked file of that kind
    QTest::addColumn<QString>("category");  // null: unchanged
    QTest::addColumn<QStringList>("lines"); // the main group's changes, %icons% for the icons folder
    QTest::addColumn<QString>("recordName");
    QTest::addColumn<QString>("recordIcon"); // the icon copy the record owns afterwards, in %icons%
    QTest::addColumn<QStringList>("iconCopies");

    const QString null;
    const QString svgCopy = QStringLiteral("%icons%/回声.svg");
    QTest::newRow("name only: its translations go, the actions' stay")
        << QStringLiteral("Echo Pro") << null << null
        << QStringList{"Name=Echo Pro", "-Name[zh_CN]", "-Name[de]"} << "Echo Pro" << svgCopy
        << QStringList{"回声.svg"};
    QTest::newRow("name is one line however typed")
        << QStringLiteral("  Echo\nPro ") << null << null
        << QStringList{"Name=Echo Pro", "-Name[zh_CN]", "-Name[de]"} << "Echo Pro" << svgCopy
        << QStringList{"回声.svg"};
    // A theme name leaves no file to own, so the record's icon is empty and the folder ends up
    // empty as well.
    QTest::newRow("theme icon: the copy the record owned goes")
        << null << QStringLiteral("accessories-calculator") << null
        << QStringList{"Icon=accessories-calculator"} << "回声"
        << "" << QStringList();
    QTest::newRow("PNG file: copied under the entry's name, the old copy goes")
        << null << QStringLiteral("png") << null << QStringList{"Icon=%icons%/回声.png"} << "回声"
        << "%icons%/回声.png" << QStringList{"回声.png"};
    // The old 回声.svg is still there while the new file is copied, so the plain name is taken and
    // the copy gets -2; the old one goes afterwards.
    QTest::newRow("SVG file beside the old SVG copy: a name of its own")
        << null << QStringLiteral("svg") << null << QStringList{"Icon=%icons%/回声-2.svg"} << "回声"
        << "%icons%/回声-2.svg" << QStringList{"回声-2.svg"};
    QTest::newRow("another category: the package's own give way")
        << null << null << QStringLiteral("Office") << QStringList{"Categories=Office;"} << "回声" << svgCopy
        << QStringList{"回声.svg"};
    // Audio is already among the package's categories Audio;AudioVideo;Player; so the line has to
    // stay whole and not shrink to Audio alone.
    QTest::newRow("the same category: the package's own stay")
        << null << null << QStringLiteral("Audio") << QStringList() << "回声" << svgCopy
        << QStringList{"回声.svg"};
    QTest::newRow("Chat: Network beside it")
        << null << null << QStringLiteral("Chat") << QStringList{"Categories=Chat;Network;"} << "回声"
        << svgCopy << QStringList{"回声.svg"};
    QTest::newRow("其他应用: no key") << null << null << QStringLiteral("") << QStringList{"Categories="}
                                      << "回声" << svgCopy << QStringList{"回声.svg"};
    QTest::newRow("all three") << QStringLiteral("Echo Pro") << QStringLiteral("png")
                               << QStringLiteral("Game")
                               << QStringList{"Name=Echo Pro", "-Name[zh_CN]", "-Name[de]",
                                              "Icon=%icons%/回声.png", "Categories=Game;"}
                               << "Echo Pro"
                               << "%icons%/回声.png" << QStringList{"回声.png"};
}

void TestProgramEdit::changes()
{
    QFETCH(QString, name);
    QFETCH(QString, icon);
    QFETCH(QString, category);
    QFETCH(QStringList, lines);
    QFETCH(QString, recordName);
    QFETCH(QString, recordIcon);
    QFETCH(QStringList, iconCopies);
    const DataHome layout(m_box->dataHome());
    const auto inIcons = [this](QString text) { return text.replace(QStringLiteral("%icons%"), m_icons); };
    lines.replaceInStrings(QStringLiteral("%icons%"), m_icons);

    QString picked;
    // The words png and svg stand for a file made here; another icon value, a theme name or null,
    // goes to apply() unchanged.
    if (icon == QLatin1String("png")) {
        picked = m_box->root() + QStringLiteral("/picked/新图标.png");
        QVERIFY(writePng(picked, Qt::darkGreen, QSize(48, 48)));
    } else if (icon == QLatin1String("svg")) {
        picked = m_box->root() + QStringLiteral("/picked/new.svg");
        QVERIFY(writeFile(picked, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
                                  "<rect width=\"16\" height=\"16\" fill=\"#3232c8\"/></svg>\n"));
    }
    const QByteArray before = readFile(m_entry);
    const QStringList entriesBefore = QDir(layout.entries()).entryList(QDir::Files);

    LogCapture log;
    QString error;
    const bool applied = ProgramEdit::apply(
        layout, echo(layout), {name, picked.isEmpty() ? icon : picked, category, QString(), {}}, &error);
    QVERIFY2(applied, qPrintable(error));
    QVERIFY(error.isEmpty());

    // The same file, so that pins stay; only the asked lines differ.
    QCOMPARE(QDir(layout.entries()).entryList(QDir::Files), entriesBefore);
    QCOMPARE(textLines(readFile(m_entry)), expectedLines(before, lines));
    QByteArray output;
    // Exit status 0 is not enough: the validator can print warnings or hints and still succeed, so
    // its output has to be empty as well.
    QVERIFY2(run(QStringLiteral("desktop-file-validate"), {m_entry}, &output) == 0 && output.isEmpty(),
             output.constData());

    const InstallRecord record = recordOf(layout, echo(layout));
    QCOMPARE(record.name, recordName);
    QCOMPARE(record.icon, inIcons(recordIcon));
    QCOMPARE(iconFiles(m_icons), iconCopies);
    // The copy has to hold the picked file's bytes unchanged, without being scaled or converted.
    if (!picked.isEmpty())
        QCOMPARE(readFile(record.icon), readFile(picked));
    QCOMPARE(leftBehind(layout), QStringList());
    QVERIFY(!log.contains(QStringLiteral("EDIT-ERROR")));
}

void TestProgramEdit::refused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("fault"); // "unreadable entry", "text file" (icon is one), "": none
    QTest::addColumn<QString>("why");

    const QString null;
    QTest::newRow("empty name") << QStringLiteral(" \t ") << null << null << ""
                                << "软件名称不能为空";
    QTest::newRow("name of another program") << QStringLiteral("Basic") << null << null << ""
                                             << "已经有名为“Basic”的程序";
    QTest::newRow("name that is no file name") << QStringLiteral("..") << null << null << ""
                                               << "不能用作快捷方式的文件名";
    QTest::newRow("unknown category") << null << null << QStringLiteral("WebBrowser") << ""
                                      << "没有名为“WebBrowser”的软件类别";
    QTest::newRow("icon file that is text") << null << QStringLiteral("%text%") << null << "text file"
                                            << "不是 PNG 或 SVG 图片";
    QTest::newRow("icon file that is gone") << null << QStringLiteral("/nowhere/icon.png") << null << ""
                                            << "无法读取图标文件";
    QTest::newRow("unreadable entry, with a valid change")
        << QStringLiteral("Echo Pro") << null << QStringLiteral("Office") << "unreadable entry"
        << "无法读取快捷方式";
}

void TestProgramEdit::refused()
{
    QFETCH(QString, name);
    QFETCH(QString, icon);
    QFETCH(QString, category);
    QFETCH(QString, fault);
    QFETCH(QString, why);
    const DataHome layout(m_box->dataHome());
    // Installed for each row so that the name Basic is taken; in the other rows it is a second
    // program that has to stay untouched too.
    const OrvexaRun other = runOrvexa({QStringLiteral("install"), fixture(QStringLiteral("basic.AppImage")),
                                       QStringLiteral("--name"), QStringLiteral("Basic")});
    QCOMPARE(other.status, 0);
    if (fault == QLatin1String("text file")) {
        icon = m_box->root() + QStringLiteral("/picked/icon.png");
        QVERIFY(writeFile(icon, "just text, named like a picture\n"));
    }
    const InstalledProgram program = echo(layout);
    QVERIFY(!program.entry.isEmpty());
    const QByteArray entryBefore = readFile(m_entry);
    const QByteArray recordBefore = readFile(m_record);
    const QStringList before = treeSnapshot(m_box->dataHome());

    LogCapture log;
    QString error;
    // Starts as true, so that nothing but a refusal by apply() can pass the check further down.
    bool applied = true;
    if (fault == QLatin1String("unreadable entry")) {
        // Root reads anything: the edit then runs as another user, to whom the rest of the data home belongs.
        const bool asRoot = ::geteuid() == 0;
        const uid_t nobody = 65534;
        // The sandbox goes to the unprivileged user so that the edit can still work in the rest of
        // it; the entry goes back to root, as a file's owner could simply give itself the
        // permissions again.
        if (asRoot)
            QVERIFY(chownTree(m_box->root(), nobody) &&
                    ::chown(QFile::encodeName(m_entry).constData(), 0, 0) == 0);
        QVERIFY(QFile::setPermissions(m_entry, QFileDevice::Permissions()));
        {
            // Set up before the switch, so that root comes back even if a check inside the block
            // returns early. seteuid() leaves the saved user ID alone, which is what allows the
            // way back.
            const auto restore = qScopeGuard([asRoot] {
                if (asRoot)
                    QVERIFY(::seteuid(0) == 0);
            });
            QVERIFY(!asRoot || ::seteuid(nobody) == 0);
            applied = ProgramEdit::apply(layout, program, {name, icon, category, QString(), {}}, &error);
        }
        // Has to come after the guard has run, because under root the entry belongs to root.
        // Without it the comparisons below could not read the file as an ordinary user.
        QVERIFY(QFile::setPermissions(m_entry, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                   QFile::ReadOther));
    } else {
        applied = ProgramEdit::apply(layout, program, {name, icon, category, QString(), {}}, &error);
    }

    QVERIFY(!applied);
    QVERIFY2(error.contains(why), qPrintable(error));
    QVERIFY(log.contains(QStringLiteral("EDIT-ERROR")));
    QCOMPARE(readFile(m_entry), entryBefore);
    QCOMPARE(readFile(m_record), recordBefore);
    // Covers what the two files do not show: no new icon copy, no renamed entry, no leftovers, and
    // Basic as it was.
    QCOMPARE(treeSnapshot(m_box->dataHome()), before);
}

void TestProgramEdit::failedWriteTakesEverythingBack_data()
{
    QTest::addColumn<QString>("folder"); // made read-only
    // The icon copy is made first, the record next and the entry last, so the two rows stop the
    // edit after one step and after two.
    QTest::newRow("record cannot be written: the icon copy goes again") << "records";
    QTest::newRow("entry cannot be written: the record is put back") << "applications";
}

void TestProgramEdit::failedWriteTakesEverythingBack()
{
    QFETCH(QString, folder);
    const DataHome layout(m_box->dataHome());
    const QString picked = m_box->root() + QStringLiteral("/picked/new.png");
    QVERIFY(writePng(picked, Qt::darkGreen));
    const QString readOnly = folder == QLatin1String("records") ? layout.records() : layout.entries();
    const QStringList before = treeSnapshot(m_box->dataHome());
    const QByteArray recordBefore = readFile(m_record);

    // Lives until the function returns, so the checks below look at the tree while the folder
    // still cannot be written: taking back has to work under the same fault.
    const FaultyFolder faulty(readOnly, QStringLiteral("read-only"));
    if (!faulty.canMount())
        QSKIP(qPrintable(QStringLiteral("cannot bind-mount: ") + faulty.error()));
    QVERIFY2(faulty.isReady(), qPrintable(faulty.error()));
    LogCapture log;
    QString error;
    QVERIFY(!ProgramEdit::apply(layout, echo(layout),
                                {QStringLiteral("Echo Pro"), picked, QStringLiteral("Office"), QString(), {}},
                                &error));
    // Naming the folder shows that the edit failed at the intended step and not at an earlier one.
    QVERIFY2(error.contains(readOnly), qPrintable(error));
    QVERIFY(log.contains(QStringLiteral("EDIT-ERROR")));
    QCOMPARE(readFile(m_record), recordBefore);
    QCOMPARE(treeSnapshot(m_box->dataHome()), before);
}

void TestProgramEdit::killedAtAnyMomentLeavesOldOrNew()
{
    const DataHome layout(m_box->dataHome());
    QStringList pictures;
    for (const QColor &color : {QColor(Qt::darkGreen), QColor(Qt::darkBlue)}) {
        pictures << m_box->root() + QStringLiteral("/picked/%1.png").arg(color.name().mid(1));
        QVERIFY(writePng(pictures.last(), color));
    }
    LogCapture quiet;
    // How long an edit takes here, so that the kills fall all over it.
    QElapsedTimer clock;
    clock.start();
    QString error;
    QVERIFY2(ProgramEdit::apply(layout, echo(layout),
                                {QStringLiteral("Echo 0"), pictures.at(0), QString(), QString(), {}}, &error),
             qPrintable(error));
    // In microseconds, and at least 1000, so that a very quick edit still leaves room for
    // different delays. The kill waits from 0 up to one and a half times this: with 20000 the
    // delay is 0 to 29999, so about two thirds of the kills fall within the measured time.
    const qint64 took = qMax<qint64>(clock.nsecsElapsed() / 1000, 1000);

    // The fixed seed repeats the drawn sequence, not the moments hit: the bound follows the
    // measured time, and the child's own speed varies.
    QRandomGenerator random(2024);
    int finished = 0;
    int takenBack = 0;
    for (int run = 1; run <= 40; ++run) {
        // Read from disk, not worked out from the counter: in run 8 this is Echo 7 if the run
        // before got through, and an older name if it was taken back.
        const QString before = recordOf(layout, echo(layout)).name;
        const QString after = QStringLiteral("Echo %1").arg(run);
        const InstalledProgram program = echo(layout);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // The child reports by exit status and leaves through _exit(), so it runs none of the
            // exit handlers it inherited from the test process with the fork.
            QString ignored;
            ::_exit(ProgramEdit::apply(layout, program,
                                       {after, pictures.at(run % 2), QString(), QString(), {}}, &ignored)
                        ? 0
                        : 1);
        }
        ::usleep(useconds_t(random.bounded(quint32(took * 3 / 2))));
        ::kill(child, SIGKILL);
        // Waiting makes sure that the child is gone before recovery starts. Its status is not
        // judged, since a killed child and a finished one are both fine.
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);

        // What the next start does first.
        {
            // That lock() succeeds shows that a killed edit leaves no lock in the way; recovery
            // then runs while the lock is held.
            DataHomeLock lock(layout);
            QVERIFY(lock.lock());
            Transaction::recover(layout);
        }
        const QString name = DesktopEntry::readValue(m_entry, QStringLiteral("Name"));
        QVERIFY2(name == before || name == after, qPrintable(name));
        const InstallRecord record = recordOf(layout, echo(layout));
        QCOMPARE(record.name, name);
        const QString icon = DesktopEntry::readValue(m_entry, QStringLiteral("Icon"));
        QCOMPARE(record.icon, icon);
        // Exactly one copy, the one the entry names: neither an old icon left beside a new entry
        // nor the reverse.
        QCOMPARE(iconFiles(m_icons), QStringList{QFileInfo(icon).fileName()});
        QCOMPARE(leftBehind(layout), QStringList());
        ++(name == after ? finished : takenBack);
    }
    // Kills before the end and after it: otherwise the moments in between were never tried.
    QVERIFY2(finished > 0 && takenBack > 0,
             qPrintable(QStringLiteral("%1 finished, %2 taken back").arg(finished).arg(takenBack)));
}

QTEST_MAIN(TestProgramEdit)
#include "tst_programedit.moc"
