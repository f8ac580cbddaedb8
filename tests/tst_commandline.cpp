// SPDX-License-Identifier: GPL-3.0-or-later
// The command line, as scripts and ssh sessions use it: the real program, with no display at all.
#include "core.h"
#include "datahome.h"
#include "testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace TestSupport;

// Starts the built orvexa executable as a child process for each test and judges it from outside,
// by its exit status, its two output streams and the files it leaves. All tests but the last two
// make a Sandbox first, run commands through runOrvexa and then look under box.home() and
// box.dataHome(). Where a test has a table, its function fills the rows and the test fetches them
// by column name, running once per row with a sandbox of its own. Statuses follow one scheme
// throughout: 0 for done, 1 for a well-formed command that could not be carried out, 2 for a
// command line that is itself wrong. A run given no language is expected to speak Simplified
// Chinese.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the private slots in the order they are declared and pairs a table with its
    // test by name alone: the test's name plus "_data". Renaming one of a pair without the other
    // leaves the test without its rows, and its QFETCH then finds no data.
    void statusAndMessages_data();
    void statusAndMessages();
    void messagesSpeakTheLocale_data();
    void messagesSpeakTheLocale();
    void mistypedWordsGetOneLine_data();
    void mistypedWordsGetOneLine();
    void categoryByEitherName_data();
    void categoryByEitherName();
    void namesWithoutCase();
    void listHasHeaders_data();
    void listHasHeaders();
    void withoutUpdateInformationIsSaidSo();
    void oldSettingsFileMovedOnce();
    void installListReplaceUninstall();
    void installTellsTheHeaviestFirst_data();
    void installTellsTheHeaviestFirst();
    void settingsReachTheProgram();
    void setChangesWhatTheLauncherShows();
    void commandOnPath();
    void commandNameTaken_data();
    void commandNameTaken();
    void commandsThatWouldStandIn_data();
    void commandsThatWouldStandIn();
    void loaderVariablesAreTakenWithAWord();
    void showKeepsEachValueOnItsLine();
    void logOnlyWhenAskedFor_data();
    void logOnlyWhenAskedFor();
    void installLeavesNoWorkingFolder_data();
    void installLeavesNoWorkingFolder();
    void relativePathsFromWhereTheUserIs_data();
    void relativePathsFromWhereTheUserIs();
    void homeLeftByUninstallIsListedAndPurged();
    void listMeasuresHomesOnlyWhenAsked_data();
    void listMeasuresHomesOnlyWhenAsked();
    void findsTheProgramAmongMany_data();
    void findsTheProgramAmongMany();
    void homesReachedThroughLinks_data();
    void homesReachedThroughLinks();
    void purgeHome_data();
    void purgeHome();
    void commandsLoadNoWidgetStack();
    void fileOpensTheWindowProgram_data();
    void fileOpensTheWindowProgram();
};

namespace {

// Installs basic.AppImage as `fileName` under `name` through the command line.
bool installBasic(const Sandbox &box, const QString &fileName, const QString &name)
{
    // The package gets its own file name because that name, not the program's, decides where the
    // install puts things. "Foo.AppImage" becomes appimages/Foo.AppImage with the home
    // homes/Foo.AppImage_home, while `name` shows in the entry and the lists.
    const QString source = box.root() + QStringLiteral("/downloads/") + fileName;
    QDir().mkpath(QFileInfo(source).path());
    // QFile::copy does not overwrite, so a second call with the same file name in one sandbox ends
    // here with false. Tests that install several programs give each its own file name.
    if (!QFile::copy(fixture(QStringLiteral("basic.AppImage")), source))
        return false;
    // This helper returns a bool because QVERIFY and QCOMPARE leave the function with a plain
    // return, which a function with a result cannot do. Callers wrap the call in QVERIFY, so a
    // failed install ends the test that asked for it.
    const OrvexaRun result = runOrvexa({QStringLiteral("install"), source, QStringLiteral("--name"), name});
    // The bool carries no reason, so the program's own message goes to the test log before the
    // caller's QVERIFY fails.
    if (result.status != 0)
        qWarning() << result.err;
    return result.status == 0;
}

} // namespace

// Each row is one run of the program with a fragment its answer must contain. "@basic" and "@text"
// stand for paths that are not known while the table is built, because the sandbox comes with the
// test itself; statusAndMessages() puts them in. The status column also decides which stream is
// searched.
void TestCommandLine::statusAndMessages_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output"); // expected in standard output, or in standard error when failing

    QTest::newRow("version") << QStringList{"--version"} << "zh_CN.UTF-8" << 0 << "orvexa 1.0.0";
    QTest::newRow("help") << QStringList{"--help"} << "zh_CN.UTF-8" << 0 << "orvexa uninstall 名称";
    QTest::newRow("help in English") << QStringList{"--help"} << "en_US.UTF-8" << 0
                                     << "orvexa uninstall NAME";
    // Demo is not installed in any of these rows, yet the faulty ones expect status 2 and a
    // message about the faulty word. The words of a set are therefore judged before the program is
    // looked up; only the row for "Nobody", whose setting is sound, gets as far as the lookup and
    // status 1.
    QTest::newRow("set without a setting")
        << QStringList{"set", "Demo"} << "zh_CN.UTF-8" << 2 << "至少一个要更改的设置";
    QTest::newRow("set with a switch neither on nor off")
        << QStringList{"set", "Demo", "--gpu", "yes"} << "zh_CN.UTF-8" << 2 << "--gpu 只能是 on 或 off";
    QTest::newRow("set with a variable that is no name")
        << QStringList{"set", "Demo", "--env", "A B=1"} << "zh_CN.UTF-8" << 2 << "A B=1";
    QTest::newRow("set with arguments a shell would not read")
        << QStringList{"set", "Demo", "--args", "'open"} << "zh_CN.UTF-8" << 2 << "'open";
    QTest::newRow("set with an unknown category")
        << QStringList{"set", "Demo", "--category", "Cooking"} << "zh_CN.UTF-8" << 2 << "未知的类别“Cooking”";
    QTest::newRow("set for a program not installed") << QStringList{"set", "Nobody", "--gpu", "on"}
                                                     << "zh_CN.UTF-8" << 1 << "没有找到已安装的程序“Nobody”";
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << "zh_CN.UTF-8" << 2
                                    << "未知的命令或选项";
    QTest::newRow("install without a file")
        << QStringList{"install"} << "zh_CN.UTF-8" << 2 << "需要一个软件包文件";
    // Neither a nor b exists, but the answer is the usage and status 2, not a missing file and
    // status 1: the number of files is checked before any of them is opened.
    QTest::newRow("install with two files")
        << QStringList{"install", "a", "b"} << "zh_CN.UTF-8" << 2 << "用法";
    // The package is a real one here, so that nothing but the category can be the reason for
    // stopping. The check at the end of the test then shows that the refusal came before anything
    // was installed.
    QTest::newRow("unknown category") << QStringList{"install", "@basic", "--category", "Cooking"}
                                      << "zh_CN.UTF-8" << 2 << "未知的类别“Cooking”";
    QTest::newRow("unknown install option")
        << QStringList{"install", "@basic", "--nmae", "x"} << "zh_CN.UTF-8" << 2 << "nmae";
    QTest::newRow("missing package") << QStringList{"install", "/nonexistent/x.AppImage"} << "zh_CN.UTF-8"
                                     << 1 << "x.AppImage: 文件 /nonexistent/x.AppImage 不存在";
    QTest::newRow("no package") << QStringList{"install", "@text"} << "en_US.UTF-8" << 1
                                << "notes.AppImage: This file is not an AppImage package.";
    QTest::newRow("list takes nothing more") << QStringList{"list", "x"} << "zh_CN.UTF-8" << 2 << "list";
    QTest::newRow("uninstall without a name")
        << QStringList{"uninstall"} << "zh_CN.UTF-8" << 2 << "需要一个程序名称";
    QTest::newRow("uninstall of nothing")
        << QStringList{"uninstall", "Nothing"} << "zh_CN.UTF-8" << 1 << "没有找到已安装的程序“Nothing”";
    QTest::newRow("update without a name")
        << QStringList{"update"} << "zh_CN.UTF-8" << 2 << "update 需要一个程序名称";
    QTest::newRow("update of two programs")
        << QStringList{"update", "a", "b"} << "zh_CN.UTF-8" << 2 << "update 需要一个程序名称";
    QTest::newRow("update of nothing")
        << QStringList{"update", "Nothing"} << "en_US.UTF-8" << 1 << "No installed program named “Nothing”";
    QTest::newRow("check of nothing installed")
        << QStringList{"update", "--check"} << "zh_CN.UTF-8" << 0 << "";
    QTest::newRow("uninstall of nothing, English") << QStringList{"uninstall", "Nothing"} << "en_US.UTF-8"
                                                   << 1 << "No installed program named “Nothing”";
    // Without a display, as over ssh: a mistyped command must not be taken for a package to show.
    QTest::newRow("mistyped command")
        << QStringList{"frobnicate"} << "zh_CN.UTF-8" << 2 << "未知的命令或选项“frobnicate”";
    // A word with a single dash is read as one long option. Read as a bundle of short options,
    // "-dash" would be reported as "-d", "-a" and so on, and the user would not find the typed
    // word in the message.
    QTest::newRow("single-dash word is one option")
        << QStringList{"uninstall", "-dash"} << "zh_CN.UTF-8" << 2 << "未知的选项“-dash”";
    // After "--" the word is a program name even though it looks like an option. The status shows
    // it: 1, because no such program is installed, instead of 2 for an option used wrongly.
    QTest::newRow("options end at --") << QStringList{"uninstall", "--", "--purge-home"} << "zh_CN.UTF-8" << 1
                                       << "没有找到已安装的程序“--purge-home”";
    // Three spaces count as no name. The value is there, so the parser itself has nothing to
    // object to; the command has to look at what the value holds.
    QTest::newRow("blank name") << QStringList{"install", "@basic", "--name", "   "} << "zh_CN.UTF-8" << 2
                                << "--name 需要一个名称，不能是空白";
    QTest::newRow("empty icon") << QStringList{"install", "@basic", "--icon", ""} << "zh_CN.UTF-8" << 2
                                << "--icon 需要一个图标文件或图标名，不能是空白";
    QTest::newRow("missing icon file") << QStringList{"install", "@basic", "--icon", "/missing/icon.png"}
                                       << "zh_CN.UTF-8" << 2 << "图标文件 /missing/icon.png 不存在";
    // An icon may be a file or the name of an icon, so a bare word is not a mistake in itself.
    // With a picture's suffix, "logo.svg" is taken as a file and reported missing, not accepted as
    // an icon name that nothing would match.
    QTest::newRow("missing picture by its file name")
        << QStringList{"install", "@basic", "--icon", "logo.svg"} << "en_US.UTF-8" << 2
        << "The icon file logo.svg does not exist.";
}

// Runs one row in a sandbox of its own. The program's streams are kept apart, so a failure told in
// standard output would not pass: with status 1 or 2 the fragment is looked for in standard error
// alone.
void TestCommandLine::statusAndMessages()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, language);
    QFETCH(int, status);
    QFETCH(QString, output);

    Sandbox box;
    // The name ends like a package's but the content is plain text, so the refusal in the "no
    // package" row has to come from reading the file and not from its suffix.
    const QString text = box.root() + QStringLiteral("/notes.AppImage");
    QVERIFY(writeFile(text, "just text\n"));
    // replaceInStrings works inside each argument and leaves rows without a placeholder as they
    // are, so the same two lines serve the whole table.
    arguments.replaceInStrings(QStringLiteral("@basic"), fixture(QStringLiteral("basic.AppImage")));
    arguments.replaceInStrings(QStringLiteral("@text"), text);
    const OrvexaRun result = runOrvexa(arguments, language);
    QCOMPARE(result.status, status);
    const QString where = status == 0 ? result.out : result.err;
    // Both streams go into the failure text, because a message that landed in the wrong stream is
    // the first thing to look for when this fails.
    QVERIFY2(where.contains(output), qPrintable(result.out + result.err));
    // Nothing was installed by any of them.
    QVERIFY(!QFileInfo::exists(box.dataHome() + QStringLiteral("/applications")));
}

