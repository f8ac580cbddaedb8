// SPDX-License-Identifier: GPL-3.0-or-later
// What a package says about itself: its desktop entry read as desktop readers read it, its file
// types for the page, and how its categories meet the launcher's.
#include "commandlauncher.h"
#include "desktopentry.h"
#include "launchercategories.h"
#include "mimeinfo.h"
#include "packageinfo.h"
#include "testsupport.h"

#include <QtTest>

using namespace TestSupport;

// Follows a desktop entry from its text to what the launcher does with it. DesktopEntry::File
// parses the text and picks localized values, PackageInfo::fromEntry turns the result into fields
// and actions, and LauncherCategories and CommandLauncher derive a category key, a Categories
// value and a command name from those. Most tests parse text written in the row or the test
// itself; ownEntry and fileTypeComments read the fixtures under kRich. entryCategories also runs
// desktop-file-validate, which has to be installed.
class TestPackageInfo : public QObject
{
    Q_OBJECT

private slots:
    void localized_data();
    void localized();
    void listsRoundTrip_data();
    void listsRoundTrip();
    void ownEntry();
    void suggestedCommand_data();
    void suggestedCommand();
    void actionCommands_data();
    void actionCommands();
    void chooseEntry_data();
    void chooseEntry();
    void fileTypeComments_data();
    void fileTypeComments();
    void categoryKeys_data();
    void categoryKeys();
    void entryCategories_data();
    void entryCategories();
};

namespace {
// ORVEXA_SOURCE_DIR must be defined by the build as a string literal, or the two strings do not
// join. File names are appended directly, so the final slash has to stay.
const QString kRich = QStringLiteral(ORVEXA_SOURCE_DIR "/tests/fixtures/rich/");
}

void TestPackageInfo::localized_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
    QTest::newRow("exact locale") << "zh_CN"
                                  << "简体";
    QTest::newRow("encoding ignored") << "zh_CN.UTF-8"
                                      << "简体";
    // There is no Name[zh_SG], so the country is dropped and Name[zh] answers.
    QTest::newRow("country falls back to the language") << "zh_SG"
                                                        << "中文";
    QTest::newRow("modifier tried first") << "sr_RS@latin"
                                          << "latinica";
    // Name[sr_RS@ijekavian] does not exist. Dropping only the modifier finds Name[sr_RS], not the
    // Latin spelling that belongs to another modifier.
    QTest::newRow("modifier falls back to the country") << "sr_RS@ijekavian"
                                                        << "Србија";
    QTest::newRow("unknown language") << "fr_FR"
                                      << "Plain";
    QTest::newRow("C locale") << "C"
                              << "Plain";
}

void TestPackageInfo::localized()
{
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    // The only French name stands in the action's group. A lookup that ignored groups would return
    // Action for fr_FR, where the row expects Plain.
    const DesktopEntry::File entry = DesktopEntry::File::parse(
        "[Desktop Entry]\nName=Plain\nName[zh]=中文\nName[zh_CN]=简体\nName[sr_RS]=Србија\n"
        "Name[sr_RS@latin]=latinica\n[Desktop Action x]\nName[fr]=Action\n");
    QCOMPARE(entry.localized(QStringLiteral("Desktop Entry"), QStringLiteral("Name"), locale), expected);
}

void TestPackageInfo::listsRoundTrip_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("plain") << "a;b;" << QStringList{"a", "b"};
    QTest::newRow("no final separator") << "a;b" << QStringList{"a", "b"};
    // The text holds one backslash before the first semicolon, which makes that semicolon part of
    // the item.
    QTest::newRow("escaped separator") << "repeat\\;again;x;" << QStringList{"repeat;again", "x"};
    QTest::newRow("escaped backslash before a separator") << "a\\\\;b;" << QStringList{"a\\", "b"};
    QTest::newRow("empty items dropped") << ";;a;;" << QStringList{"a"};
}

void TestPackageInfo::listsRoundTrip()
{
    QFETCH(QString, raw);
    QFETCH(QStringList, items);
    QCOMPARE(DesktopEntry::splitList(raw), items);
    // The joined text may differ from the raw one, as with a missing final separator or empty
    // items; only the items must survive. An unescaped join of "repeat;again" would come back as
    // two items.
    QCOMPARE(DesktopEntry::splitList(DesktopEntry::joinList(items)), items);
}

