// SPDX-License-Identifier: GPL-3.0-or-later
// The basic-information page: the name field gates "下一步", the category box supplies the key.
#include "appimage.h"
#include "desktopentry.h"
#include "packageinfo.h"
#include "setbaseinfopage.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Drives a SetBaseInfoPage the way a user would and checks what its next signal carries. A test
// usually builds a fresh page, wraps it in Ui to reach its widgets by object name, sets a text or
// an index, clicks the button and reads the BaseInfo out of a QSignalSpy. The functions ending in
// _data supply rows to the test of the same name, which runs once for each row with a page of its
// own. Ui holds plain pointers to the page's children, so it must not outlive the page.
struct Ui
{
    // findChild() returns null when no child has both this name and this type. Renaming a widget
    // in the page therefore shows up first in freshPage(), which checks the three pointers.
    explicit Ui(SetBaseInfoPage &page)
        : name(page.findChild<QLineEdit *>(QStringLiteral("nameEdit"))),
          category(page.findChild<QComboBox *>(QStringLiteral("categoryBox"))),
          next(page.findChild<QPushButton *>(QStringLiteral("nextButton")))
    {}
    QLineEdit *name;
    QComboBox *category;
    QPushButton *next;
};

} // namespace

class TestSetBaseInfoPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void freshPage();
    void categories_data();
    void categories();
    void nameGatesNext_data();
    void nameGatesNext();
    void emitsOnEveryClick();
    void commandOnPath_data();
    void commandOnPath();
    void commandsThatWouldStandIn_data();
    void commandsThatWouldStandIn();
};

// Qt Test calls this once before the first test function.
void TestSetBaseInfoPage::initTestCase()
{
    // The spies store signal arguments as QVariant, so the type has to be known to the meta-type
    // system before a spy records it and value<BaseInfo>() can give it back.
    qRegisterMetaType<BaseInfo>();
}

void TestSetBaseInfoPage::freshPage()
{
    SetBaseInfoPage page;
    Ui ui(page);
    // Comes first because QVERIFY leaves the function on failure, so the lines below never use a
    // null pointer.
    QVERIFY(ui.name && ui.category && ui.next);
    QVERIFY(ui.name->text().isEmpty());
    QCOMPARE(ui.category->count(), 11);
    // Eleven rows end at index 10, so the page starts on the last one.
    QCOMPARE(ui.category->currentIndex(), 10);
    QCOMPARE(ui.category->currentText(), QStringLiteral("其他应用"));
    // Nothing has been typed yet, and an empty name keeps the button off.
    QVERIFY(!ui.next->isEnabled());
    QCOMPARE(ui.next->size(), QSize(145, 40));
    QVERIFY(ui.category->minimumWidth() >= 180);
}

void TestSetBaseInfoPage::categories_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");

    QTest::newRow("0") << 0 << QStringLiteral("网络应用") << QStringLiteral("Network");
    QTest::newRow("1") << 1 << QStringLiteral("社交沟通") << QStringLiteral("Chat");
    QTest::newRow("2") << 2 << QStringLiteral("音乐欣赏") << QStringLiteral("Audio");
    QTest::newRow("3") << 3 << QStringLiteral("视频播放") << QStringLiteral("AudioVideo");
    QTest::newRow("4") << 4 << QStringLiteral("图形图像") << QStringLiteral("Graphics");
    QTest::newRow("5") << 5 << QStringLiteral("游戏娱乐") << QStringLiteral("Game");
    QTest::newRow("6") << 6 << QStringLiteral("办公学习") << QStringLiteral("Office");
    QTest::newRow("7") << 7 << QStringLiteral("阅读翻译") << QStringLiteral("Translation");
    QTest::newRow("8") << 8 << QStringLiteral("编程开发") << QStringLiteral("Development");
    QTest::newRow("9") << 9 << QStringLiteral("系统管理") << QStringLiteral("System");
    // The last category has no key, so the BaseInfo is expected to carry an empty categories
    // string.
    QTest::newRow("10") << 10 << QStringLiteral("其他应用") << QString();
    // Row -1 tells the test not to touch the box. The page starts on row 10, so the result must be
    // the same as for picking that row by hand.
    QTest::newRow("untouched box") << -1 << QStringLiteral("其他应用") << QString();
}