// One rule for every message, Qt's own among them: Chinese under zh_*, English under every other
// locale, C and POSIX too; a language the window names for its commands wins over the locale.
void TestCommandLine::messagesSpeakTheLocale_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output"); // expected in standard output, or in standard error when failing

    // Most rows pass no extra variables. The entries of the environment column are written
    // NAME=value and handed to runOrvexa beside the language, which is how a row can set a
    // language that disagrees with the locale.
    const QStringList none;
    QTest::newRow("help, C") << QStringList{"--help"} << "C" << none << 0 << "orvexa uninstall NAME";
    QTest::newRow("help, POSIX") << QStringList{"--help"} << "POSIX" << none << 0 << "orvexa uninstall NAME";
    QTest::newRow("help, C.UTF-8") << QStringList{"--help"} << "C.UTF-8" << none << 0
                                   << "orvexa uninstall NAME";
    QTest::newRow("help, zh_CN") << QStringList{"--help"} << "zh_CN.UTF-8" << none << 0
                                 << "orvexa uninstall 名称";
    QTest::newRow("help, zh_TW") << QStringList{"--help"} << "zh_TW.UTF-8" << none << 0
                                 << "每個命令都可以加上 --verbose";
    QTest::newRow("help, zh_HK") << QStringList{"--help"} << "zh_HK.UTF-8" << none << 0
                                 << "每個命令都可以加上 --verbose";
    QTest::newRow("help, de_DE is English")
        << QStringList{"--help"} << "de_DE.UTF-8" << none << 0 << "orvexa uninstall NAME";
    QTest::newRow("our message, C") << QStringList{"uninstall", "Nothing"} << "C" << none << 1
                                    << "No installed program named “Nothing”";
    QTest::newRow("our message, zh_CN") << QStringList{"uninstall", "Nothing"} << "zh_CN.UTF-8" << none << 1
                                        << "没有找到已安装的程序“Nothing”";
    // The value of --name is missing, a fault the option parser notices before any command runs.
    // Its text has to follow the same language rule as the program's own, and is followed by the
    // same hint to --help.
    QTest::newRow("Qt's message, C") << QStringList{"install", "--name"} << "C" << none << 2
                                     << "Missing value after '--name'. See orvexa --help for the usage.";
    QTest::newRow("Qt's message, zh_CN") << QStringList{"install", "--name"} << "zh_CN.UTF-8" << none << 2
                                         << "“--name”之后缺少值。用法见 orvexa --help。";
    QTest::newRow("Qt's message, zh_HK falls back to Taiwan's")
        << QStringList{"install", "--name"} << "zh_HK.UTF-8" << none << 2 << "缺少「--name」後的值。";
    // A package file given without a command means the window, which needs a display. With none
    // set, the program ends with status 1 and one line in the style other X programs use, in the
    // language of the locale.
    QTest::newRow("no display, C") << QStringList{"@basic"} << "C" << none << 1
                                   << "orvexa: cannot open display (DISPLAY is not set)";
    QTest::newRow("no display, POSIX") << QStringList{"@basic"} << "POSIX" << none << 1
                                       << "orvexa: cannot open display (DISPLAY is not set)";
    QTest::newRow("no display, zh_CN")
        << QStringList{"@basic"} << "zh_CN.UTF-8" << none << 1 << "orvexa: 无法打开显示（未设置 DISPLAY）";
    QTest::newRow("the window's language over C")
        << QStringList{"uninstall", "Nothing"} << "C" << QStringList{"ORVEXA_LANGUAGE=zh_CN"} << 1
        << "没有找到已安装的程序“Nothing”";
    QTest::newRow("the window's English over zh_CN")
        << QStringList{"uninstall", "Nothing"} << "zh_CN.UTF-8" << QStringList{"ORVEXA_LANGUAGE=en"} << 1
        << "No installed program named “Nothing”";
    // The value is a path and not the name of a language. It chooses nothing, so the locale
    // decides, and under C that gives English.
    QTest::newRow("a hostile language name chooses nothing")
        << QStringList{"uninstall", "Nothing"} << "C" << QStringList{"ORVEXA_LANGUAGE=../../../tmp/zh_CN"}
        << 1 << "No installed program named “Nothing”";
}

// Beyond finding the expected text, this test checks that an English answer holds no Chinese at
// all, so a single message left untranslated is noticed in a long help text. The reverse is not
// checked, because Chinese messages rightly contain command and option names in Latin letters.
void TestCommandLine::messagesSpeakTheLocale()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, language);
    QFETCH(QStringList, environment);
    QFETCH(int, status);
    QFETCH(QString, output);

    Sandbox box;
    arguments.replaceInStrings(QStringLiteral("@basic"), fixture(QStringLiteral("basic.AppImage")));
    const OrvexaRun result = runOrvexa(arguments, language, environment);
    QCOMPARE(result.status, status);
    const QString said = status == 0 ? result.out : result.err;
    // The expected text itself tells the row's language: one character from U+4E00 to U+9FFF makes
    // it a Chinese row. "orvexa uninstall NAME" has none, so that row is held to English; "orvexa
    // uninstall 名称" is not.
    QVERIFY2(said.contains(output), qPrintable(result.out + result.err));
    // Not a word of the other language, save the categories' Chinese names the help lists.
    const bool english = !output.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]")));
    if (english) {
        // Field 0 is the text before the first "Categories". When the word does not occur, as in a
        // short error message, section returns the whole text, so the check covers all of it.
        const QString rest = said.section(QStringLiteral("Categories"), 0, 0);
        QVERIFY2(!rest.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))),
                 qPrintable(said));
    }
}

// A word the program does not know is told in one line, as typed, with the word meant when one is
// close, and where the usage is; never the whole usage.
void TestCommandLine::mistypedWordsGetOneLine_data()
{
    // The line column is the whole of standard error apart from its final newline, so every word,
    // quotation mark and hint in it counts. A change to the wording of a message or of the hint
    // has to be made in these rows too.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("line");

    QTest::newRow("command with two letters swapped")
        << QStringList{"lsit"} << "zh_CN.UTF-8"
        << "orvexa: 未知的命令或选项“lsit”。你是想输入“list”吗？用法见 orvexa --help。";
    QTest::newRow("command missing a letter") << QStringList{"instal", "x.AppImage"} << "en_US.UTF-8"
                                              << "orvexa: Unknown command or option “instal”. Did you mean "
                                                 "“install”? See orvexa --help for the usage.";
    // No known word is near enough to "frobnicate", so the question is left out entirely, and the
    // hint to --help follows the first sentence directly.
    QTest::newRow("nothing close is guessed")
        << QStringList{"frobnicate"} << "zh_CN.UTF-8"
        << "orvexa: 未知的命令或选项“frobnicate”。用法见 orvexa --help。";
    QTest::newRow("option named with its dashes")
        << QStringList{"update", "--chek"} << "C.UTF-8"
        << "orvexa: Unknown option “--chek”. Did you mean “--check”? See orvexa --help for the usage.";
    QTest::newRow("option with one dash, as typed")
        << QStringList{"update", "-chek"} << "zh_CN.UTF-8"
        << "orvexa: 未知的选项“-chek”。你是想输入“--check”吗？用法见 orvexa --help。";
    // The parser gets "--nmae=Demo" as one argument, but the message names the part before the
    // equals sign. Both the mistyped option and the suggestion can then be read without the value.
    QTest::newRow("option with its value, named without it")
        << QStringList{"install", "x.AppImage", "--nmae=Demo"} << "zh_CN.UTF-8"
        << "orvexa: 未知的选项“--nmae”。你是想输入“--name”吗？用法见 orvexa --help。";
    // --purge-home is spelt correctly and exists, but belongs to uninstall. Under list it is
    // unknown, and suggestions come from the options of the command in use, so nothing is offered.
    QTest::newRow("option of another command is not offered")
        << QStringList{"list", "--purge-home"} << "zh_CN.UTF-8"
        << "orvexa: 未知的选项“--purge-home”。用法见 orvexa --help。";
    QTest::newRow("help mistyped")
        << QStringList{"--hlep"} << "zh_CN.UTF-8"
        << "orvexa: 未知的命令或选项“--hlep”。你是想输入“--help”吗？用法见 orvexa --help。";
    // The typed word is the first 7 of the 11 letters of "Development", four letters short, and is
    // still recognised. A category message ends with the list of categories where the others point
    // to --help, because the list is the answer the user needs; each one is given by its key and
    // its Chinese name.
    QTest::newRow("category cut short")
        << QStringList{"install", "x.AppImage", "--category", "Develop"} << "zh_CN.UTF-8"
        << "orvexa: 未知的类别“Develop”。你是想输入“Development”吗？类别（英文名或中文名均可）：Network "
           "网络应用, "
           "Chat 社交沟通, Audio 音乐欣赏, AudioVideo 视频播放, Graphics 图形图像, Game 游戏娱乐, Office "
           "办公学习, "
           "Translation 阅读翻译, Development 编程开发, System 系统管理, Other 其他应用";
}

// The comparison is with the complete standard error, not a part of it, so a usage text printed
// after the line would fail the row. Standard output has to stay empty, since a script may be
// reading it.
void TestCommandLine::mistypedWordsGetOneLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, language);
    QFETCH(QString, line);

    Sandbox box;
    const OrvexaRun result = runOrvexa(arguments, language);
    QCOMPARE(result.status, 2);
    QCOMPARE(result.err, line + QLatin1Char('\n'));
    QCOMPARE(result.out, QString());
}

// Each word has to end up as the same fixed key in the entry, whatever language it was written in.
// The last column ends with a semicolon so that the key is compared whole: "Game;" would not
// accept "Games;".
void TestCommandLine::categoryByEitherName_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("categories"); // the entry's Categories, as it starts

    QTest::newRow("key") << "Development"
                         << "zh_CN.UTF-8"
                         << "Development;";
    QTest::newRow("key in another case") << "development"
                                         << "en_US.UTF-8"
                                         << "Development;";
    QTest::newRow("Chinese name") << "编程开发"
                                  << "zh_CN.UTF-8"
                                  << "Development;";
    // The language of the word and of the run differ here and in the next row. The user's locale
    // decides how messages read, not which category names are understood.
    QTest::newRow("Chinese name in English") << "网络应用"
                                             << "en_US.UTF-8"
                                             << "Network;";
    QTest::newRow("Chinese name under C") << "社交沟通"
                                          << "C"
                                          << "Chat;";
    QTest::newRow("Traditional name") << "程式設計開發"
                                      << "zh_TW.UTF-8"
                                      << "Development;";
    // "Games" is the English label and "Game" the key that is written. The row shows that labels
    // are looked up as well, since the two are not the same word.
    QTest::newRow("English name") << "Games"
                                  << "en_US.UTF-8"
                                  << "Game;";
}

// Installs with the word and reads the entry the install wrote, then changes the category through
// set. Both commands take the same words, so a name accepted by one and refused by the other would
// show here.
void TestCommandLine::categoryByEitherName()
{
    QFETCH(QString, word);
    QFETCH(QString, language);
    QFETCH(QString, categories);

    Sandbox box;
    OrvexaRun result =
        runOrvexa({QStringLiteral("install"), fixture(QStringLiteral("basic.AppImage")),
                   QStringLiteral("--name"), QStringLiteral("Demo"), QStringLiteral("--category"), word},
                  language);
    QVERIFY2(result.status == 0, qPrintable(result.err));
    const QString entry = box.dataHome() + QStringLiteral("/applications/Demo.desktop");
    // The newline in front ties the match to the start of a line, so another key that ends in
    // "Categories" cannot satisfy it. What follows the first category is left open.
    QVERIFY2(QString::fromUtf8(readFile(entry)).contains(QStringLiteral("\nCategories=") + categories),
             readFile(entry).constData());

    // The same words change it again.
    result = runOrvexa({QStringLiteral("set"), QStringLiteral("Demo"), QStringLiteral("--category"),
                        QStringLiteral("系统管理")},
                       language);
    QVERIFY2(result.status == 0, qPrintable(result.err));
    // The second word is the Simplified Chinese name in every row, also under C and zh_TW, and has
    // to replace the category given at the install.
    QVERIFY(readFile(entry).contains("\nCategories=System;"));
}

// "echo" finds "Echo" when nothing else is called so; when several are, the user hears which.
void TestCommandLine::namesWithoutCase()
{
    Sandbox box;
    // The file names one.AppImage and two.AppImage differ so that both copies can stay side by
    // side, while the program names differ in case alone.
    QVERIFY(installBasic(box, QStringLiteral("one.AppImage"), QStringLiteral("Echo")));
    OrvexaRun result = runOrvexa({QStringLiteral("show"), QStringLiteral("echo")});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    // What is shown is the name as installed, not as asked for: "echo" is answered with "Echo".
    // The first line of show is the name, so the start of the output tells which program was
    // found.
    QVERIFY2(result.out.startsWith(QStringLiteral("name\tEcho\n")), qPrintable(result.out));

    QVERIFY(installBasic(box, QStringLiteral("two.AppImage"), QStringLiteral("ECHO")));
    // Written exactly, each is still its own.
    result = runOrvexa({QStringLiteral("show"), QStringLiteral("ECHO")});
    QVERIFY2(result.out.startsWith(QStringLiteral("name\tECHO\n")), qPrintable(result.out + result.err));
    result = runOrvexa({QStringLiteral("uninstall"), QStringLiteral("echo")});
    // With Echo and ECHO installed, "echo" matches neither exactly and both without case. The
    // command stops with status 1 and names the two, and the checks below confirm that neither
    // entry was removed as a guess.
    QCOMPARE(result.status, 1);
    QCOMPARE(
        result.err,
        QStringLiteral("orvexa: “echo”可以是多个程序：“Echo”、“ECHO”。请照大小写写出其中一个的名称。\n"));
    QVERIFY(QFileInfo::exists(box.dataHome() + QStringLiteral("/applications/Echo.desktop")));
    QVERIFY(QFileInfo::exists(box.dataHome() + QStringLiteral("/applications/ECHO.desktop")));
    result = runOrvexa({QStringLiteral("uninstall"), QStringLiteral("echo")}, QStringLiteral("en_US.UTF-8"));
    QVERIFY2(result.err.contains(QStringLiteral("“echo” could be any of several programs: “Echo”, “ECHO”.")),
             qPrintable(result.err));

    result = runOrvexa({QStringLiteral("uninstall"), QStringLiteral("ECHO")});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    // Once ECHO is gone, a single program is left that matches without case, so "eCHo" is no
    // longer ambiguous and is enough to uninstall Echo.
    result = runOrvexa({QStringLiteral("uninstall"), QStringLiteral("eCHo")});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QVERIFY(!QFileInfo::exists(box.dataHome() + QStringLiteral("/applications/Echo.desktop")));
}