void TestPackageInfo::ownEntry()
{
    bool ok = false;
    const DesktopEntry::File entry = DesktopEntry::File::read(kRich + QStringLiteral("echo.desktop"), &ok);
    QVERIFY(ok);
    // The path given here is not the one the entry was read from: fromEntry records it in
    // entryPath as it is.
    const PackageInfo info = PackageInfo::fromEntry(entry, QStringLiteral("/x/echo.desktop"));
    QCOMPARE(info.entryPath, QStringLiteral("/x/echo.desktop"));
    QCOMPARE(info.name, QStringLiteral("Echo"));
    QCOMPARE(info.localizedName(QStringLiteral("zh_CN")), QStringLiteral("回声"));
    QCOMPARE(info.localizedName(QStringLiteral("de_AT")), QStringLiteral("Echo-Gerät"));
    QCOMPARE(info.localizedName(QStringLiteral("en_US")), QStringLiteral("Echo"));
    QCOMPARE(info.comment, QStringLiteral("Repeats what you say"));
    // Only the translated value is listed, paired with its locale; the untranslated text stays in
    // info.comment.
    QCOMPARE(info.comments, (QList<QPair<QString, QString>>{{"zh_CN", "重复你说的话"}}));
    QCOMPARE(info.icon, QStringLiteral("echo"));
    QCOMPARE(info.categories, (QStringList{"Audio", "Player"}));
    QCOMPARE(info.mimeTypes, (QStringList{"application/x-echo-session", "x-scheme-handler/echo"}));
    QCOMPARE(info.startupWMClass, QStringLiteral("EchoWindow"));
    QVERIFY(info.terminal);
    QCOMPARE(info.keywords, (QStringList{"sound", "repeat;again"}));
    QCOMPARE(info.version, QStringLiteral("2.1.0"));
    QVERIFY(info.integrate);
    QVERIFY(!info.noDisplay);
    // Both this %U and the %f among the action's arguments are kept as written, not expanded.
    QCOMPARE(info.fieldCode, QStringLiteral("%U"));
    // An action the entry names but does not describe is left out.
    QCOMPARE(info.actions.size(), 1);
    QCOMPARE(info.actions.first().id, QStringLiteral("new-session"));
    QCOMPARE(info.actions.first().names, (QList<QPair<QString, QString>>{{"zh_CN", "新会话"}}));
    // The program's own name is not among the arguments, and the quoted pair of words stays one
    // argument.
    QCOMPARE(info.actions.first().arguments, (QStringList{"--new", "two words", "%f"}));

    // Sets both flags the other way round from the fixture, and has no Exec line, which is why its
    // field code is empty.
    const PackageInfo quiet = PackageInfo::fromEntry(
        DesktopEntry::File::parse("[Desktop Entry]\nName=Q\nX-AppImage-Integrate=false\nNoDisplay=true\n"),
        {});
    QVERIFY(!quiet.integrate);
    QVERIFY(quiet.noDisplay);
    QVERIFY(quiet.fieldCode.isEmpty());
    // Without a [Desktop Entry] group the name is empty; a Name in another group does not fill in
    // for it.
    QVERIFY(PackageInfo::fromEntry(DesktopEntry::File::parse("[Other]\nName=x\n"), {}).name.isEmpty());
}

void TestPackageInfo::actionCommands_data()
{
    // The Exec line as the package's entry holds it, and the words after the program as GIO hands
    // them over when the desktop starts the action; null for an action GIO could not start.
    QTest::addColumn<QByteArray>("exec");
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("double quotes") << QByteArray("demo --open \"two words\" %f")
                                   << QStringList{"--open", "two words", "%f"};
    // Nothing is expanded as a shell would do it: $x reaches the program as those two characters.
    QTest::newRow("single quotes, which GIO accepts")
        << QByteArray("demo 'single quoted' \"$x\"") << QStringList{"single quoted", "$x"};
    QTest::newRow("escaped blank outside quotes") << QByteArray("demo a\\\\ b") << QStringList{"a b"};
    // The entry holds "back\\\\slash" and "\\q". The string value is "back\\slash" and "\q";
    // inside double quotes a doubled backslash becomes one, while a backslash before q is kept, so
    // the words are back\slash and \q.
    QTest::newRow("backslash inside double quotes")
        << QByteArray("demo \"back\\\\\\\\slash\" \"\\\\q\"") << QStringList{"back\\slash", "\\q"};
    // Quotes may open and close inside a word without splitting it: a, then "b c", then d make one
    // argument.
    QTest::newRow("quote in a word") << QByteArray("demo a\"b c\"d") << QStringList{"ab cd"};
    // The entry holds the two-character escapes \t and \n. They become a real tab and line break
    // in the value first, and only then separate the words.
    QTest::newRow("tab and line break between words")
        << QByteArray("demo one\\ttwo\\nthree") << QStringList{"one", "two", "three"};
    QTest::newRow("unclosed quote") << QByteArray("demo \"open") << QStringList();
    QTest::newRow("no arguments") << QByteArray("demo") << QStringList{};
}