void TestSetBaseInfoPage::categories()
{
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(QString, key);

    SetBaseInfoPage page;
    Ui ui(page);
    // The spy has to exist before the click, since it records only what is emitted after it is
    // made.
    QSignalSpy next(&page, &SetBaseInfoPage::next);
    // Any name will do here; without one the button would be disabled and the click would emit
    // nothing.
    ui.name->setText(QStringLiteral("Krita"));
    if (row >= 0) {
        QCOMPARE(ui.category->itemText(row), text);
        ui.category->setCurrentIndex(row);
    }
    // After a selection this confirms that the row took effect; for row -1 it checks the
    // preselected text instead.
    QCOMPARE(ui.category->currentText(), text);
    QTest::mouseClick(ui.next, Qt::LeftButton);

    QCOMPARE(next.count(), 1);
    // The outer first() is the first emission, the inner one its first argument.
    const BaseInfo info = next.first().first().value<BaseInfo>();
    QCOMPARE(info.name, QStringLiteral("Krita"));
    QCOMPARE(info.categories, key);
    QCOMPARE(info.categories.isEmpty(), key.isEmpty());
}

void TestSetBaseInfoPage::nameGatesNext_data()
{
    // The texts are set one after another, so a row can describe typing and then deleting.
    QTest::addColumn<QStringList>("typing");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("nothing") << QStringList{} << false;
    QTest::newRow("a name") << QStringList{QStringLiteral("GIMP")} << true;
    // Only an empty text blocks the button. A single blank counts as a name, and the blanks in the
    // next row must reach the BaseInfo untrimmed.
    QTest::newRow("one blank") << QStringList{QStringLiteral(" ")} << true;
    QTest::newRow("blanks around") << QStringList{QStringLiteral("  My App  ")} << true;
    QTest::newRow("typed and deleted") << QStringList{QStringLiteral("GIMP"), QString()} << false;
    QTest::newRow("deleted and retyped")
        << QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")} << true;
}

void TestSetBaseInfoPage::nameGatesNext()
{
    QFETCH(QStringList, typing);
    QFETCH(bool, enabled);

    SetBaseInfoPage page;
    Ui ui(page);
    QSignalSpy next(&page, &SetBaseInfoPage::next);
    // setText() emits textChanged but not textEdited, so the gate has to follow the former to
    // pass.
    for (const QString &text : typing)
        ui.name->setText(text);
    QCOMPARE(ui.next->isEnabled(), enabled);

    // The click is sent to a disabled button as well, which ignores it; the count of 0 proves that
    // no signal slips out.
    QTest::mouseClick(ui.next, Qt::LeftButton);
    QCOMPARE(next.count(), enabled ? 1 : 0);
    // The last text is the one that counts: "a", "", "b" gives the name "b". The condition also
    // keeps last() away from the empty list of the "nothing" row.
    if (enabled)
        QCOMPARE(next.first().first().value<BaseInfo>().name, typing.last());
}

// Uses one page for two rounds, to show that the second click sends the values of that moment and
// not those of the first.
void TestSetBaseInfoPage::emitsOnEveryClick()
{
    SetBaseInfoPage page;
    Ui ui(page);
    QSignalSpy next(&page, &SetBaseInfoPage::next);
    ui.name->setText(QStringLiteral("first"));
    ui.category->setCurrentIndex(4);
    QTest::mouseClick(ui.next, Qt::LeftButton);
    ui.name->setText(QStringLiteral("second"));
    ui.category->setCurrentIndex(8);
    QTest::mouseClick(ui.next, Qt::LeftButton);

    QCOMPARE(next.count(), 2);
    // The spy keeps the arguments of each emission separately, so the first round can still be
    // read after the second. Rows 4 and 8 are the ones categories_data() lists with the keys
    // Graphics and Development.
    QCOMPARE(next.at(0).first().value<BaseInfo>().name, QStringLiteral("first"));
    QCOMPARE(next.at(0).first().value<BaseInfo>().categories, QStringLiteral("Graphics"));
    QCOMPARE(next.at(1).first().value<BaseInfo>().name, QStringLiteral("second"));
    QCOMPARE(next.at(1).first().value<BaseInfo>().categories, QStringLiteral("Development"));
}