// The headings are separated by tabs, because "PACKAGE SIZE" and "HOME SIZE" contain a space
// themselves. Scripts that cut the table have to split at the tab too.
void TestCommandLine::listHasHeaders_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("header");

    QTest::newRow("zh_CN") << "zh_CN.UTF-8"
                           << "名称\t版本\t软件包大小\t主目录大小\t启动项";
    QTest::newRow("en_US") << "en_US.UTF-8"
                           << "NAME\tVERSION\tPACKAGE SIZE\tHOME SIZE\tENTRY";
    QTest::newRow("C") << "C"
                       << "NAME\tVERSION\tPACKAGE SIZE\tHOME SIZE\tENTRY";
}

// One installed program gives two lines, the heading and its row. The row has to split into as
// many fields as the heading, five, so a value that is not known needs a placeholder instead of
// being left out.
void TestCommandLine::listHasHeaders()
{
    QFETCH(QString, language);
    QFETCH(QString, header);

    Sandbox box;
    QVERIFY(installBasic(box, QStringLiteral("basic.AppImage"), QStringLiteral("Demo")));
    OrvexaRun result = runOrvexa({QStringLiteral("list")}, language);
    QCOMPARE(result.status, 0);
    const QStringList lines = result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // This has to hold before the lines are picked by position; QCOMPARE leaves the test on a
    // mismatch, so lines.at(1) is not reached with too few of them.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.first(), header);
    // Every row has a value under every heading.
    QCOMPARE(lines.at(1).split(QLatin1Char('\t')).size(), header.split(QLatin1Char('\t')).size());
    QVERIFY(lines.at(1).startsWith(QStringLiteral("Demo\t")));
    // What scripts read stays as it was: no heading there.
    result = runOrvexa({QStringLiteral("list"), QStringLiteral("--json")}, language);
    QCOMPARE(QJsonDocument::fromJson(result.out.toUtf8()).array().size(), 1);
}

// A package that carries no update information is said to have none, not to be "unsupported".
void TestCommandLine::withoutUpdateInformationIsSaidSo()
{
    Sandbox box;
    QVERIFY(installBasic(box, QStringLiteral("basic.AppImage"), QStringLiteral("Demo")));
    // With --check and no name, update looks at the installed programs and answers with an array,
    // one object for each. Here that is Demo alone, hence first().
    OrvexaRun result =
        runOrvexa({QStringLiteral("update"), QStringLiteral("--check"), QStringLiteral("--json")});
    QCOMPARE(result.status, 0);
    const QJsonObject checked = QJsonDocument::fromJson(result.out.toUtf8()).array().first().toObject();
    // The state is a fixed word for other programs to compare, and the text beside it stays empty
    // because there is no error to explain.
    QCOMPARE(checked.value(QStringLiteral("state")).toString(), QStringLiteral("no-update-information"));
    QCOMPARE(checked.value(QStringLiteral("text")).toString(), QString());

    result = runOrvexa({QStringLiteral("update"), QStringLiteral("Demo"), QStringLiteral("--json")});
    // The check succeeds with status 0, since finding out was the task. A real update of the same
    // program is status 1, since nothing could be updated.
    QCOMPARE(result.status, 1);
    // While it runs, update prints one JSON object per line, and the last one carries the outcome.
    // The output is trimmed first, because with the final newline still there the last section
    // would be an empty string.
    const QJsonObject finished =
        QJsonDocument::fromJson(result.out.trimmed().section(QLatin1Char('\n'), -1).toUtf8()).object();
    QCOMPARE(finished.value(QStringLiteral("event")).toString(), QStringLiteral("finished"));
    QCOMPARE(finished.value(QStringLiteral("result")).toString(), QStringLiteral("no-update-information"));
}

// The settings that versions without an organisation kept in "Unknown Organization" are ours
// after the first start, once, even when several start at the same moment.
void TestCommandLine::oldSettingsFileMovedOnce()
{
    // The test sets up an old settings file, starts several programs at once and then looks at the
    // folder. The file has to arrive whole, exactly once, with no start failing or complaining.
    Sandbox box;
    const QString config = box.home() + QStringLiteral("/.config");
    const QString old = config + QStringLiteral("/Unknown Organization/orvexa.conf");
    const QString ours = config + QStringLiteral("/orvexa/orvexa.conf");
    // The address is never meant to be reached. It makes the content recognisable, so that a
    // default file written by one of the starts could not be mistaken for the moved one.
    const QByteArray settings = "[updates]\nreleasesApi=http://127.0.0.1:9/\n";
    QVERIFY(writeFile(old, settings));
    // A file of another program in the shared folder keeps it there.
    QVERIFY(writeFile(config + QStringLiteral("/Unknown Organization/other.conf"), "[a]\nb=1\n"));

    // All eight are started before any is waited for, so that they overlap while the old file is
    // still in place. Waiting inside this loop would run them one after another and test nothing
    // about the race.
    QList<QProcess *> starts;
    for (int i = 0; i < 8; ++i) {
        auto *start = new QProcess(this);
        // An empty XDG_CONFIG_HOME counts as not set, so the program falls back to ~/.config under
        // the sandbox's home, where the old file was put.
        start->setProcessEnvironment(
            orvexaEnvironment(QStringLiteral("zh_CN.UTF-8"), {QStringLiteral("XDG_CONFIG_HOME=")}));
        start->start(QStringLiteral(ORVEXA_RUNTIME_DIR "/orvexa"), {QStringLiteral("list")});
        starts << start;
    }
    // A start that lost the race must not show it: each ends with status 0 and prints nothing to
    // standard error. The processes have the test object as parent, so they are still freed if a
    // check leaves the test before qDeleteAll.
    for (QProcess *start : qAsConst(starts)) {
        QVERIFY(start->waitForFinished(60000));
        QCOMPARE(start->exitCode(), 0);
        QCOMPARE(start->readAllStandardError(), QByteArray());
    }
    qDeleteAll(starts);
    QCOMPARE(readFile(ours), settings);
    // The old file is gone, but its folder has to stay because other.conf of another program is
    // still in it.
    QVERIFY(!QFileInfo::exists(old));
    QVERIFY(QFileInfo::exists(config + QStringLiteral("/Unknown Organization/other.conf")));
    // Nothing written aside stays behind.
    QCOMPARE(QDir(config + QStringLiteral("/orvexa"))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("orvexa.conf")});

    // An old file that comes back later is not taken over the one in use.
    QVERIFY(writeFile(old, "[updates]\nreleasesApi=http://127.0.0.1:8/\n"));
    // The old file now names port 8 where the one in use names port 9, so the comparison below
    // would tell at once if the later file had been taken over. It is also left where it is and
    // not tidied away.
    QCOMPARE(runOrvexa({QStringLiteral("list")}, QStringLiteral("zh_CN.UTF-8"),
                       {QStringLiteral("XDG_CONFIG_HOME=")})
                 .status,
             0);
    QCOMPARE(readFile(ours), settings);
    QVERIFY(QFileInfo::exists(old));
}

// The first column builds a package with several faults at once, the second lists what the user
// should hear, most serious first. The number of entries in the second column is also the exact
// number of lines expected.
void TestCommandLine::installTellsTheHeaviestFirst_data()
{
    QTest::addColumn<QStringList>("options"); // of the fixture tool, elf kind
    QTest::addColumn<QStringList>("told");    // a word of each "orvexa: " line, in order

    // These options are common to the first two rows, which add their faults to them. The third
    // row leaves them out, because it needs a package without an AppRun.
    const QStringList app{"--shape", "appimagetool", "--app-id", "q", "--app-name", "Q"};
    // The faults are given to the tool in another order than they should be told: the misspelt
    // entry comes first in the options and last in the notices, the processor the other way round.
    // A program that reported them as it met them could not pass by chance.
    QTest::newRow("processor, then unreadable payload, then broken entry")
        << (app +
            QStringList{"--misspell-entry", "--runtime-carries", "old", "--comp", "zstd", "--machine", "3"})
        << QStringList{"i386", "无法解压 zstd", "本程序生成的启动项"};
    QTest::newRow("an unverifiable signature after the processor, before the rest")
        << (app + QStringList{"--signature", "@junk", "--machine", "3", "--entry-line", "NoDisplay=true",
                              "--misspell-entry"})
        << QStringList{"i386", "无法核对", "本程序生成的启动项", "不希望被集成"};
    // Where the entry is broken but an AppRun exists, the user is told that an entry will be
    // generated. Without an AppRun that would promise something that cannot start, so a single,
    // different notice is expected.
    QTest::newRow("broken entry without AppRun: no promise of our entry")
        << QStringList{"--png", "q.png"} << QStringList{"没有可以运行的 AppRun"};
}

// Builds the package, installs it and compares the notices by position. The install has to succeed
// in every row, however many notices there are.
void TestCommandLine::installTellsTheHeaviestFirst()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, told);
    Sandbox box;
    const QString junk = box.root() + QStringLiteral("/signature.asc");
    // The file has the frame of a PGP signature, and the row that uses it expects the notice that
    // the signature cannot be checked. It is written for every row, but only options containing
    // "@junk" refer to it.
    QVERIFY(writeFile(junk,
                      "-----BEGIN PGP SIGNATURE-----\nbm90IGEgc2lnbmF0dXJl\n-----END PGP SIGNATURE-----\n"));
    options.replaceInStrings(QStringLiteral("@junk"), junk);
    const QString package = box.root() + QStringLiteral("/weighed.AppImage");
    QString error;
    // makePackage fills in error when it fails, which separates a problem with the fixture tool
    // from a fault in the program under test.
    QVERIFY2(makePackage(package, QStringLiteral("elf"), options, &error), qPrintable(error));
    const OrvexaRun result = runOrvexa({QStringLiteral("install"), package});
    // Notices, not refusals: the package installs.
    QVERIFY2(result.status == 0, qPrintable(result.err));
    // Standard error may hold other output as well, so only lines with the program's own prefix
    // are counted as notices.
    QStringList lines;
    for (const QString &line : result.err.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("orvexa: ")))
            lines << line;
    }
    // The sizes are compared before the loop because the loop indexes lines by the positions of
    // told. An extra notice fails here as well, even if all the expected ones are there.
    QCOMPARE(lines.size(), told.size());
    for (int at = 0; at < told.size(); ++at)
        QVERIFY2(lines.at(at).contains(told.at(at)), qPrintable(lines.join(QLatin1Char('\n'))));
}