void TestPackageInfo::actionCommands()
{
    QFETCH(QByteArray, exec);
    QFETCH(QStringList, arguments);

    const DesktopEntry::File entry = DesktopEntry::File::parse(
        "[Desktop Entry]\nName=Demo\nExec=demo\nActions=a;\n\n[Desktop Action a]\nName=A\nExec=" + exec +
        "\n");
    const PackageInfo info = PackageInfo::fromEntry(entry, QStringLiteral("/demo.desktop"));
    // An empty list stands for two outcomes, told apart by a quote in the Exec line. The unclosed
    // quote must leave no action at all, while plain "demo" must give one action without
    // arguments. A new row that has a quote and expects no arguments would be taken for the first
    // kind.
    if (arguments.isEmpty() && exec.contains('"')) {
        QCOMPARE(info.actions.size(), 0);
        return;
    }
    QCOMPARE(info.actions.size(), 1);
    QCOMPARE(info.actions.first().arguments, arguments);
}

void TestPackageInfo::chooseEntry_data()
{
    QTest::addColumn<QStringList>("root");
    QTest::addColumn<QStringList>("shared");
    QTest::addColumn<QString>("expected");
    // An entry found only among the shared ones is not chosen: the list merely helps to pick
    // between those in the root.
    QTest::newRow("none") << QStringList() << QStringList{"a.desktop"} << "";
    QTest::newRow("the only one") << QStringList{"/r/a.desktop"} << QStringList() << "/r/a.desktop";
    // The root holds paths and the shared list bare file names, so /r/b.desktop is matched by its
    // last part, b.desktop.
    QTest::newRow("several: the one usr/share names")
        << QStringList{"/r/a.desktop", "/r/b.desktop"} << QStringList{"b.desktop"} << "/r/b.desktop";
    QTest::newRow("several, none named: no guess")
        << QStringList{"/r/a.desktop", "/r/b.desktop"} << QStringList{"c.desktop"} << "";
}

void TestPackageInfo::chooseEntry()
{
    QFETCH(QStringList, root);
    QFETCH(QStringList, shared);
    QFETCH(QString, expected);
    QCOMPARE(choosePackageEntry(root, shared), expected);
}

void TestPackageInfo::fileTypeComments_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("zh_CN")
        << "zh_CN"
        << QStringList{"application/x-echo-session|回声会话|*.echo *.echos|application-x-echo-session",
                       "application/x-echo-preset|回声预设|*.epreset|text-x-generic"};
    // The preset has no German comment to show, so its row falls back to the same text as under C,
    // while the session type is translated. One type's fallback does not affect the other.
    QTest::newRow("de_DE")
        << "de_DE"
        << QStringList{"application/x-echo-session|Echo-Sitzung|*.echo *.echos|application-x-echo-session",
                       "application/x-echo-preset|Echo preset|*.epreset|text-x-generic"};
    QTest::newRow("C")
        << "C"
        << QStringList{"application/x-echo-session|Echo session|*.echo *.echos|application-x-echo-session",
                       "application/x-echo-preset|Echo preset|*.epreset|text-x-generic"};
}

void TestPackageInfo::fileTypeComments()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, rows);
    QStringList seen;
    // Each type becomes one line of type, comment, patterns and icon joined by bars, so a mismatch
    // shows the whole type at once. The order of the types counts too, since the lists are
    // compared as they stand.
    for (const MimeTypeInfo &type : readMimeTypes(kRich + QStringLiteral("echo-mime.xml"), locale))
        seen << QStringList{type.type, type.comment, type.patterns.join(QLatin1Char(' ')), type.icon}.join(
            QLatin1Char('|'));
    QCOMPARE(seen, rows);
}