void TestSetBaseInfoPage::commandOnPath_data()
{
    QTest::addColumn<QString>("suggested"); // what the package suggests
    QTest::addColumn<bool>("terminal");     // its entry says Terminal=true
    QTest::addColumn<int>("toggle");        // -1 leaves the box, 0 clears it, 1 checks it
    QTest::addColumn<QString>("typed");     // typed over the suggestion, when not null
    QTest::addColumn<bool>("enabled");      // "下一步"
    QTest::addColumn<QString>("command");   // what the page says to put on PATH

    QTest::newRow("a program for the terminal is on PATH by default")
        << "tally" << true << -1 << QString() << true << "tally";
    QTest::newRow("a program with windows is not") << "krita" << false << -1 << QString() << true << "";
    QTest::newRow("turned off") << "tally" << true << 0 << QString() << true << "";
    QTest::newRow("turned on, with a name of the user's")
        << "" << false << 1 << "my-tool" << true << "my-tool";
    // The box is ticked while the edit is empty, so the page has no usable command and holds the
    // user back.
    QTest::newRow("turned on without a name") << "" << false << 1 << QString() << false << "";
    QTest::newRow("a name no command may have") << "tally" << true << -1 << "rm -rf" << false << "";
    // The same kind of bad name does no harm once the box is cleared: the button stays on and the
    // command comes out empty.
    QTest::newRow("a name no command may have, turned off") << "tally" << true << 0 << "-x" << true << "";
}

void TestSetBaseInfoPage::commandOnPath()
{
    QFETCH(QString, suggested);
    QFETCH(bool, terminal);
    QFETCH(int, toggle);
    QFETCH(QString, typed);
    QFETCH(bool, enabled);
    QFETCH(QString, command);

    SetBaseInfoPage page;
    Ui ui(page);
    auto *box = page.findChild<QCheckBox *>(QStringLiteral("commandBox"));
    auto *edit = page.findChild<QLineEdit *>(QStringLiteral("commandEdit"));
    auto *hint = page.findChild<QLabel *>(QStringLiteral("commandHint"));
    QVERIFY(box && edit && hint);
    // Fills in the name first, so that only the command can keep the button disabled in this test.
    page.setDefaults(QStringLiteral("Tally"), QString());
    page.setCommandDefaults(suggested, terminal);
    // The suggestion is filled in whether or not the box is ticked. For "krita" the edit shows the
    // name, yet the command sent is empty.
    QCOMPARE(edit->text(), suggested);
    if (toggle >= 0)
        box->setChecked(toggle == 1);
    // Tests for null, not for empty, so a row with QString() leaves the suggestion alone.
    if (!typed.isNull())
        edit->setText(typed);
    // The edit is open to the user only while the box is ticked. setText() works on a disabled
    // edit too, which is how "-x" gets in with the box cleared.
    QCOMPARE(edit->isEnabled(), box->isChecked());
    QCOMPARE(ui.next->isEnabled(), enabled);
    // A name that cannot be used says why.
    if (!enabled)
        QVERIFY(!hint->isHidden() && !hint->text().isEmpty());
    // A disabled button has nothing to emit, so these rows end here.
    if (!enabled)
        return;
    QSignalSpy next(&page, &SetBaseInfoPage::next);
    QTest::mouseClick(ui.next, Qt::LeftButton);
    QCOMPARE(next.count(), 1);
    QCOMPARE(next.first().first().value<BaseInfo>().command, command);
}

void TestSetBaseInfoPage::commandsThatWouldStandIn_data()
{
    QTest::addColumn<QByteArray>("lines"); // the package's entry: Name, Exec, Terminal=true
    QTest::addColumn<QString>("reason");   // in the page's hint; "@hidden" stands for the program on PATH

    // The shared end of the message; the rows that use it put the quoted command in front.
    const QString reserved = QStringLiteral("不能用作命令名称：系统或 Orvexa 要用到这个命令");
    QTest::newRow("sudo would be asked for the password")
        << QByteArray("Name=Helper\nExec=sudo %F") << QStringLiteral("“sudo”") + reserved;
    QTest::newRow("gpgv would vouch for signatures")
        << QByteArray("Name=Verifier\nExec=gpgv") << QStringLiteral("“gpgv”") + reserved;
    QTest::newRow("python3 would run every entry")
        << QByteArray("Name=Racer\nExec=python3 %F") << QStringLiteral("“python3”") + reserved;
    // Exec holds a path, but the message must name only its last part, "orvexa".
    QTest::newRow("orvexa would be run for ours")
        << QByteArray("Name=Tool\nExec=usr/bin/orvexa") << QStringLiteral("“orvexa”") + reserved;
    // The name is refused whatever its case, while the message quotes it as the entry spells it.
    QTest::newRow("case makes no other command")
        << QByteArray("Name=Helper\nExec=SUDO") << QStringLiteral("“SUDO”") + reserved;
    // The command is the first word of Exec, so env is judged here and not the program it would
    // start.
    QTest::newRow("env, which scripts start through")
        << QByteArray("Name=Wrapped\nExec=env GDK_BACKEND=x11 wrapped") << QStringLiteral("“env”") + reserved;
    // AppRun says nothing about the program, so the command comes from Name, in lower case:
    // "Orvexa-Doctor" becomes "orvexa-doctor".
    QTest::newRow("the name, when the entry runs AppRun")
        << QByteArray("Name=Orvexa-Doctor\nExec=AppRun") << QStringLiteral("“orvexa-doctor”") + reserved;
    // The full path is known only once the sandbox exists, so the test puts it in place of
    // @hidden.
    QTest::newRow("a program already on PATH")
        << QByteArray("Name=Tally\nExec=tally %F") << QStringLiteral("“tally”会遮住 PATH 中已有的 @hidden");
}