// Follows the settings all the way: from set into the entry and what show prints, and on to what
// the started program really receives. The same start is repeated after a reinstall and after the
// settings are taken back, so each change is seen in the running program and not just in a file.
void TestCommandLine::settingsReachTheProgram()
{
    Sandbox box;
    const QString data = box.dataHome();
    QCOMPARE(runOrvexa({QStringLiteral("install"), fixture(QStringLiteral("basic.AppImage")),
                        QStringLiteral("--name"), QStringLiteral("Demo")})
                 .status,
             0);
    const QString entry = data + QStringLiteral("/applications/Demo.desktop");
    // The entry is kept as it was right after the install, so that the change made by set can be
    // compared byte for byte.
    const QByteArray installedEntry = readFile(entry);
    // --args is one string that is split as a shell would split it: --scale 1.5 'two words' gives
    // three arguments. --env may be repeated, and a variable ends at its first equals sign, so
    // GREETING gets the value "a b=c".
    OrvexaRun result = runOrvexa({QStringLiteral("set"), QStringLiteral("Demo"), QStringLiteral("--args"),
                                  QStringLiteral("--scale 1.5 'two words'"), QStringLiteral("--env"),
                                  QStringLiteral("QT_SCALE_FACTOR=1.5"), QStringLiteral("--env"),
                                  QStringLiteral("GREETING=a b=c"), QStringLiteral("--gpu"),
                                  QStringLiteral("on"), QStringLiteral("--real-home"), QStringLiteral("on")});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    // The entry says it itself, in place: the same file, and every other line as installed.
    QVERIFY(!installedEntry.contains("\n["));
    // The new line goes to the very end, which is right because the check above showed there is no
    // second group: after another group's heading the key would belong to that group. Whether the
    // file ended in a newline is kept as it was.
    const QByteArray expectedEntry = installedEntry.endsWith('\n')
                                         ? installedEntry + "PrefersNonDefaultGPU=true\n"
                                         : installedEntry + "\nPrefersNonDefaultGPU=true";
    QCOMPARE(readFile(entry), expectedEntry);

    // Started from its entry, with a file to open.
    const auto start = [&]() {
        // The entry is read again at every start, so the later calls use whatever set or the
        // reinstall has written since.
        const QString text = QString::fromUtf8(readFile(entry));
        // Takes what follows the first "\nExec=" up to the end of that line and splits it at
        // blanks. This is enough as long as no path in the command contains a space; quoting is
        // not undone here.
        QStringList command = text.section(QStringLiteral("\nExec="), 1)
                                  .section(QLatin1Char('\n'), 0, 0)
                                  .split(QLatin1Char(' '));
        // A desktop would put the opened files in place of %F. The test does that by hand: it
        // drops the field code and appends one file, whose name has a space so that wrong
        // splitting on the way would show.
        command.removeAll(QStringLiteral("%F"));
        const QString log = box.root() + QStringLiteral("/started");
        // A log from an earlier start must not pass for this one's. If the program does not run at
        // all, there is then no file to read.
        QFile::remove(log);
        QByteArray output;
        const int status =
            run(command.first(), command.mid(1) << QStringLiteral("/tmp/a file.orvexademo"), &output,
                {QStringLiteral("ORVEXA_FIXTURE_LOG=") + log,
                 QStringLiteral("ORVEXA_FIXTURE_LOG_ENV=QT_SCALE_FACTOR,GREETING,DRI_PRIME")});
        // The log separates its items with a zero byte, so that spaces in them survive. Because it
        // ends with one too, the split yields a last empty string, which is why the expected lists
        // end in QString().
        QStringList started;
        for (const QByteArray &item : readFile(log).split('\0'))
            started << QString::fromUtf8(item);
        // The first item is left out of the comparison. When the start fails, the command's output
        // is returned instead, so that the failed QCOMPARE prints the reason.
        return status == 0 ? started.mid(1) : QStringList{QString::fromUtf8(output)};
    };
    // The saved arguments come before the opened file, and 'two words' arrives as one argument
    // without its quotes. HOME is the user's own because of --real-home, and DRI_PRIME=1 comes
    // from --gpu on; nobody set that variable by name.
    const QStringList expected{QStringLiteral("--scale"),
                               QStringLiteral("1.5"),
                               QStringLiteral("two words"),
                               QStringLiteral("/tmp/a file.orvexademo"),
                               QStringLiteral("HOME=") + box.home(),
                               QStringLiteral("APPIMAGE_EXTRACT_AND_RUN="),
                               QStringLiteral("QT_SCALE_FACTOR=1.5"),
                               QStringLiteral("GREETING=a b=c"),
                               QStringLiteral("DRI_PRIME=1"),
                               QString()};
    QCOMPARE(start(), expected);

    result = runOrvexa({QStringLiteral("show"), QStringLiteral("Demo"), QStringLiteral("--json")});
    QCOMPARE(result.status, 0);
    const QJsonObject settings =
        QJsonDocument::fromJson(result.out.toUtf8()).object().value(QStringLiteral("settings")).toObject();
    QCOMPARE(settings.value(QStringLiteral("arguments")).toVariant().toStringList(),
             (QStringList{QStringLiteral("--scale"), QStringLiteral("1.5"), QStringLiteral("two words")}));
    QCOMPARE(
        settings.value(QStringLiteral("environment")).toObject().value(QStringLiteral("GREETING")).toString(),
        QStringLiteral("a b=c"));
    QVERIFY(settings.value(QStringLiteral("realHome")).toBool());
    result = runOrvexa({QStringLiteral("show"), QStringLiteral("Demo")});
    // The text form puts the quotes back around the argument that needs them, so the line can be
    // given to --args again and splits into the same three arguments.
    QVERIFY2(result.out.contains(QStringLiteral("\nargs\t--scale 1.5 'two words'\n")),
             qPrintable(result.out));

    // Installing it again keeps them, and the entry written anew says the GPU again.
    result = runOrvexa({QStringLiteral("install"), fixture(QStringLiteral("basic.AppImage")),
                        QStringLiteral("--name"), QStringLiteral("Demo"), QStringLiteral("--replace")});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    // The reinstall writes the entry from the package again, and the package's own entry has no
    // GPU line. Finding the line there means the saved setting was applied a second time.
    QVERIFY(readFile(entry).contains("\nPrefersNonDefaultGPU=true\n"));
    QCOMPARE(start(), expected);

    // Taken back one by one.
    result = runOrvexa({QStringLiteral("set"), QStringLiteral("Demo"), QStringLiteral("--gpu"),
                        QStringLiteral("off"), QStringLiteral("--unset-env"), QStringLiteral("GREETING"),
                        QStringLiteral("--args"), QString(), QStringLiteral("--real-home"),
                        QStringLiteral("off")});
    // An empty --args removes all saved arguments. QT_SCALE_FACTOR is not named in this command
    // and therefore stays, as the last start shows.
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QVERIFY(!readFile(entry).contains("PrefersNonDefaultGPU"));
    // With --real-home off, the program is back to its own home, named after the package file,
    // basic.AppImage, and not after the program name Demo.
    const QString home = data + QStringLiteral("/appimages/homes/basic.AppImage_home");
    // The fixture reports each variable it was asked about, with an empty value when it is not
    // set. "GREETING=" and "DRI_PRIME=" thus mean that the two are gone.
    QCOMPARE(start(),
             (QStringList{QStringLiteral("/tmp/a file.orvexademo"), QStringLiteral("HOME=") + home,
                          QStringLiteral("APPIMAGE_EXTRACT_AND_RUN="), QStringLiteral("QT_SCALE_FACTOR=1.5"),
                          QStringLiteral("GREETING="), QStringLiteral("DRI_PRIME="), QString()}));
}

// A program put on PATH runs as a command from wherever the user is, and goes with the program.
void TestCommandLine::commandOnPath()
{
    Sandbox box;
    const QString bin = box.home() + QStringLiteral("/.local/bin");
    // PATH is given explicitly, without ~/.local/bin, so that the notice about a folder missing
    // from PATH does not depend on the machine the tests run on.
    OrvexaRun result =
        runOrvexa({QStringLiteral("install"), fixture(QStringLiteral("launch-command.AppImage")),
                   QStringLiteral("--command"), QStringLiteral("tally")},
                  QStringLiteral("zh_CN.UTF-8"), {QStringLiteral("PATH=/usr/bin:/bin")});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QVERIFY2(result.out.contains(bin + QStringLiteral("/tally")), qPrintable(result.out));
    // ~/.local/bin was not there before, and so is not on this PATH yet: the user hears of it.
    QVERIFY2(result.err.contains(QStringLiteral("不在 PATH 中")), qPrintable(result.err));

    const QString work = box.root() + QStringLiteral("/work folder");
    // Both the folder and the file in it have a space in their names. The launcher is a shell
    // script, and a missing quotation mark in it would break one of the two.
    QVERIFY(QDir().mkpath(work));
    QVERIFY(writeFile(work + QStringLiteral("/my notes.txt"), "first line\nsecond line\n"));
    // Runs a command as if typed in the work folder. The shell gets the command as $0 and the
    // arguments as "$@", which keeps their spaces, and exec lets the command take the shell's
    // place, so the exit code that comes back is the command's own.
    const auto runCommand = [&](const QString &command, const QStringList &arguments, QByteArray *output) {
        QProcess process;
        QProcessEnvironment environment = orvexaEnvironment();
        environment.insert(QStringLiteral("PATH"), bin + QStringLiteral(":/usr/bin:/bin"));
        environment.insert(QStringLiteral("ORVEXA_FIXTURE_RUN"), QStringLiteral("1"));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(work);
        // As from a shell: found on PATH, not named by its path.
        process.start(QStringLiteral("/bin/sh"),
                      QStringList{QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$@\""), command} +
                          arguments);
        // A command that hangs or crashes gives -1, which is none of the codes the test expects,
        // so it cannot be taken for an ordinary exit.
        if (!process.waitForFinished(60000))
            return -1;
        *output = process.readAllStandardOutput() + process.readAllStandardError();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    const QString home = box.dataHome() + QStringLiteral("/appimages/homes/launch-command.AppImage_home");
    QByteArray output;
    // A relative file with a space, from the folder the user is in; its output is the caller's.
    QCOMPARE(runCommand(QStringLiteral("tally"), {QStringLiteral("my notes.txt")}, &output), 0);
    // Standard error is appended to the output, so a stray message from the launcher would break
    // this comparison. The file appears as "my notes.txt", the way it was typed, which shows that
    // the argument was handed on unchanged and the working folder was kept.
    QCOMPARE(output, QByteArray("my notes.txt: first line\nhome=") + home.toUtf8() + '\n');
    // Its exit status is the caller's too, and is no failure to tell about.
    QCOMPARE(runCommand(QStringLiteral("tally"), {QStringLiteral("--exit"), QStringLiteral("7")}, &output),
             7);

    // Settings reach it as they reach the entry's start.
    result = runOrvexa({QStringLiteral("set"), QStringLiteral("Tally"), QStringLiteral("--real-home"),
                        QStringLiteral("on"), QStringLiteral("--command"), QStringLiteral("tl")});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    // A program has one command at a time: giving it the name tl takes the old launcher tally away
    // instead of leaving both.
    QVERIFY(!QFileInfo::exists(bin + QStringLiteral("/tally")));
    QCOMPARE(runCommand(QStringLiteral("tl"), {QStringLiteral("my notes.txt")}, &output), 0);
    QVERIFY2(output.endsWith("home=" + box.home().toUtf8() + '\n'), output.constData());

    // A replace keeps it, and it starts the new copy.
    result = runOrvexa({QStringLiteral("install"), fixture(QStringLiteral("launch-command.AppImage")),
                        QStringLiteral("--replace")});
    // The replace is run without --command, so the launcher's name has to come from what was saved
    // for the program.
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QCOMPARE(runCommand(QStringLiteral("tl"), {QStringLiteral("my notes.txt")}, &output), 0);
    result = runOrvexa({QStringLiteral("show"), QStringLiteral("Tally"), QStringLiteral("--json")});
    QCOMPARE(
        QJsonDocument::fromJson(result.out.toUtf8()).object().value(QStringLiteral("command")).toString(),
        bin + QStringLiteral("/tl"));

    // Off PATH and back; then it goes with the program, and the user's own programs stay.
    result =
        runOrvexa({QStringLiteral("set"), QStringLiteral("Tally"), QStringLiteral("--command"), QString()});
    // An empty name takes the command off PATH while the program stays installed. The next set can
    // therefore give it one again.
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QVERIFY(!QFileInfo::exists(bin + QStringLiteral("/tl")));
    // A file of the user's own now lies in the same folder. The listings below compare the
    // complete content of the folder, so they fail if this file is removed as well as if something
    // of the program is left.
    QVERIFY(writeFile(bin + QStringLiteral("/mine"), "#!/bin/sh\necho mine\n"));
    QCOMPARE(runOrvexa({QStringLiteral("set"), QStringLiteral("Tally"), QStringLiteral("--command"),
                        QStringLiteral("tally")})
                 .status,
             0);
    QCOMPARE(runOrvexa({QStringLiteral("uninstall"), QStringLiteral("Tally")}).status, 0);
    QCOMPARE(QDir(bin).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("mine")});

    // Deleting the entry by hand removes it at the next start, as it removes the rest.
    QCOMPARE(runOrvexa({QStringLiteral("install"), fixture(QStringLiteral("launch-command.AppImage")),
                        QStringLiteral("--command"), QStringLiteral("tally")})
                 .status,
             0);
    // The entry is deleted behind the program's back, so that no uninstall has run. The launcher,
    // still there at this point, would start a program the user has thrown away.
    QVERIFY(QFile::remove(box.dataHome() + QStringLiteral("/applications/Tally.desktop")));
    // Installing something unrelated is merely the next start of orvexa. It notices that Tally's
    // entry is gone and removes the launcher along with the rest.
    QCOMPARE(runOrvexa({QStringLiteral("install"), fixture(QStringLiteral("basic.AppImage")),
                        QStringLiteral("--name"), QStringLiteral("Other")})
                 .status,
             0);
    QCOMPARE(QDir(bin).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("mine")});
}

// The first three rows put a file where the launcher would go, and differ in whom it belongs to.
// An empty first column means that no file is placed there, and the test then asks for a name that
// is not allowed.
void TestCommandLine::commandNameTaken_data()
{
    QTest::addColumn<QByteArray>("there"); // what ~/.local/bin/tally holds before the install
    QTest::addColumn<QString>("message");

    QTest::newRow("the user's own program")
        << QByteArray("#!/bin/sh\necho mine\n") << "不是 Orvexa 放置的命令";
    // The marker line alone does not make a file ours, because the rest of it is not a launcher. A
    // check that trusted that line would overwrite a script the user wrote.
    QTest::newRow("ours, but the marker line only")
        << QByteArray("#!/bin/sh\n# orvexa-command: x\nrm -rf \"$HOME\"\n") << "不是 Orvexa 放置的命令";
    // This one has the marker and also a line that starts a package, so it counts as a launcher of
    // Orvexa. The package it names is another one, though, hence the different message.
    QTest::newRow("another program's launcher")
        << QByteArray("#!/bin/sh\n# orvexa-command: starts\nexec python3 '/x/runapp.py' --command "
                      "'/x/Other.AppImage' '/x/home' \"$@\"\n")
        << "已属于另一个已安装的程序";
    QTest::newRow("a bad name") << QByteArray() << "不能用作命令名称";
}