void TestPackageInfo::categoryKeys_data()
{
    QTest::addColumn<QStringList>("categories");
    QTest::addColumn<QString>("key");
    QTest::newRow("main category") << QStringList{"Game"} << "Game";
    // Utility maps to nothing and is passed over, WebBrowser gives Network, and Office comes too
    // late to matter.
    QTest::newRow("first that maps wins") << QStringList{"Utility", "WebBrowser", "Office"} << "Network";
    QTest::newRow("additional category") << QStringList{"InstantMessaging"} << "Chat";
    QTest::newRow("audio player") << QStringList{"Audio", "Player"} << "Audio";
    QTest::newRow("video") << QStringList{"Video"} << "AudioVideo";
    QTest::newRow("dictionary") << QStringList{"Dictionary"} << "Translation";
    QTest::newRow("IDE") << QStringList{"IDE"} << "Development";
    QTest::newRow("settings") << QStringList{"Settings"} << "System";
    // An empty key is a valid answer, not a failure: it is the place the rows of entryCategories
    // call 其他应用.
    QTest::newRow("nothing maps") << QStringList{"Utility", "X-Foo"} << "";
    QTest::newRow("none") << QStringList() << "";
}

void TestPackageInfo::categoryKeys()
{
    QFETCH(QStringList, categories);
    QFETCH(QString, key);
    QCOMPARE(LauncherCategories::keyFor(categories), key);
}

void TestPackageInfo::entryCategories_data()
{
    QTest::addColumn<QString>("key"); // what the user chose
    QTest::addColumn<QStringList>("package");
    QTest::addColumn<QString>("value");
    // Utility has no key of its own, so the value is written although the user's key is empty.
    QTest::newRow("Utility alone is kept, not emptied") << "" << QStringList{"Utility"} << "Utility;";
    QTest::newRow("several categories kept in order")
        << "Development" << QStringList{"Development", "IDE", "Debugger"} << "Development;IDE;Debugger;";
    // VectorGraphics calls for 2DGraphics beside it, which is inserted ahead of it.
    QTest::newRow("what an additional category needs is added")
        << "Graphics" << QStringList{"Graphics", "VectorGraphics"} << "Graphics;2DGraphics;VectorGraphics;";
    // TextEditor goes with Utility, as the next row shows, so it is left out under Development
    // while IDE stays.
    QTest::newRow("an additional category of another place is dropped")
        << "Development" << QStringList{"Development", "IDE", "TextEditor"} << "Development;IDE;";
    QTest::newRow("a text editor under Utility")
        << "" << QStringList{"TextEditor", "Utility"} << "Utility;TextEditor;";
    // Player and Audio call for AudioVideo, but the chosen key has to lead: keyFor takes the first
    // category that maps, and the value must read back as Audio.
    QTest::newRow("our key first, then the package's")
        << "Audio" << QStringList{"Audio", "Player"} << "Audio;AudioVideo;Player;";
    // "X-bad name" goes although it starts with X-, because of the blank in it.
    QTest::newRow("unregistered dropped, extensions kept")
        << "Game" << QStringList{"Game", "Foo", "X-Retro", "X-bad name"} << "Game;X-Retro;";
    QTest::newRow("a second main category would list it twice")
        << "Network" << QStringList{"Network", "Development", "WebBrowser"} << "Network;WebBrowser;";
    QTest::newRow("reserved categories need OnlyShowIn: dropped")
        << "" << QStringList{"Utility", "TrayIcon", "Screensaver"} << "Utility;";
    // The package's categories lead to Development, not to the chosen Game, so none of them is
    // carried over.
    QTest::newRow("the user chose another category: the package's do not follow")
        << "Game" << QStringList{"Development", "IDE"} << "Game;";
    // Writing the package's categories would move the program back to Development on the next
    // reading, so the value stays empty.
    QTest::newRow("the user chose 其他应用 over the package's category")
        << "" << QStringList{"Development", "IDE"} << "";
    QTest::newRow("blanks around items") << "" << QStringList{" Utility ", ""} << "Utility;";
    // Accessibility may stand with Settings or with Utility. Settings maps to System, as
    // categoryKeys shows, so Utility is added: it maps to nothing and keeps the key empty.
    QTest::newRow("what an additional category needs moves 其他应用 to 系统管理")
        << "" << QStringList{"Accessibility"} << "Utility;Accessibility;";
    // Utility can go with Maps but not with Electricity, so Maps is kept and Electricity dropped;
    // the value still reads back as an empty key.
    QTest::newRow("what an additional category needs moves 其他应用 to 办公学习")
        << "" << QStringList{"Electricity", "Maps"} << "Utility;Maps;";
    // Printing needs Settings, which would read back as System. Utility cannot take its place, so
    // Printing is dropped and nothing is left.
    QTest::newRow("what Printing needs moves 其他应用 to 系统管理") << "" << QStringList{"Printing"} << "";
    QTest::newRow("nothing at all") << "" << QStringList() << "";
}