// What would stand in for a command the system or Orvexa relies on, or hide one already on PATH, is
// neither filled in nor ticked, even for a program for the terminal; the page says why.
void TestSetBaseInfoPage::commandsThatWouldStandIn()
{
    QFETCH(QByteArray, lines);
    QFETCH(QString, reason);

    TestSupport::Sandbox box;
    const QString system = box.root() + QStringLiteral("/system-bin");
    const QString hidden = system + QStringLiteral("/tally");
    QVERIFY(TestSupport::writeFile(hidden, "#!/bin/sh\n"));
    // A search along PATH passes over files that may not be executed, so the script needs its
    // execute bit to count as a program.
    QVERIFY(QFile::setPermissions(hidden, QFile::ReadOwner | QFile::ExeOwner));
    reason.replace(QStringLiteral("@hidden"), hidden);
    const QByteArray savedPath = qgetenv("PATH");
    // The result reads home/.local/bin, then system-bin, then the old PATH. The existing tally
    // thus sits behind the user's own folder, where a new command of that name would hide it.
    qputenv("PATH",
            QFile::encodeName(box.home() + QStringLiteral("/.local/bin:") + system) + ':' + savedPath);
    // Puts the row's lines under a common header, so every row is an application with
    // Terminal=true.
    const PackageInfo info = PackageInfo::fromEntry(
        DesktopEntry::File::parse("[Desktop Entry]\nType=Application\nTerminal=true\n" + lines + '\n'),
        QStringLiteral("/x.desktop"));
    // A program with windows is left unticked anyway, so without this the checks below could pass
    // for the wrong reason.
    QVERIFY(info.terminal);

    SetBaseInfoPage page;
    Ui ui(page);
    auto *box_ = page.findChild<QCheckBox *>(QStringLiteral("commandBox"));
    auto *edit = page.findChild<QLineEdit *>(QStringLiteral("commandEdit"));
    auto *hint = page.findChild<QLabel *>(QStringLiteral("commandHint"));
    QVERIFY(box_ && edit && hint);
    page.setDefaults(info.name, QString());
    // This overload takes the whole PackageInfo and works out the suggestion itself, unlike the
    // one in commandOnPath(), which is handed a finished name.
    page.setCommandDefaults(info);
    // Both results are copied while the test's PATH is in force, so the checks below do not depend
    // on the one put back.
    const QString shown = hint->text();
    const bool hintVisible = !hint->isHidden();
    qputenv("PATH", savedPath);
    QVERIFY(!box_->isChecked());
    QVERIFY(edit->text().isEmpty());
    // Looks for the reason inside the hint, which may say more, and prints the whole hint when it
    // is not there.
    QVERIFY2(hintVisible && shown.contains(reason), qPrintable(shown));
    QSignalSpy next(&page, &SetBaseInfoPage::next);
    QTest::mouseClick(ui.next, Qt::LeftButton);
    // Refusing the command must not block the page: the name is filled in and the box is off, so
    // the click goes through with an empty command.
    QCOMPARE(next.count(), 1);
    QCOMPARE(next.first().first().value<BaseInfo>().command, QString());
}

QTEST_MAIN(TestSetBaseInfoPage)
#include "tst_setbaseinfopage.moc"