// A name that is taken stops the install before anything is copied, and leaves what is there alone.
void TestCommandLine::commandNameTaken()
{
    QFETCH(QByteArray, there);
    QFETCH(QString, message);
    Sandbox box;
    const QString taken = box.home() + QStringLiteral("/.local/bin/tally");
    if (!there.isEmpty())
        QVERIFY(writeFile(taken, there));
    // Without a file in place, the name asked for is "-rf", which begins with a dash and would be
    // read as options by most commands it is handed to.
    const OrvexaRun result = runOrvexa(
        {QStringLiteral("install"), fixture(QStringLiteral("launch-command.AppImage")),
         QStringLiteral("--command"), there.isEmpty() ? QStringLiteral("-rf") : QStringLiteral("tally")});
    QVERIFY(result.status != 0);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    // The file has to be byte for byte what it was. Together with the checks below, which find
    // neither the package's copy nor an entry, this shows that the install stopped before its
    // first change.
    QCOMPARE(readFile(taken), there);
    QVERIFY(!QFileInfo::exists(box.dataHome() + QStringLiteral("/appimages/launch-command.AppImage")));
    QVERIFY(!QFileInfo::exists(box.dataHome() + QStringLiteral("/applications/Tally.desktop")));
}

// Status separates two kinds of refusal: 2 when the name itself is reserved, whatever is on PATH,
// and 1 when the name would be allowed but a program already uses it. Only the second kind gives
// way to --command-over-path.
void TestCommandLine::commandsThatWouldStandIn_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("onPath");   // a program of that name is in a folder on PATH already
    QTest::addColumn<bool>("overPath"); // --command-over-path is given
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // in standard error; "@hidden" stands for that program

    const QString reserved = QStringLiteral("系统或 Orvexa 要用到这个命令");
    QTest::newRow("sudo would be asked for the password") << "sudo" << false << false << 2 << reserved;
    QTest::newRow("gpgv would vouch for signatures") << "gpgv" << false << false << 2 << reserved;
    QTest::newRow("python3 would run every entry") << "python3" << false << false << 2 << reserved;
    QTest::newRow("orvexa would be run for ours") << "orvexa" << false << false << 2 << reserved;
    QTest::newRow("nor any orvexa- tool") << "orvexa-launch-doctor" << false << false << 2 << reserved;
    QTest::newRow("nor a tool Orvexa runs") << "unsquashfs" << false << false << 2 << reserved;
    // Reserved names are compared without regard to case, so writing one in capitals does not get
    // past the list.
    QTest::newRow("case makes no other command") << "SUDO" << false << false << 2 << reserved;
    QTest::newRow("env, which scripts start through") << "env" << false << false << 2 << reserved;
    // The option that permits hiding a program does not extend to reserved names. The status stays
    // 2 even though a sudo is on PATH and the user asked for it.
    QTest::newRow("reserved even when asked to hide") << "sudo" << true << true << 2 << reserved;
    QTest::newRow("a program on PATH is not hidden unasked")
        << "nvim" << true << false << 1 << "会遮住 PATH 中已有的 @hidden";
    QTest::newRow("hidden when the user asks for it") << "nvim" << true << true << 0 << "";
}

// A launcher early on PATH stands in for whatever has its name: refused for what the system and
// Orvexa rely on, and for a program already there unless the user asks, by install and set alike.
void TestCommandLine::commandsThatWouldStandIn()
{
    // Every row goes through install, and the refused ones go through set as well, with the same
    // status and message expected from both. A rule enforced in one command but forgotten in the
    // other would therefore show.
    QFETCH(QString, command);
    QFETCH(bool, onPath);
    QFETCH(bool, overPath);
    QFETCH(int, status);
    QFETCH(QString, message);

    Sandbox box;
    const QString system = box.root() + QStringLiteral("/system-bin");
    const QString hidden = system + QLatin1Char('/') + command;
    QVERIFY(QDir().mkpath(system));
    if (onPath) {
        QVERIFY(writeFile(hidden, "#!/bin/sh\necho the system's\n"));
        // The file has to be executable, because a search along PATH passes over files that are
        // not. Without this the program would count as absent and there would be nothing to hide.
        QVERIFY(QFile::setPermissions(hidden, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    // The message has to name the full path of the program that would be hidden. That path lies in
    // the sandbox, so it can be filled in only now.
    message.replace(QStringLiteral("@hidden"), hidden);
    const QString bin = box.home() + QStringLiteral("/.local/bin");
    // As Debian's ~/.profile gives it once ~/.local/bin exists: first.
    const QStringList environment{QStringLiteral("PATH=") + bin + QLatin1Char(':') + system +
                                  QStringLiteral(":/usr/bin:/bin")};
    const QStringList overPathOption =
        overPath ? QStringList{QStringLiteral("--command-over-path")} : QStringList();
    const QString launcher = bin + QLatin1Char('/') + command;

    OrvexaRun result =
        runOrvexa(QStringList{QStringLiteral("install"), fixture(QStringLiteral("launch-command.AppImage")),
                              QStringLiteral("--command"), command} +
                      overPathOption,
                  QStringLiteral("zh_CN.UTF-8"), environment);
    QVERIFY2(result.status == status, qPrintable(result.err));
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QCOMPARE(QFileInfo::exists(launcher), status == 0);
    // In the single row that succeeds, the command is asked for a second time without
    // --command-over-path. The launcher found first on PATH is now the program's own, and must not
    // be taken for a foreign program that is in the way.
    if (status == 0) {
        QVERIFY(readFile(launcher).contains("# orvexa-command:"));
        // The replace keeps it, unasked: it is the launcher the user asked for.
        result = runOrvexa({QStringLiteral("install"), fixture(QStringLiteral("launch-command.AppImage")),
                            QStringLiteral("--replace"), QStringLiteral("--command"), command},
                           QStringLiteral("zh_CN.UTF-8"), environment);
        QVERIFY2(result.status == 0, qPrintable(result.err));
        QVERIFY(QFileInfo::exists(launcher));
        return;
    }
    // The refused install left no entry behind. That is also why the plain install that follows
    // needs no --replace.
    QVERIFY(!QFileInfo::exists(box.dataHome() + QStringLiteral("/applications/Tally.desktop")));

    result = runOrvexa({QStringLiteral("install"), fixture(QStringLiteral("launch-command.AppImage"))},
                       QStringLiteral("zh_CN.UTF-8"), environment);
    QVERIFY2(result.status == 0, qPrintable(result.err));
    result = runOrvexa(
        QStringList{QStringLiteral("set"), QStringLiteral("Tally"), QStringLiteral("--command"), command} +
            overPathOption,
        QStringLiteral("zh_CN.UTF-8"), environment);
    QVERIFY2(result.status == status, qPrintable(result.err));
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    // After the refusal by set there is neither a launcher nor anything else in the folder, hidden
    // files included, so nothing half written is left under another name.
    QVERIFY(!QFileInfo::exists(launcher));
    QVERIFY(QDir(bin).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A variable that makes the loader take other libraries is kept, and the user hears what it does.
void TestCommandLine::loaderVariablesAreTakenWithAWord()
{
    Sandbox box;
    QVERIFY(installBasic(box, QStringLiteral("basic.AppImage"), QStringLiteral("Basic")));
    // Three variables are set in one command, two of which the loader reads. The third shows that
    // the warning is tied to particular names and not to --env in general.
    const OrvexaRun result = runOrvexa(
        {QStringLiteral("set"), QStringLiteral("Basic"), QStringLiteral("--env"),
         QStringLiteral("LD_PRELOAD=/opt/lib/libfix.so"), QStringLiteral("--env"),
         QStringLiteral("LD_LIBRARY_PATH=/opt/lib"), QStringLiteral("--env"), QStringLiteral("GREETING=hi")},
        QStringLiteral("en_US.UTF-8"));
    QVERIFY2(result.status == 0, qPrintable(result.err));
    const QStringList warnings = result.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One warning for each of the two loader variables, none for GREETING. They come sorted by
    // name: LD_LIBRARY_PATH is told first although it was given second.
    QCOMPARE(warnings.size(), 2);
    QVERIFY2(warnings.at(0).startsWith(QStringLiteral("orvexa: ")) &&
                 warnings.at(0).contains(QStringLiteral("LD_LIBRARY_PATH")) &&
                 warnings.at(0).contains(QStringLiteral("librar")),
             qPrintable(result.err));
    QVERIFY2(warnings.at(1).contains(QStringLiteral("LD_PRELOAD")), qPrintable(result.err));
    const QJsonObject environment =
        QJsonDocument::fromJson(
            runOrvexa({QStringLiteral("show"), QStringLiteral("Basic"), QStringLiteral("--json")})
                .out.toUtf8())
            .object()
            .value(QStringLiteral("settings"))
            .toObject()
            .value(QStringLiteral("environment"))
            .toObject();
    // A warning is not a refusal: both values have to be stored exactly as given.
    QCOMPARE(environment.value(QStringLiteral("LD_PRELOAD")).toString(),
             QStringLiteral("/opt/lib/libfix.so"));
    QCOMPARE(environment.value(QStringLiteral("LD_LIBRARY_PATH")).toString(), QStringLiteral("/opt/lib"));
}

// What show prints is one line per label, whatever the values hold: a record other tools may edit,
// and settings the user typed, cannot add lines of their own.
void TestCommandLine::showKeepsEachValueOnItsLine()
{
    Sandbox box;
    QVERIFY(installBasic(box, QStringLiteral("basic.AppImage"), QStringLiteral("Basic")));
    // Each value carries a newline followed by text in the form of a line of show, such as
    // "real-home", a tab and "on". Printed as they are, they would add false settings to the
    // output.
    OrvexaRun result = runOrvexa({QStringLiteral("set"), QStringLiteral("Basic"), QStringLiteral("--env"),
                                  QStringLiteral("GREETING=hi\nreal-home\ton"), QStringLiteral("--args"),
                                  QStringLiteral("'--a\nno-sandbox\ton' plain")});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    const QString record = box.dataHome() + QStringLiteral("/appimages/records/basic.AppImage.json");
    QJsonObject stored = QJsonDocument::fromJson(readFile(record)).object();
    // An empty object would mean that the record was not found or not readable. Writing it back
    // with two added keys would then test a broken record and not an edited one.
    QVERIFY(!stored.isEmpty());
    // Besides a tab, the value has two characters that some readers take for the end of a line:
    // the carriage return and U+2028, the line separator. Escaping the newline alone would not be
    // enough.
    stored.insert(QStringLiteral("homepage"), QStringLiteral("https://x.test/\rversion\t9.9\u2028gpu\ton"));
    // This value looks as if it were quoted already. Printed unchanged, a shell would read it back
    // as a plain 1, so it has to be quoted once more.
    stored.insert(QStringLiteral("version"), QStringLiteral("$'1'"));
    QVERIFY(writeFile(record, QJsonDocument(stored).toJson()));

    result = runOrvexa({QStringLiteral("show"), QStringLiteral("Basic")});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QStringList labels;
    QMap<QString, QString> values;
    // The label is everything before the first tab, the value everything after it. The labels are
    // kept in a list as well as a map, because in the map a repeated label would silently replace
    // the first one.
    for (const QString &line : result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        labels << line.section(QLatin1Char('\t'), 0, 0);
        values.insert(labels.last(), line.section(QLatin1Char('\t'), 1));
    }
    QCOMPARE(labels, (QStringList{"name", "version", "homepage", "entry", "package", "home", "command",
                                  "installed-at", "update-information", "update-source", "previous-version",
                                  "window-class", "log", "args", "env", "real-home", "no-sandbox", "gpu",
                                  "learn-window-class"}));
    // All three settings were imitated in the values above, and all three have to read as they
    // really are.
    QCOMPARE(values.value("real-home"), QStringLiteral("off"));
    QCOMPARE(values.value("no-sandbox"), QStringLiteral("off"));
    QCOMPARE(values.value("gpu"), QStringLiteral("off"));
    // Written as a shell reads it back, escapes and all.
    QCOMPARE(values.value("homepage"), QStringLiteral("$'https://x.test/\\rversion\\t9.9\\u2028gpu\\ton'"));
    // Inside $'…' each quotation mark of the value gets a backslash, so the value $'1' is printed
    // as $'$\'1\''.
    QCOMPARE(values.value("version"), QStringLiteral("$'$\\'1\\''"));
    QCOMPARE(values.value("env"), QStringLiteral("$'GREETING=hi\\nreal-home\\ton'"));
    // Quoting is done argument by argument: the first one holds a newline and a tab and needs it,
    // while "plain" stays bare.
    QCOMPARE(values.value("args"), QStringLiteral("$'--a\\nno-sandbox\\ton' plain"));
    QByteArray echoed;
    // The proof by a real shell: bash reads the printed form back and has to return the original
    // bytes. It is run as bash because not every sh knows the $'…' form.
    QCOMPARE(run(QStringLiteral("/bin/bash"),
                 {QStringLiteral("-c"), QStringLiteral("printf %s ") + values.value("env")}, &echoed),
             0);
    QCOMPARE(echoed, QByteArray("GREETING=hi\nreal-home\ton"));
}

// Changes name, category, icon and sandbox in a single set and reads the result from the entry.
// The entry's file name is a second, separate thing: it stays 回声.desktop although the program is
// now called Echo Two.
void TestCommandLine::setChangesWhatTheLauncherShows()
{
    Sandbox box;
    QCOMPARE(runOrvexa({QStringLiteral("install"), fixture(QStringLiteral("rich.AppImage"))}).status, 0);
    const QString entry = box.dataHome() + QStringLiteral("/applications/回声.desktop");
    const QString picture = box.root() + QStringLiteral("/mine.png");
    // A picture of one plain colour can be recognised again from a single pixel, even if it was
    // converted or resized on the way.
    QVERIFY(writePng(picture, Qt::magenta));
    const OrvexaRun result =
        runOrvexa({QStringLiteral("set"), QStringLiteral("回声"), QStringLiteral("--name"),
                   QStringLiteral("Echo Two"), QStringLiteral("--category"), QStringLiteral("Office"),
                   QStringLiteral("--icon"), picture, QStringLiteral("--no-sandbox"), QStringLiteral("on")});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    // The same entry file, so that pins stay; what it shows is new.
    const QString text = QString::fromUtf8(readFile(entry));
    QVERIFY2(text.contains(QStringLiteral("\nName=Echo Two\n")), qPrintable(text));
    // A desktop prefers the name in its own language. If the package's Name[zh_CN] stayed, a
    // Chinese desktop would go on showing the old name whatever Name says.
    QVERIFY(!text.contains(QStringLiteral("Name[zh_CN]=回声")));
    QVERIFY(text.contains(QStringLiteral("\nCategories=Office;")));
    const QString icon = text.section(QStringLiteral("\nIcon="), 1).section(QLatin1Char('\n'), 0, 0);
    // The entry points at a copy inside the data home, not at the file the user named, so the icon
    // survives when that file is moved or deleted.
    QVERIFY2(icon.startsWith(box.dataHome() + QStringLiteral("/appimages/icons/")), qPrintable(icon));
    QCOMPARE(QImage(icon).pixelColor(1, 1), QColor(Qt::magenta));
    // The program is found by its new name. The entry path in the answer proves that it is the
    // same installation and not a second one.
    const QJsonObject shown =
        QJsonDocument::fromJson(
            runOrvexa({QStringLiteral("show"), QStringLiteral("Echo Two"), QStringLiteral("--json")})
                .out.toUtf8())
            .object();
    QCOMPARE(shown.value(QStringLiteral("entry")).toString(), entry);
    QVERIFY(shown.value(QStringLiteral("settings")).toObject().value(QStringLiteral("noSandbox")).toBool());
}

// One program's whole life in a single sandbox: installed with its defaults, listed, refused,
// replaced and uninstalled. The steps build on each other, so their order matters, and the file
// written into the home early on is the witness that the user's data outlives them all.
void TestCommandLine::installListReplaceUninstall()
{
    Sandbox box;
    const QString data = box.dataHome();
    const QString source = box.root() + QStringLiteral("/downloads/echo.AppImage");
    QVERIFY(QDir().mkpath(QFileInfo(source).path()));
    QVERIFY(QFile::copy(fixture(QStringLiteral("rich.AppImage")), source));

    // Defaults from the package's own data.
    OrvexaRun result = runOrvexa({QStringLiteral("install"), source});
    QCOMPARE(result.status, 0);
    QVERIFY2(result.out.contains(QStringLiteral("已安装“回声”")), qPrintable(result.out + result.err));
    const QString entry = data + QStringLiteral("/applications/回声.desktop");
    QVERIFY(QFileInfo(entry).isFile());

    result = runOrvexa({QStringLiteral("list"), QStringLiteral("--json")});
    QCOMPARE(result.status, 0);
    const QJsonArray list = QJsonDocument::fromJson(result.out.toUtf8()).array();
    QCOMPARE(list.size(), 1);
    const QJsonObject program = list.first().toObject();
    QCOMPARE(program.value(QStringLiteral("name")).toString(), QStringLiteral("回声"));
    QCOMPARE(program.value(QStringLiteral("version")).toString(), QStringLiteral("2.1.0"));
    QCOMPARE(program.value(QStringLiteral("entry")).toString(), entry);
    QCOMPARE(program.value(QStringLiteral("packageSize")).toInt(), int(QFileInfo(source).size()));
    QVERIFY(program.value(QStringLiteral("recorded")).toBool());
    // The home is taken from what list reports and used for the rest of the test, so a wrong path
    // in that answer would make the later checks on the file fail.
    const QString home = program.value(QStringLiteral("home")).toString();
    QVERIFY(writeFile(home + QStringLiteral("/settings"), "mine"));

    // The same name again: refused without --replace, then replaced keeping home and entry file.
    const QString newer = box.root() + QStringLiteral("/downloads/echo-2.AppImage");
    // The second package has another file name but the same program name, which is what makes it a
    // replacement. Being refused without --replace shows that the name decides, not the file.
    QVERIFY(QFile::copy(fixture(QStringLiteral("rich-i386.AppImage")), newer));
    result = runOrvexa({QStringLiteral("install"), newer});
    QCOMPARE(result.status, 1);
    QVERIFY2(result.err.contains(QStringLiteral("--replace")), qPrintable(result.err));
    result = runOrvexa({QStringLiteral("install"), newer, QStringLiteral("--replace")});
    QCOMPARE(result.status, 0);
    QCOMPARE(readFile(home + QStringLiteral("/settings")), QByteArray("mine"));
    // Exactly one entry, under its old file name: the replacement neither added a second one nor
    // renamed the first.
    QCOMPARE(QDir(data + QStringLiteral("/applications")).entryList({QStringLiteral("*.desktop")}),
             QStringList{QStringLiteral("回声.desktop")});
    // The old copy is removed because the new one has a different file name and does not simply
    // overwrite it.
    QVERIFY(!QFileInfo::exists(data + QStringLiteral("/appimages/echo.AppImage")));
    QVERIFY(QFileInfo(data + QStringLiteral("/appimages/echo-2.AppImage")).isExecutable());

    QByteArray type;
    const QString document = box.root() + QStringLiteral("/a.echo");
    QVERIFY(writeFile(document, "x"));
    // Asks the desktop's own tool instead of looking for the file that was written. The type is
    // found only if the package's definition is in place and the MIME database was rebuilt.
    QCOMPARE(run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("filetype"), document},
                 &type),
             0);
    QCOMPARE(type.trimmed(), QByteArray("application/x-echo-session"));

    // Uninstalling leaves nothing of the program but, by default, its home folder.
    result = runOrvexa({QStringLiteral("uninstall"), QStringLiteral("回声")});
    QCOMPARE(result.status, 0);
    QVERIFY2(result.out.contains(QStringLiteral("已卸载“回声”")), qPrintable(result.out + result.err));
    QStringList left;
    // Hidden is needed for names that start with a dot, such as .lock. System adds entries that
    // are not ordinary files, such as links that lead nowhere, so a dangling link would be found
    // too.
    QDirIterator files(data, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        // Cuts off the data home and the slash after it, so that the paths below can be written
        // relative to it, as in "appimages/runapp.py".
        const QString path = files.next().mid(data.size() + 1);
        // What stays: the launcher script and its body, the data home's lock and the room kept for a
        // journal, the home folder's file, and the databases' own caches.
        if (path != QLatin1String("appimages/runapp.py") &&
            path != QLatin1String("appimages/runapp_body.py") && path != QLatin1String("appimages/.lock") &&
            path != QLatin1String("appimages/.journal-space") &&
            !path.startsWith(QLatin1String("appimages/homes/")) && !path.startsWith(QLatin1String("mime/")) &&
            path != QLatin1String("applications/mimeinfo.cache"))
            left << path;
    }
    // The unexpected paths are collected and compared with an empty list, so a failure shows what
    // was left over and not merely that something was.
    QCOMPARE(left, QStringList());
    // The walk above passes over everything below mime/, where the databases keep their caches.
    // The definitions that packages install are there as well, so that folder is checked by
    // itself.
    QVERIFY(QDir(data + QStringLiteral("/mime/packages")).entryList(QDir::Files).isEmpty());
    QCOMPARE(run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("filetype"), document},
                 &type),
             0);
    QVERIFY2(!type.contains("x-echo-session"), type.constData());
    QCOMPARE(readFile(home + QStringLiteral("/settings")), QByteArray("mine"));
    // With nothing installed, list prints nothing at all, not even its heading.
    QCOMPARE(runOrvexa({QStringLiteral("list")}).out, QString());
}

// Log lines can be asked for in two ways, through the program's own option or through the variable
// Qt reads for its logging rules. Both have to have the same effect.
void TestCommandLine::logOnlyWhenAskedFor_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<bool>("logged");

    QTest::newRow("quiet by default") << QStringList() << QStringList() << false;
    QTest::newRow("--verbose") << QStringList{"--verbose"} << QStringList() << true;
    QTest::newRow("QT_LOGGING_RULES")
        << QStringList() << QStringList{"QT_LOGGING_RULES=*.debug=true"} << true;
}