void TestPackageInfo::entryCategories()
{
    QFETCH(QString, key);
    QFETCH(QStringList, package);
    QFETCH(QString, value);
    QCOMPARE(LauncherCategories::entryValue(key, package), value);
    // Reading the entry back, as editing the program does, finds the category the user chose.
    QCOMPARE(LauncherCategories::keyFor(DesktopEntry::splitList(value)), key);
    // The menu standard's own checker has nothing to say about it: no error, warning or hint.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString entry = dir.filePath(QStringLiteral("a.desktop"));
    // The other keys are just enough for a valid entry, so a complaint points at Categories. Rows
    // with an empty value still write the line, as "Categories=".
    QVERIFY(TestSupport::writeFile(
        entry, "[Desktop Entry]\nType=Application\nName=A\nExec=a\nCategories=" + value.toUtf8() + "\n"));
    QByteArray output;
    // The exit code alone is not enough: warnings and hints leave it at 0, so the output has to be
    // empty as well.
    QCOMPARE(TestSupport::run(QStringLiteral("desktop-file-validate"), {entry}, &output), 0);
    QVERIFY2(output.trimmed().isEmpty(), output.constData());
}

void TestPackageInfo::suggestedCommand_data()
{
    QTest::addColumn<QByteArray>("lines"); // the entry's Name and Exec
    QTest::addColumn<QString>("command");

    QTest::newRow("the program it runs") << QByteArray("Name=Tally\nExec=tally %F") << "tally";
    // Only the last part of the path counts, and the arguments are ignored.
    QTest::newRow("named by a path") << QByteArray("Name=Tool\nExec=usr/bin/mytool --x") << "mytool";
    // The name is turned into a command by lowering its case and putting a dash for the blank:
    // "App Tool" becomes app-tool.
    QTest::newRow("AppRun says nothing: the name")
        << QByteArray("Name=App Tool\nExec=AppRun %U") << "app-tool";
    QTest::newRow("quoted with a space: the name") << QByteArray("Name=Tool\nExec=\"my tool\" %f") << "tool";
    QTest::newRow("neither makes a command") << QByteArray("Name=计算器\nExec=AppRun") << "";
    // A refused program does not fall back to the name, as AppRun does: "Helper" would make a
    // usable command, yet the result is empty.
    QTest::newRow("sudo would be asked for the password") << QByteArray("Name=Helper\nExec=sudo %F") << "";
    QTest::newRow("gpgv would vouch for signatures") << QByteArray("Name=Verifier\nExec=/usr/bin/gpgv") << "";
    QTest::newRow("python3 would run every entry") << QByteArray("Name=Racer\nExec=python3 %F") << "";
    // The program behind env is not looked for, so "wrapped" is not suggested either.
    QTest::newRow("env, which scripts start through")
        << QByteArray("Name=Wrapped\nExec=env GDK_BACKEND=x11 wrapped") << "";
    // Compared without regard to case, Orvexa counts as the launcher's own command, and the name
    // Tool is not tried.
    QTest::newRow("case makes no other command") << QByteArray("Name=Tool\nExec=Orvexa") << "";
    QTest::newRow("the name is judged as the program is")
        << QByteArray("Name=Orvexa Launch Doctor\nExec=AppRun") << "";
}

void TestPackageInfo::suggestedCommand()
{
    QFETCH(QByteArray, lines);
    QFETCH(QString, command);
    const PackageInfo info = PackageInfo::fromEntry(
        DesktopEntry::File::parse("[Desktop Entry]\nType=Application\n" + lines + '\n'),
        QStringLiteral("/x.desktop"));
    QCOMPARE(CommandLauncher::suggestedName(info), command);
}

QTEST_GUILESS_MAIN(TestPackageInfo)
#include "tst_packageinfo.moc"