// Compares a quiet run with one where logging is on. The two texts searched for appear in log
// lines only, one from loading the package and one from installing it, so both stages are covered.
void TestCommandLine::logOnlyWhenAskedFor()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, environment);
    QFETCH(bool, logged);

    Sandbox box;
    const OrvexaRun install = runOrvexa(
        QStringList{"install", fixture(QStringLiteral("basic.AppImage")), "--name", "Quiet"} + options,
        QStringLiteral("zh_CN.UTF-8"), environment);
    QCOMPARE(install.status, 0);
    // Standard output is the same in every row: the log goes to standard error and does not
    // disturb a script that reads the result.
    QCOMPARE(install.out.trimmed(), QStringLiteral("已安装“Quiet”。"));
    // The load's and the install's log lines; the notice about the package's own entry is for the user.
    QCOMPARE(install.err.contains(QStringLiteral("tmpPath:")), logged);
    QCOMPARE(install.err.contains(QStringLiteral("----Desktop----")), logged);
    // A quiet install still has one line to say, a notice meant for the user. The count catches
    // any log line that slips through under another wording.
    if (!logged)
        QCOMPARE(install.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 1);
    const OrvexaRun uninstall =
        runOrvexa(QStringList{"uninstall", "Quiet"} + options, QStringLiteral("zh_CN.UTF-8"), environment);
    QCOMPARE(uninstall.status, 0);
    if (!logged)
        QCOMPARE(uninstall.err, QString());
}

// Covers a run that succeeds, one refused after reading the file and one that finds no temporary
// folder to work in. Each takes a different way out of the program, and the working folder has to
// be gone after all of them.
void TestCommandLine::installLeavesNoWorkingFolder_data()
{
    QTest::addColumn<QString>("package"); // "@basic", "@text" or a path
    QTest::addColumn<bool>("missingTemp");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");

    QTest::newRow("installed") << "@basic" << false << 0 << "";
    QTest::newRow("refused, named once") << "@text" << false << 1 << "orvexa: notes.AppImage: 该文件不是";
    QTest::newRow("temporary folder missing") << "@basic" << true << 1 << "文件或文件夹不存在";
}

void TestCommandLine::installLeavesNoWorkingFolder()
{
    QFETCH(QString, package);
    QFETCH(bool, missingTemp);
    QFETCH(int, status);
    QFETCH(QString, error);

    Sandbox box;
    const QString text = box.root() + QStringLiteral("/notes.AppImage");
    QVERIFY(writeFile(text, "just text\n"));
    package.replace(QStringLiteral("@basic"), fixture(QStringLiteral("basic.AppImage")));
    package.replace(QStringLiteral("@text"), text);
    // This path is named but not created, so the program fails when it tries to make its working
    // folder there.
    const QString missing = box.root() + QStringLiteral("/no-temp");
    // The variable is set in the test's own environment once the sandbox is ready and before the
    // program starts, which then has to meet the missing folder. encodeName gives the path in the
    // form the file system uses.
    if (missingTemp)
        qputenv("TMPDIR", QFile::encodeName(missing));
    const OrvexaRun result =
        runOrvexa({QStringLiteral("install"), package, QStringLiteral("--name"), QStringLiteral("X")});
    QCOMPARE(result.status, status);
    QVERIFY2(result.err.contains(error), qPrintable(result.err));
    if (missingTemp)
        QVERIFY2(result.err.contains(missing), qPrintable(result.err));
    // The refused package is named once, in front of the message, and not again within it. In the
    // other rows notes.AppImage is not part of the command and must not be mentioned.
    QCOMPARE(result.err.count(QStringLiteral("notes.AppImage")), package == text ? 1 : 0);
    // Nothing of the run stays in the temporary folder, whatever the outcome. (Qt may leave a
    // runtime folder there when XDG_RUNTIME_DIR is not set; that one is not the run's.)
    QCOMPARE(QDir(box.tmp()).entryList({QStringLiteral("Orvexa_*")}, QDir::AllEntries | QDir::Hidden),
             QStringList());
}

// An empty icon means that the option is not given. Paths starting with "../" are used from the
// folder Documents, the others from Downloads itself; the test chooses the folder by that prefix.
void TestCommandLine::relativePathsFromWhereTheUserIs_data()
{
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("icon");
    QTest::newRow("bare file name") << "Foo.AppImage"
                                    << "";
    QTest::newRow("./ and an icon in a subfolder") << "./Foo.AppImage"
                                                   << "pics/icon.png";
    QTest::newRow("from a sibling folder") << "../Downloads/Foo.AppImage"
                                           << "../Downloads/pics/icon.png";
}

void TestCommandLine::relativePathsFromWhereTheUserIs()
{
    QFETCH(QString, package);
    QFETCH(QString, icon);
    Sandbox box;
    const QString downloads = box.home() + QStringLiteral("/Downloads");
    QVERIFY(QDir().mkpath(downloads + QStringLiteral("/pics")));
    QVERIFY(QDir().mkpath(box.home() + QStringLiteral("/Documents")));
    QVERIFY(
        QFile::copy(fixture(QStringLiteral("basic.AppImage")), downloads + QStringLiteral("/Foo.AppImage")));
    QVERIFY(writePng(downloads + QStringLiteral("/pics/icon.png"), Qt::blue));
    // For example, "../Downloads/Foo.AppImage" is given while standing in ~/Documents and leads to
    // ~/Downloads/Foo.AppImage. Resolved against any other folder, such as that of the executable,
    // none of these paths would be found.
    const QString startFolder =
        package.startsWith(QLatin1String("../")) ? box.home() + QStringLiteral("/Documents") : downloads;
    QStringList arguments{QStringLiteral("install"), package};
    if (!icon.isEmpty())
        arguments << QStringLiteral("--icon") << icon;

    // The last argument is the folder the program is started in. Package and icon are both handed
    // over as typed, without being made absolute first.
    const OrvexaRun result = runOrvexa(arguments, QStringLiteral("zh_CN.UTF-8"), {}, startFolder);
    QVERIFY2(result.status == 0, qPrintable(result.err));
    const QString entry = box.dataHome() + QStringLiteral("/applications/Foo.desktop");
    QVERIFY(QFileInfo(box.dataHome() + QStringLiteral("/appimages/Foo.AppImage")).isExecutable());
    if (!icon.isEmpty()) {
        // Reads the icon's path from the entry and compares the file behind it with the original
        // byte for byte. A path that was merely copied from the command line into the entry would
        // lead nowhere from here.
        const QString copy = Core::readDesktopEntryValue(entry, QStringLiteral("Icon"));
        QCOMPARE(readFile(copy), readFile(downloads + QStringLiteral("/pics/icon.png")));
    }
}

// Follows one home from in use to left behind to deleted, with a second program installed all
// along. Kept must not appear in the list of homes and must still have its own home at the end.
void TestCommandLine::homeLeftByUninstallIsListedAndPurged()
{
    Sandbox box;
    const QString homes = box.dataHome() + QStringLiteral("/appimages/homes");
    QVERIFY(installBasic(box, QStringLiteral("Foo.AppImage"), QStringLiteral("Foo")));
    QVERIFY(installBasic(box, QStringLiteral("Kept.AppImage"), QStringLiteral("Kept")));
    const QString home = homes + QStringLiteral("/Foo.AppImage_home");
    // The file gives the home a known least size and a date of last use. Both are compared with
    // what the homes command reports.
    QVERIFY(writeFile(home + QStringLiteral("/settings"), QByteArray(3000, 's')));

    // Only homes of programs that are gone are listed.
    OrvexaRun result = runOrvexa({QStringLiteral("homes")});
    QCOMPARE(result.status, 0);
    QCOMPARE(result.out, QString());

    result = runOrvexa({QStringLiteral("uninstall"), QStringLiteral("Foo")});
    QCOMPARE(result.status, 0);
    QVERIFY(QFileInfo(home + QStringLiteral("/settings")).isFile());

    result = runOrvexa({QStringLiteral("homes")});
    QCOMPARE(result.status, 0);
    const QStringList lines = result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.first(), QStringLiteral("名称\t大小\t上次使用\t文件夹"));
    const QStringList columns = lines.at(1).split(QLatin1Char('\t'));
    QCOMPARE(columns.value(0), QStringLiteral("Foo.AppImage_home"));
    // The unit is enough here: 3000 bytes are above 1024, so the size is told in KiB. The exact
    // number is compared in the JSON form below.
    QVERIFY2(columns.value(1).contains(QStringLiteral("KiB")), qPrintable(lines.first()));
    QCOMPARE(columns.value(2),
             QFileInfo(home + QStringLiteral("/settings")).lastModified().date().toString(Qt::ISODate));
    QCOMPARE(columns.value(3), home);

    result = runOrvexa({QStringLiteral("homes"), QStringLiteral("--json")});
    QCOMPARE(result.status, 0);
    const QJsonArray list = QJsonDocument::fromJson(result.out.toUtf8()).array();
    QCOMPARE(list.size(), 1);
    const QJsonObject entry = list.first().toObject();
    QCOMPARE(entry.value(QStringLiteral("name")).toString(), QStringLiteral("Foo.AppImage_home"));
    QCOMPARE(entry.value(QStringLiteral("path")).toString(), home);
    // Counted as du counts it: the folder itself too.
    QVERIFY(entry.value(QStringLiteral("size")).toInt() >= 3000);
    QCOMPARE(qint64(entry.value(QStringLiteral("size")).toDouble()), duBytes(home));
    const QDateTime lastUsed =
        QDateTime::fromString(entry.value(QStringLiteral("lastUsed")).toString(), Qt::ISODate);
    QVERIFY(lastUsed.isValid());
    // The ISO form has no fractions of a second, while the file's time does. Up to one second of
    // difference is therefore no error.
    QVERIFY(qAbs(lastUsed.secsTo(QFileInfo(home + QStringLiteral("/settings")).lastModified())) <= 1);

    // Uninstalled, it cannot be named for uninstall any more; purge-home takes it away.
    result = runOrvexa({QStringLiteral("uninstall"), QStringLiteral("Foo"), QStringLiteral("--purge-home")});
    // Foo is no longer an installed program, so uninstall has nothing to find, even with
    // --purge-home. This is why a separate purge-home command takes the name of the folder.
    QCOMPARE(result.status, 1);
    result = runOrvexa({QStringLiteral("purge-home"), QStringLiteral("Foo.AppImage_home")});
    QCOMPARE(result.status, 0);
    QVERIFY2(result.out.contains(QStringLiteral("已删除主目录“Foo.AppImage_home”")), qPrintable(result.out));
    QVERIFY(!QFileInfo::exists(home));
    QVERIFY(QFileInfo(homes + QStringLiteral("/Kept.AppImage_home")).isDir());
    result = runOrvexa({QStringLiteral("homes"), QStringLiteral("--json")});
    QCOMPARE(QJsonDocument::fromJson(result.out.toUtf8()).array(), QJsonArray());
}

// Measuring a home means walking through all of its files, which can take long. The rows combine
// the two output forms with and without --sizes, and without it a home has to read as not
// measured, which is different from empty.
void TestCommandLine::listMeasuresHomesOnlyWhenAsked_data()
{
    QTest::addColumn<bool>("json");
    QTest::addColumn<bool>("sizes");
    QTest::newRow("json: a home not measured is null, not 0") << true << false;
    QTest::newRow("json --sizes: the home as du counts it") << true << true;
    QTest::newRow("text: a home not measured is -") << false << false;
    QTest::newRow("text --sizes: the home's size") << false << true;
}

// Expected sizes are worked out independently of the program under test, the package's from the
// file and the home's through duBytes.
void TestCommandLine::listMeasuresHomesOnlyWhenAsked()
{
    QFETCH(bool, json);
    QFETCH(bool, sizes);
    Sandbox box;
    QVERIFY(installBasic(box, QStringLiteral("Big.AppImage"), QStringLiteral("Big")));
    // The paths come from the program's own DataHome class, so the test follows the layout and
    // does not repeat it.
    const DataHome layout(box.dataHome());
    const QString home = layout.homeFolder(QStringLiteral("Big.AppImage"));
    // Large enough to tell from an empty folder in any unit the text uses.
    QVERIFY(writeFile(home + QStringLiteral("/data/blob"), QByteArray(3 << 20, 'x')));
    QStringList arguments{QStringLiteral("list")};
    if (json)
        arguments << QStringLiteral("--json");
    if (sizes)
        arguments << QStringLiteral("--sizes");
    const OrvexaRun result = runOrvexa(arguments);
    QCOMPARE(result.status, 0);
    const qint64 package = QFileInfo(layout.packageCopy(QStringLiteral("Big.AppImage"))).size();
    if (json) {
        const QJsonObject program = QJsonDocument::fromJson(result.out.toUtf8()).array().first().toObject();
        // JSON numbers are doubles; read that way and converted to qint64, a size is not cut to
        // the range of an int.
        QCOMPARE(qint64(program.value(QStringLiteral("packageSize")).toDouble()), package);
        // The key has to be there in both rows. A reader can then tell "not measured", which is
        // null, from an answer that does not know the field at all.
        QVERIFY(program.contains(QStringLiteral("homeSize")));
        if (sizes)
            QCOMPARE(qint64(program.value(QStringLiteral("homeSize")).toDouble()), duBytes(home));
        else
            QVERIFY(program.value(QStringLiteral("homeSize")).isNull());
        return;
    }
    // The header line, then the program's.
    const QStringList lines = result.out.trimmed().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    const QStringList columns = lines.at(1).split(QLatin1Char('\t'));
    // The heading has five columns, and the home's size is the fourth of them, at index 3. Without
    // --sizes a dash stands there, so the columns after it keep their places.
    QCOMPARE(columns.size(), 5);
    // As the program says it in its language.
    QCOMPARE(columns.at(3),
             sizes ? QLocale(QLocale::Chinese, QLocale::China).formattedDataSize(duBytes(home), 1)
                   : QStringLiteral("-"));
}

// The second column names the entry file that should be found, because two programs may look alike
// by name. An empty one means that no program may be found.
void TestCommandLine::findsTheProgramAmongMany_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("entry"); // the entry file of the program found, without ".desktop"
    QTest::newRow("by entry name") << "Tool"
                                   << "Tool";
    QTest::newRow("names that differ only in case are two programs") << "tool"
                                                                     << "tool";
    // A rename changes the name but not the entry file, so the program called Renamed is still
    // found in Old.desktop. A lookup that relied on file names alone would miss it.
    QTest::newRow("renamed: by the name its record and entry say") << "Renamed"
                                                                   << "Old";
    QTest::newRow("a name no program has") << "Nobody"
                                           << "";
}

// Three programs are really installed and 60 more are made by copying the files of the first. That
// is much quicker than 60 installs and still gives the lookup a crowd to choose from.
void TestCommandLine::findsTheProgramAmongMany()
{
    QFETCH(QString, asked);
    QFETCH(QString, entry);
    Sandbox box;
    QVERIFY(installBasic(box, QStringLiteral("Tool.AppImage"), QStringLiteral("Tool")));
    QVERIFY(installBasic(box, QStringLiteral("tool-lower.AppImage"), QStringLiteral("tool")));
    QVERIFY(installBasic(box, QStringLiteral("Old.AppImage"), QStringLiteral("Old")));
    QCOMPARE(runOrvexa({QStringLiteral("set"), QStringLiteral("Old"), QStringLiteral("--name"),
                        QStringLiteral("Renamed")})
                 .status,
             0);
    const DataHome layout(box.dataHome());
    // Many more programs, each an entry and a record as installs leave them, none of which may be taken
    // for the one asked for.
    const QByteArray toolEntry = readFile(layout.entryFile(QStringLiteral("Tool")));
    const QByteArray toolRecord = readFile(layout.recordFile(QStringLiteral("Tool.AppImage")));
    for (int i = 0; i < 60; ++i) {
        const QByteArray name = "Other" + QByteArray::number(i);
        // The copy of toolEntry is needed because replace changes the array it is called on. For i
        // = 7 the entry then names Other7.AppImage, and its name line reads "=Other7"; the newline
        // in the pattern keeps it to values that are exactly Tool.
        QVERIFY(writeFile(layout.entryFile(QString::fromLatin1(name)),
                          QByteArray(toolEntry)
                              .replace("Tool.AppImage", name + ".AppImage")
                              .replace("=Tool\n", "=" + name + "\n")));
        // The record gets the same new name in each place it is used: the package file, the
        // program's name in quotes and the path of the entry. Entry and record have to agree, or
        // the pair would not look like an installed program.
        QVERIFY(writeFile(layout.recordFile(QString::fromLatin1(name + ".AppImage")),
                          QByteArray(toolRecord)
                              .replace("Tool.AppImage", name + ".AppImage")
                              .replace("\"Tool\"", "\"" + name + "\"")
                              .replace("/Tool.desktop", "/" + name + ".desktop")));
        QVERIFY(QFile::copy(layout.packageCopy(QStringLiteral("Tool.AppImage")),
                            layout.packageCopy(QString::fromLatin1(name + ".AppImage"))));
    }
    // 63 programs below the header line.
    QCOMPARE(runOrvexa({QStringLiteral("list")}).out.count(QLatin1Char('\n')), 64);

    OrvexaRun result = runOrvexa({QStringLiteral("show"), asked, QStringLiteral("--json")});
    // Nobody must not match any of the 63 programs, neither for show nor for uninstall. The second
    // is tried as well because a wrong match there would delete something.
    if (entry.isEmpty()) {
        QCOMPARE(result.status, 1);
        QVERIFY2(result.err.contains(QStringLiteral("没有找到已安装的程序“%1”").arg(asked)),
                 qPrintable(result.err));
        QCOMPARE(runOrvexa({QStringLiteral("uninstall"), asked}).status, 1);
        return;
    }
    QCOMPARE(result.status, 0);
    // The path of the entry identifies the program beyond doubt: "Tool" and "tool" differ only
    // there and in the case of their names.
    QCOMPARE(QJsonDocument::fromJson(result.out.toUtf8()).object().value(QStringLiteral("entry")).toString(),
             layout.entryFile(entry));
    result = runOrvexa({QStringLiteral("uninstall"), asked});
    QCOMPARE(result.status, 0);
    QVERIFY(!QFileInfo::exists(layout.entryFile(entry)));
    // Only that one: 62 programs below the header line.
    QCOMPARE(runOrvexa({QStringLiteral("list")}).out.count(QLatin1Char('\n')), 63);
}

// Each row is a way a home can be tied to an installed program, or not. The column "left" says
// both whether homes lists the folder and whether purge-home may delete it, so the two commands
// have to agree.
void TestCommandLine::homesReachedThroughLinks_data()
{
    QTest::addColumn<QString>("folder"); // in homes/
    QTest::addColumn<bool>("left");      // listed as left behind, and deletable
    QTest::newRow("named by an entry through a link elsewhere: in use") << "Other.AppImage_home" << false;
    QTest::newRow("a link in homes/ to a home in use: in use") << "Alias.AppImage_home" << false;
    QTest::newRow("named by the record alone: in use") << "Linked.AppImage_home" << false;
    QTest::newRow("named by nobody: left behind") << "Left.AppImage_home" << true;
}

// All four folders are set up for every row, and the row picks the one to look at. Linked is the
// only program installed, so any refusal has to name it.
void TestCommandLine::homesReachedThroughLinks()
{
    QFETCH(QString, folder);
    QFETCH(bool, left);
    Sandbox box;
    QVERIFY(installBasic(box, QStringLiteral("Linked.AppImage"), QStringLiteral("Linked")));
    const DataHome layout(box.dataHome());
    const QString homes = layout.homes();
    // Other and Left are plain folders that belong to no install. The links and the changed entry
    // below put Other in use, while nothing points to Left.
    for (const QString &name : {QStringLiteral("Other.AppImage_home"), QStringLiteral("Left.AppImage_home")})
        QVERIFY(QDir().mkpath(homes + QLatin1Char('/') + name));
    // The entry names its home through a link outside the data home; its record names the one the
    // install made.
    const QString via = box.root() + QStringLiteral("/via");
    // The link's target comes first and its own path second. After this, "via" outside the data
    // home and Alias inside homes/ both lead to the Other folder, so comparing paths as text would
    // see three different homes.
    QVERIFY(QFile::link(homes + QStringLiteral("/Other.AppImage_home"), via));
    QVERIFY(QFile::link(homes + QStringLiteral("/Other.AppImage_home"),
                        homes + QStringLiteral("/Alias.AppImage_home")));
    const QString entry = layout.entryFile(QStringLiteral("Linked"));
    const QString package = layout.packageCopy(QStringLiteral("Linked.AppImage"));
    QByteArray text = readFile(entry);
    text.replace(QFile::encodeName(layout.homeFolder(QStringLiteral("Linked.AppImage"))),
                 QFile::encodeName(via));
    // Makes sure the replacement took place. Had the entry written its home in another form, the
    // text would be unchanged and the rows about links would pass without testing any.
    QVERIFY(text.contains(QFile::encodeName(via)));
    QVERIFY(writeFile(entry, text));

    const OrvexaRun result = runOrvexa({QStringLiteral("homes"), QStringLiteral("--json")});
    QCOMPARE(result.status, 0);
    QStringList listed;
    for (const QJsonValue &home : QJsonDocument::fromJson(result.out.toUtf8()).array())
        listed << home.toObject().value(QStringLiteral("name")).toString();
    // The folder is listed exactly when nobody uses it. Listing one that is in use would invite
    // the user to delete it.
    QCOMPARE(listed.contains(folder), left);
    const OrvexaRun purged = runOrvexa({QStringLiteral("purge-home"), folder});
    QCOMPARE(purged.status, left ? 0 : 1);
    if (!left)
        QVERIFY2(purged.err.contains(QStringLiteral("“Linked”仍在使用这个主目录")), qPrintable(purged.err));
    // exists() follows links, so for Alias this holds only while both the link and the home behind
    // it are still there.
    QCOMPARE(QFileInfo::exists(homes + QLatin1Char('/') + folder), !left);
    QVERIFY(QFileInfo(package).isFile());
}

// The home to be deleted may be named in several ways, and all of them lead to the same folder.
// The refused rows name something that exists but must not go, something that does not exist, or
// the wrong number of names.
void TestCommandLine::purgeHome_data()
{
    QTest::addColumn<QStringList>("arguments"); // after purge-home; @data is the data home, @home the user's
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // in standard output on success, else in standard error
    QTest::addColumn<bool>("leftGone");   // whether the left-behind home is gone afterwards

    QTest::newRow("by folder name") << QStringList{"Left.AppImage_home"} << 0 << "已删除主目录" << true;
    QTest::newRow("by package file name") << QStringList{"Left.AppImage"} << 0 << "已删除主目录" << true;
    QTest::newRow("by path") << QStringList{"@data/appimages/homes/Left.AppImage_home"} << 0 << "已删除主目录"
                             << true;
    // The test starts the program in the user's home, beside which the data home lies, so
    // "../data" leads there. The slash at the end, as a shell's completion adds it, must not
    // matter.
    QTest::newRow("by path relative to where the user is")
        << QStringList{"../data/appimages/homes/Left.AppImage_home/"} << 0 << "已删除主目录" << true;
    QTest::newRow("home of an installed program")
        << QStringList{"Kept.AppImage_home"} << 1 << "“Kept”仍在使用这个主目录" << false;
    QTest::newRow("home of an installed program, by path")
        << QStringList{"@data/appimages/homes/Kept.AppImage_home"} << 1 << "“Kept”仍在使用这个主目录"
        << false;
    QTest::newRow("folder outside homes/")
        << QStringList{"@home"} << 1 << "记录中的路径不属于 Orvexa" << false;
    QTest::newRow("homes/ itself") << QStringList{"@data/appimages/homes"} << 1 << "记录中的路径不属于 Orvexa"
                                   << false;
    // The path begins inside homes/ but leaves it again: from Left.AppImage_home four steps up
    // pass homes, appimages and the data home and end in the folder above it, where "home" is the
    // user's own. Judged by its beginning alone, the path would be accepted.
    QTest::newRow("climbing out of homes/")
        << QStringList{"@data/appimages/homes/Left.AppImage_home/../../../../home"} << 1
        << "记录中的路径不属于 Orvexa" << false;
    QTest::newRow("no such home") << QStringList{"Nothing.AppImage"} << 1
                                  << "没有找到主目录“Nothing.AppImage”" << false;
    QTest::newRow("no name") << QStringList() << 2 << "purge-home 需要" << false;
    QTest::newRow("two names") << QStringList{"Left.AppImage", "Kept.AppImage"} << 2 << "purge-home 需要"
                               << false;
}

// Prepares a home in use, one left behind and a user's home with a file in it, then runs one
// purge. What must not change is compared as a whole, in the rows that succeed as well as in those
// that are refused.
void TestCommandLine::purgeHome()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(bool, leftGone);

    Sandbox box;
    const QString homes = box.dataHome() + QStringLiteral("/appimages/homes");
    QVERIFY(installBasic(box, QStringLiteral("Kept.AppImage"), QStringLiteral("Kept")));
    QVERIFY(writeFile(homes + QStringLiteral("/Kept.AppImage_home/settings"), "kept"));
    // What an uninstall leaves: the folder alone.
    QVERIFY(writeFile(homes + QStringLiteral("/Left.AppImage_home/settings"), "left"));
    QVERIFY(writeFile(box.home() + QStringLiteral("/.bashrc"), "mine"));
    // The snapshots are taken after the last preparation and before the run, so any difference
    // found afterwards comes from purge-home.
    const QStringList userBefore = treeSnapshot(box.home());
    const QStringList keptBefore = treeSnapshot(homes + QStringLiteral("/Kept.AppImage_home"));

    arguments.replaceInStrings(QStringLiteral("@data"), box.dataHome());
    arguments.replaceInStrings(QStringLiteral("@home"), box.home());
    // Started in the user's home, so that a relative path has a known starting point and a mistake
    // in resolving it would hit the files that are being watched.
    const OrvexaRun result = runOrvexa(QStringList{QStringLiteral("purge-home")} + arguments,
                                       QStringLiteral("zh_CN.UTF-8"), {}, box.home());
    QCOMPARE(result.status, status);
    QVERIFY2((status == 0 ? result.out : result.err).contains(message), qPrintable(result.out + result.err));
    QCOMPARE(QFileInfo::exists(homes + QStringLiteral("/Left.AppImage_home")), !leftGone);
    QCOMPARE(treeSnapshot(box.home()), userBefore);
    QCOMPARE(treeSnapshot(homes + QStringLiteral("/Kept.AppImage_home")), keptBefore);
    // Deleting the last unused home must not take the folder homes/ with it, nor may the row that
    // names homes/ itself.
    QVERIFY(QFileInfo(homes).isDir());
}

void TestCommandLine::commandsLoadNoWidgetStack()
{
    // The dynamic loader lists what the executable brings in without running it.
    QProcess trace;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With this variable set, the dynamic loader prints the libraries it would load and ends
    // before the program's own code runs; ldd works the same way. Libraries the program might open
    // later by itself are not in that list.
    environment.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
    trace.setProcessEnvironment(environment);
    trace.start(QStringLiteral(ORVEXA_RUNTIME_DIR "/orvexa"), QStringList());
    QVERIFY(trace.waitForFinished());
    const QString loaded = QString::fromLocal8Bit(trace.readAllStandardOutput());
    // Shows that the listing worked at all. Without it, an empty output would pass the next check,
    // which merely looks for names that must be absent.
    QVERIFY2(loaded.contains(QLatin1String("libQt5Core")), qPrintable(loaded));
    const QRegularExpression windowLibraries(QStringLiteral("libQt5(Gui|Widgets|Svg)|libdtk"));
    QVERIFY2(!loaded.contains(windowLibraries), qPrintable(loaded));
}

// Given a file or --installed-programs, the command line hands over to the window program. No
// display is there, so its complaint about the display is the sign that it was really started.
void TestCommandLine::fileOpensTheWindowProgram_data()
{
    QTest::addColumn<bool>("wizardBeside");
    QTest::addColumn<QString>("argument"); // "@" for a package file
    QTest::addColumn<QString>("message");

    // The window program starts, and finds no display to open.
    QTest::newRow("window program beside") << true << "@"
                                           << "orvexa: 无法打开显示 :97";
    // Without the window program beside it, the command line itself has to say what is missing,
    // and name it.
    QTest::newRow("window program missing") << false << "@"
                                            << "orvexa-wizard：文件或文件夹不存在";
    // The list of installed programs, as an update notification opens it: the window, no command.
    QTest::newRow("the list of installed programs") << true << "--installed-programs"
                                                    << "orvexa: 无法打开显示 :97";
}

void TestCommandLine::fileOpensTheWindowProgram()
{
    QFETCH(bool, wizardBeside);
    QFETCH(QString, argument);
    QFETCH(QString, message);

    // The command line looks for the window beside itself, wherever it was started from.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(
        QFile::copy(QStringLiteral(ORVEXA_RUNTIME_DIR "/orvexa"), folder.filePath(QStringLiteral("orvexa"))));
    if (wizardBeside)
        QVERIFY(QFile::link(QStringLiteral(ORVEXA_RUNTIME_DIR "/orvexa-wizard"),
                            folder.filePath(QStringLiteral("orvexa-wizard"))));
    QProcess program;
    QProcessEnvironment environment = orvexaEnvironment();
    // Asks for the X11 platform explicitly and names a display on which no server is expected. The
    // window program then fails in a known way, whatever display the machine running the tests
    // has.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":97"));
    program.setProcessEnvironment(environment);
    program.start(folder.filePath(QStringLiteral("orvexa")),
                  {argument == QLatin1String("@") ? fixture(QStringLiteral("basic.AppImage")) : argument});
    QVERIFY(program.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    // The status is 1 in every row, so a failure inside the window program reaches the caller of
    // the command line and is not lost on the way.
    QCOMPARE(program.exitCode(), 1);
    QVERIFY2(err.contains(message), qPrintable(err));
}

// The guiless form creates a QCoreApplication and no connection to a display, so the tests run
// where there is none, as the program itself has to. The moc file is included below because the
// class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
