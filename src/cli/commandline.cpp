// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline.h"
#include "commandlinetools.h"

#include "commandlauncher.h"
#include "core.h"
#include "installedentry.h"
#include "installedprograms.h"
#include "keptversions.h"
#include "launchercategories.h"
#include "messagelanguage.h"
#include "programupdate.h"
#include "settingsfile.h"
#include "stopsignals.h"
#include "uninstallation.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QLoggingCategory>
#include <QTextStream>
#include <QTranslator>
#include <QVector>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace CommandLine {

// Handles the command line from the raw arguments to the exit status. wanted() decides between a
// command and the window; run() sets up logging, the application object and translations, then
// picks a handler by the first word. The handlers here read their options through parse(), and
// those that name an installed program look it up with findProgram(); both helpers print their own
// error, so the caller just returns a status. Messages are Chinese source texts passed through
// tr(), so loadTranslations() has to run before they can appear in another language.
// failBeforeStart() is a separate path that reports an error with an application object of its
// own.
QString tr(const char *text)
{
    return QCoreApplication::translate("CommandLine", text);
}

void say(FILE *stream, const QString &text)
{
    // Converted to the locale's encoding, since the terminal expects that and not Qt's UTF-16.
    fputs(text.toLocal8Bit().constData(), stream);
    fputc('\n', stream);
    // Flushed each time so that lines sent to stdout and stderr appear in the order they were
    // said, even when stdout is a pipe and would otherwise be buffered.
    fflush(stream);
}

QString categoriesLine();
QString sentences(const QStringList &parts);

QString usage()
{
    const QString commands = tr(
        "用法：\n"
        "  orvexa [文件]                      打开向导，可直接载入软件包\n"
        "  orvexa install 文件 [--name 名称] [--category 类别] [--icon 图标文件或图标名] [--replace]\n"
        "                 [--command 命令名 [--command-over-path]] [--accept-invalid-signature]\n"
        "  orvexa list [--json] [--sizes]          --sizes 也统计每个程序私有主目录的大小\n"
        "  orvexa uninstall 名称 [--purge-home]\n"
        "  orvexa homes [--json]                   列出已卸载程序留下的私有主目录\n"
        "  orvexa purge-home 名称或文件夹          删除其中一个\n"
        "  orvexa show 名称 [--json]               显示程序的安装信息和设置\n"
        "  orvexa set 名称 [--name 新名称] [--icon 图标文件或图标名] [--category 类别]\n"
        "             [--args \"参数…\"] [--env 名=值]… [--unset-env 名]… [--real-home on|off]\n"
        "             [--no-sandbox on|off] [--gpu on|off] [--learn-window-class on|off]\n"
        "             [--command 命令名 [--command-over-path]]\n"
        "                                          更改名称、图标、类别，以及程序启动时的参数、\n"
        "                                          环境变量、真实主目录、不用沙盒、独立显卡、记下窗口类名；\n"
        "                                          --command 把程序放进 ~/.local/bin，空名称则移除；\n"
        "                                          遮住 PATH 中已有的同名程序须加上 --command-over-path\n"
        "  orvexa update --check [名称] [--json] [--allow-http] [--notify] [--random-delay 秒数]\n"
        "                                          检查是否有新版本；--random-delay 先随机等待至多这么久\n"
        "  orvexa update 名称 [--json] [--allow-downgrade] [--allow-http] [--allow-other-program]\n"
        "             [--accept-replaced-release] [--accept-new-key 指纹]\n"
        "                                          下载并安装新版本；旧版本、没有版本号的版本、不加密的\n"
        "                                          http 地址和另一个程序须明确允许，被替换的已发布文件和\n"
        "                                          未经原密钥认可的新签名密钥须明确接受\n"
        "  orvexa update --all [--json] [--allow-http]   逐个更新全部程序，最后给出汇总\n"
        "  orvexa update --auto on|off              每天及登录后在后台检查更新，有更新时发出通知\n"
        "  orvexa update --source 名称 来源 [--prefer-source]\n"
        "                                          "
        "指定更新来源：gh-releases:所有者/仓库[/标签]/文件名模式、\n"
        "                                          zsync:地址 或 url:地址；空来源则取消。软件包自带的更新\n"
        "                                          信息优先，除非加上 --prefer-source\n"
        "  orvexa rollback 名称                    回退到更新前的版本（保留到新版本成功启动且过了一天）\n"
        "  orvexa --help | --version\n"
        "每个命令都可以加上 --verbose，显示运行日志；-- 之后的参数都不是选项。");
    // The categories come from LauncherCategories and are not written into the text above, so the
    // help follows that list.
    return commands + QLatin1Char('\n') + categoriesLine();
}

int usageError(const QString &why)
{
    // Both parts go to stderr, so a script that reads stdout gets no help text mixed into its
    // data.
    say(stderr, QStringLiteral("orvexa: ") + why);
    say(stderr, usage());
    return Usage;
}

int failure(const QString &why)
{
    say(stderr, QStringLiteral("orvexa: ") + why);
    return Failure;
}

// Returns the entry of `known` that `typed` was probably meant to be, spelled as in the list, or
// an empty string when nothing is near enough. Callers use it for a hint and never act on the
// guess.
QString closestWord(const QString &typed, const QStringList &known)
{
    // Letters missing, added, changed or swapped with a neighbour (optimal string alignment).
    const auto distance = [](const QString &a, const QString &b) {
        // d[i][j] is the number of edits between the first i letters of a and the first j of b.
        // Row and column 0 compare with an empty word, where each letter costs one edit; hence the
        // extra row and column.
        QVector<QVector<int>> d(a.size() + 1, QVector<int>(b.size() + 1));
        for (int i = 0; i <= a.size(); ++i)
            d[i][0] = i;
        for (int j = 0; j <= b.size(); ++j)
            d[0][j] = j;
        for (int i = 1; i <= a.size(); ++i) {
            for (int j = 1; j <= b.size(); ++j) {
                const int cost = a.at(i - 1) == b.at(j - 1) ? 0 : 1;
                // In this order: drop a letter of a, add one of b, or keep or change the current
                // one.
                d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
                // Two neighbouring letters swapped count as one slip: "lsit" is 1 away from
                // "list", where plain replacements would make it 2. The guard on i and j keeps the
                // look two cells back inside the table.
                if (i > 1 && j > 1 && a.at(i - 1) == b.at(j - 2) && a.at(i - 2) == b.at(j - 1))
                    d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
        return d[a.size()][b.size()];
    };
    // Dashes and case are ignored on both sides, so "-Json" or "json" still finds "--json" at
    // distance 0.
    const auto bare = [](const QString &word) {
        int dashes = 0;
        while (dashes < word.size() && word.at(dashes) == QLatin1Char('-'))
            ++dashes;
        return word.mid(dashes).toLower();
    };
    // Nothing is left of an input made of dashes alone, and it gets no suggestion.
    const QString word = bare(typed);
    if (word.isEmpty())
        return QString();
    // A long word is read like a name: a slip in three letters may still be it; a short one is not.
    const int allowed = std::max(1, int(word.size()) / 3);
    QString best;
    // Starts one above the limit, so the strict comparison below accepts a distance equal to
    // `allowed`. On a tie the earlier candidate stays, which makes the order of `known` count.
    int bestDistance = allowed + 1;
    for (const QString &candidate : known) {
        const int found = distance(word, bare(candidate));
        if (found < bestDistance) {
            best = candidate;
            bestDistance = found;
        }
    }
    if (!best.isEmpty())
        return best;
    // The start of one word alone, such as "Develop": that word.
    QStringList starting;
    // Reached when no word is near enough. "uninst" may differ in 2 letters but lacks 3 of
    // "uninstall", so it is found here as a beginning. Fewer than three letters would fit too many
    // words.
    for (const QString &candidate : known) {
        if (word.size() >= 3 && bare(candidate).startsWith(word))
            starting << candidate;
    }
    // Two or more words with this beginning leave the meaning open, so none is suggested.
    return starting.size() == 1 ? starting.first() : QString();
}

QString sentences(const QStringList &parts)
{
    // Chinese runs its sentences on; English puts a space between them.
    return parts.join(MessageLanguage::spoken().language() == QLocale::Chinese ? QString()
                                                                               : QStringLiteral(" "));
}

// Prints one line with a hint and a pointer to --help, where usageError() prints the whole help: a
// long text would push the suggestion out of sight.
int unknownWord(const QString &what, const QString &typed, const QStringList &known)
{
    QStringList line{what};
    const QString meant = closestWord(typed, known);
    if (!meant.isEmpty())
        line << tr("你是想输入“%1”吗？").arg(meant);
    say(stderr, QStringLiteral("orvexa: ") + sentences(line << tr("用法见 orvexa --help。")));
    return Usage;
}

QString categoriesLine()
{
    return tr("类别（英文名或中文名均可）：%1").arg(LauncherCategories::commandLineList());
}

int unknownCategory(const QString &typed)
{
    // Ends with the list of categories instead of the pointer to --help, since that list is what
    // the user needs to choose from.
    QStringList line{tr("未知的类别“%1”。").arg(typed)};
    const QString meant = closestWord(typed, LauncherCategories::commandLineKeys());
    if (!meant.isEmpty())
        line << tr("你是想输入“%1”吗？").arg(meant);
    say(stderr, QStringLiteral("orvexa: ") + sentences(line << categoriesLine()));
    return Usage;
}

// Adds `options` to the parser and reads `arguments`, whose first entry must be the program name.
// Returns false once the error has been printed, with *status set to the value to return; on
// success *status is not touched, so callers give it a starting value.
bool parse(QCommandLineParser &parser, const QList<QCommandLineOption> &options, const QStringList &arguments,
           int *status)
{
    // "-dash" is a mistyped option, not the four options d, a, s and h.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(options);
    // parse() reports a failure to its caller, while QCommandLineParser::process() would print its
    // own message and exit the process.
    if (parser.parse(arguments))
        return true;
    // Holds option names without dashes or values, which is why the typed form has to be searched
    // for below. The first unknown one is reported.
    const QStringList unknown = parser.unknownOptionNames();
    if (unknown.isEmpty()) {
        // A value missing after an option: Qt's own words, in the user's language.
        say(stderr,
            QStringLiteral("orvexa: ") + sentences({parser.errorText(), tr("用法见 orvexa --help。")}));
        *status = Usage;
        return false;
    }
    // The option as the user wrote it, with its dashes and without its value.
    QString typed = QStringLiteral("--") + unknown.first();
    // Skips the program name and stops at "--", after which words are not options. If no argument
    // matches, the name with two dashes put before it is shown.
    for (const QString &argument : arguments.mid(1)) {
        if (argument == QLatin1String("--"))
            break;
        // Cuts off a value given with "=": "--jsn=1" becomes "--jsn", whose part after the dashes
        // equals the reported name "jsn".
        const QString written = argument.section(QLatin1Char('='), 0, 0);
        int dashes = 0;
        while (dashes < written.size() && written.at(dashes) == QLatin1Char('-'))
            ++dashes;
        if (dashes > 0 && written.mid(dashes) == unknown.first()) {
            typed = written;
            break;
        }
    }
    // Names get their dashes back, one for a single letter and two for a longer name, so the
    // suggestion can be typed just as it is shown.
    QStringList known;
    for (const QCommandLineOption &option : options) {
        for (const QString &name : option.names())
            known << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    }
    *status = unknownWord(tr("未知的选项“%1”。").arg(typed), typed, known);
    return false;
}

QString sizeText(qint64 bytes)
{
    return QLocale().formattedDataSize(bytes, 1);
}

// Looks for the exact name first, then for one that differs in case. On false the reason has
// already been printed, and callers return Failure without a message of their own.
bool findProgram(const DataHome &layout, const QString &name, InstalledProgram *program)
{
    bool found = false;
    // The entry file an install names after the program, as the wizard and `install --name` do.
    *program =
        InstalledPrograms::find(layout, name, QLocale().name(), &found, {InstalledEntry::fileName(name)});
    if (found)
        return true;
    // "echo" for "Echo": taken when it can be only one.
    const QList<InstalledProgram> alike = InstalledPrograms::findIgnoringCase(layout, name, QLocale().name());
    // A match in other case counts when it is the sole one. With both "Echo" and "ECHO" installed,
    // "echo" is refused and the two names are listed, so a command such as uninstall cannot hit
    // the wrong program.
    if (alike.size() == 1) {
        *program = alike.first();
        return true;
    }
    if (alike.isEmpty()) {
        failure(tr("没有找到已安装的程序“%1”。").arg(name));
        return false;
    }
    QStringList names;
    for (const InstalledProgram &candidate : alike)
        names << candidate.name;
    // Two of one name are told apart by their entries' names, which find each exactly.
    if (names.removeDuplicates() > 0) {
        names.clear();
        for (const InstalledProgram &candidate : alike)
            names << QFileInfo(candidate.entry).completeBaseName();
    }
    for (QString &shown : names)
        shown = tr("“%1”").arg(shown);
    failure(tr("“%1”可以是多个程序：%2。请照大小写写出其中一个的名称。").arg(name, names.join(tr("、"))));
    return false;
}

// Says which command starts the program and where its launcher lies. The PATH note goes to stderr,
// because the launcher is in place and just cannot be found by its bare name yet.
void tellAboutCommand(const QString &command)
{
    const DataHome layout(Core::dataHome().path());
    say(stdout, tr("可以在终端中用命令 %1 启动它（%2）。").arg(command, layout.commandFile(command)));
    if (!CommandLauncher::folderOnPath(layout, qgetenv("PATH")))
        say(stderr,
            QStringLiteral("orvexa: ") +
                tr("%1 不在 PATH 中。重新登录后系统通常会加入它；否则请在 ~/.profile 中把它加入 PATH。")
                    .arg(layout.commands()));
}

// Returns Success when `command` may be used, or the status to exit with after printing why not.
// The two name rules hold whatever `overPath` says; it lifts just the refusal to hide another
// program.
int checkCommand(const QString &command, bool overPath)
{
    if (!CommandLauncher::isValidName(command))
        return usageError(CommandLauncher::nameRule(command));
    if (CommandLauncher::isReserved(command))
        return usageError(CommandLauncher::reservedRule(command));
    const DataHome layout(Core::dataHome().path());
    const QString hidden = CommandLauncher::hiddenProgram(layout, command, qgetenv("PATH"));
    // A launcher of ours already there is one the user once asked for; whose it is, the install or
    // the edit judges.
    if (hidden.isEmpty() || overPath || !CommandLauncher::packageOf(layout.commandFile(command)).isEmpty())
        return Success;
    // A Failure and not a usage error: the name is well formed, and whether it hides something
    // depends on the PATH of this machine.
    return failure(CommandLauncher::hidingRule(command, hidden) + QLatin1Char(' ') +
                   tr("如果确实要这样，请加上 --command-over-path。"));
}

// The catalogue beside the executable (build tree) or under share/orvexa (installed).
void loadTranslations(QCoreApplication &app)
{
    const QLocale language = MessageLanguage::chosen();
    const QString name = QStringLiteral("orvexa_") + language.name();
    const QString here = QCoreApplication::applicationDirPath();
    // The first folder with a loadable catalogue wins, so a build tree uses its own translations
    // even when an installed set exists.
    for (const QString &folder :
         {here + QStringLiteral("/translations"), here + QStringLiteral("/" ORVEXA_INSTALLED_TRANSLATIONS)}) {
        auto *translator = new QTranslator(&app);
        if (translator->load(name, folder)) {
            app.installTranslator(translator);
            // Set only when a catalogue was loaded. sentences() reads the spoken language to
            // choose its spacing, so it has to match the texts that are really shown.
            MessageLanguage::setSpoken(language);
            break;
        }
        delete translator;
    }
    // The option parser's own texts among them.
    MessageLanguage::installQtCatalogue(language, QStringLiteral("qtbase"));
}

namespace {

// Read by wanted() and by the suggestion at the end of run(). A new command belongs here as well
// as in run()'s dispatch; otherwise a file of the same name in the current folder would make
// wanted() choose the window.
const QStringList kCommands{QStringLiteral("install"), QStringLiteral("list"),  QStringLiteral("uninstall"),
                            QStringLiteral("update"),  QStringLiteral("homes"), QStringLiteral("purge-home"),
                            QStringLiteral("set"),     QStringLiteral("show"),  QStringLiteral("rollback")};
// A command that takes --json and nothing else: false, with *status the usage error's, otherwise.
bool readJsonOnly(const QStringList &arguments, const QString &noNames, bool *json, int *status)
{
    QCommandLineParser parser;
    const QCommandLineOption jsonOption(QStringLiteral("json"));
    if (!parse(parser, {jsonOption}, arguments, status))
        return false;
    // Checked after the options, so a mistyped option is reported before a surplus word.
    if (!parser.positionalArguments().isEmpty()) {
        *status = usageError(noNames);
        return false;
    }
    *json = parser.isSet(jsonOption);
    return true;
}

// Prints the installed programs as JSON or as lines with tab-separated columns. Package sizes are
// measured in both forms; home sizes need --sizes.
int list(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption jsonOption(QStringLiteral("json"));
    // Home folders can hold gigabytes in many files: walked only when asked for.
    const QCommandLineOption sizesOption(QStringLiteral("sizes"));
    int status = Success;
    if (!parse(parser, {jsonOption, sizesOption}, arguments, &status))
        return status;
    if (!parser.positionalArguments().isEmpty())
        return usageError(tr("list 不需要其他参数。"));
    const bool json = parser.isSet(jsonOption);
    const bool sizes = parser.isSet(sizesOption);

    const DataHome layout(Core::dataHome().path());
    const QList<InstalledProgram> programs = InstalledPrograms::list(layout, QLocale().name());
    QTextStream out(stdout);
    if (json) {
        // An array is printed even when nothing is installed, so a reader of the JSON gets valid
        // input in that case too.
        QJsonArray array;
        for (const InstalledProgram &program : programs) {
            QJsonObject object;
            object.insert(QStringLiteral("name"), program.name);
            object.insert(QStringLiteral("entry"), program.entry);
            object.insert(QStringLiteral("package"), program.package);
            object.insert(QStringLiteral("home"), program.home);
            object.insert(QStringLiteral("icon"), program.icon);
            object.insert(QStringLiteral("version"), program.record.version);
            object.insert(QStringLiteral("homepage"), program.record.homepage);
            object.insert(QStringLiteral("command"), program.record.command);
            object.insert(QStringLiteral("packageSize"), InstalledPrograms::diskUsage(program.package));
            // null: not measured, which is not the same as empty.
            object.insert(QStringLiteral("homeSize"),
                          sizes ? QJsonValue(InstalledPrograms::diskUsage(program.home)) : QJsonValue());
            object.insert(QStringLiteral("recorded"), program.hasRecord);
            object.insert(QStringLiteral("updateInformation"), ProgramUpdate::updateInfo(program).text);
            object.insert(QStringLiteral("signingKey"), program.record.signingKey);
            object.insert(QStringLiteral("updateSource"), program.record.updateSource);
            object.insert(QStringLiteral("updateSourcePreferred"), program.record.updateSourcePreferred);
            // An empty path means that no earlier version is kept; previousVersion is then null,
            // which differs from a kept version whose number is an empty string.
            const KeptVersions::Kept kept = KeptVersions::of(layout, program);
            object.insert(QStringLiteral("previousVersion"),
                          kept.path.isEmpty() ? QJsonValue() : kept.version);
            object.insert(QStringLiteral("previousSize"), kept.bytes);
            array.append(object);
        }
        out << QJsonDocument(array).toJson(QJsonDocument::Indented);
        return Success;
    }
    // With no programs the table prints nothing at all, not even its heading.
    if (!programs.isEmpty())
        out << tr("名称\t版本\t软件包大小\t主目录大小\t启动项") << '\n';
    for (const InstalledProgram &program : programs) {
        // A "-" stands for an unknown version or an unmeasured home, so each row keeps its five
        // columns.
        out << program.name << '\t'
            << (program.record.version.isEmpty() ? QStringLiteral("-") : program.record.version) << '\t'
            << sizeText(InstalledPrograms::diskUsage(program.package)) << '\t'
            << (sizes ? sizeText(InstalledPrograms::diskUsage(program.home)) : QStringLiteral("-")) << '\t'
            << program.entry << '\n';
    }
    return Success;
}

int uninstall(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption purge(QStringLiteral("purge-home"));
    int status = Success;
    if (!parse(parser, {purge}, arguments, &status))
        return status;
    if (parser.positionalArguments().size() != 1)
        return usageError(tr("uninstall 需要一个程序名称。"));
    const QString name = parser.positionalArguments().first();
    const DataHome layout(Core::dataHome().path());
    InstalledProgram program;
    if (!findProgram(layout, name, &program))
        return Failure;
    // Two results come back: `removed` says whether the program is gone from the launcher, while
    // the returned list holds what went wrong. The messages below depend on both.
    bool removed = false;
    Uninstallation uninstallation(layout, program, parser.isSet(purge));
    const QStringList failed = uninstallation.run(&removed);
    if (!removed)
        return failure(tr("无法卸载“%1”：%2").arg(program.name, failed.join(QStringLiteral("; "))));
    // Said before the check for leftover files, so the user learns of a kept home even when the
    // command ends with Failure.
    if (!uninstallation.homeKept().isEmpty())
        say(stdout, tr("保留了主目录：%1").arg(uninstallation.homeKept()));
    // The program is gone but files remain. This still returns Failure, so that a script notices
    // the leftovers.
    if (!failed.isEmpty())
        return failure(tr("“%1”已从启动器中移除，但以下文件无法删除：%2")
                           .arg(program.name, failed.join(QStringLiteral("; "))));
    say(stdout, tr("已卸载“%1”。").arg(program.name));
    return Success;
}

int homes(const QStringList &arguments)
{
    bool json = false;
    int status = Success;
    if (!readJsonOnly(arguments, tr("homes 不需要其他参数。"), &json, &status))
        return status;

    const DataHome layout(Core::dataHome().path());
    const QList<OrphanedHome> found = InstalledPrograms::orphanedHomes(layout);
    QTextStream out(stdout);
    if (json) {
        QJsonArray array;
        for (const OrphanedHome &home : found) {
            // The JSON gives the time in UTC, independent of the machine's time zone; the table
            // below gives the local date, for people.
            array.append(
                QJsonObject{{QStringLiteral("name"), home.name},
                            {QStringLiteral("path"), home.path},
                            {QStringLiteral("size"), home.size},
                            {QStringLiteral("lastUsed"), home.lastUsed.toUTC().toString(Qt::ISODate)}});
        }
        out << QJsonDocument(array).toJson(QJsonDocument::Indented);
        return Success;
    }
    if (!found.isEmpty())
        out << tr("名称\t大小\t上次使用\t文件夹") << '\n';
    for (const OrphanedHome &home : found) {
        out << home.name << '\t' << sizeText(home.size) << '\t'
            << home.lastUsed.toLocalTime().date().toString(Qt::ISODate) << '\t' << home.path << '\n';
    }
    return Success;
}

// A home is named by its folder's name, by the package file it was made for, or by its path.
int purgeHome(const QStringList &arguments, const QDir &startFolder)
{
    QCommandLineParser parser;
    int status = Success;
    if (!parse(parser, {}, arguments, &status))
        return status;
    // An empty name is refused here: used as a folder name, it would not point to one particular
    // home.
    if (parser.positionalArguments().size() != 1 || parser.positionalArguments().first().isEmpty())
        return usageError(tr("purge-home 需要一个主目录的名称或文件夹。"));
    const QString given = parser.positionalArguments().first();
    const DataHome layout(Core::dataHome().path());
    QString home;
    // A slash marks a path. It is resolved against the folder handed in by the caller and not
    // against the process's current folder.
    if (given.contains(QLatin1Char('/')))
        home = startFolder.absoluteFilePath(given);
    else if (given.endsWith(QLatin1String("_home")))
        home = layout.homes() + QLatin1Char('/') + given;
    else
        home = layout.homeFolder(given);
    // A dangling link in place of a home is still something to remove.
    if (!QFileInfo::exists(home) && !QFileInfo(home).isSymLink())
        return failure(tr("没有找到主目录“%1”。").arg(given));
    // Returns an empty string on success and the reason otherwise. The path may come straight from
    // the user, so it is handed over together with the layout.
    const QString why = Uninstallation::purgeHome(layout, home);
    if (!why.isEmpty())
        return failure(tr("无法删除主目录“%1”：%2").arg(given, why));
    say(stdout, tr("已删除主目录“%1”。").arg(given));
    return Success;
}

} // namespace

// Prints one error with an application object of its own and returns Failure. `text` is an
// untranslated source string, because no catalogue is loaded until this function does so.
int failBeforeStart(int argc, char *argv[], const char *text, const QString &first, const QString &second)
{
    QCoreApplication app(argc, argv);
    loadTranslations(app);
    QString message = tr(text);
    // Tests for null and not for empty, so an empty argument still fills its place. arg() replaces
    // the lowest-numbered marker left: `first` goes into %1, then `second` into %2.
    if (!first.isNull())
        message = message.arg(first);
    if (!second.isNull())
        message = message.arg(second);
    say(stderr, QStringLiteral("orvexa: ") + message);
    return Failure;
}

// True when the arguments are for run(), false when they are for the window. It expects them
// without the program name, as first() is compared with the commands.
bool wanted(const QStringList &given)
{
    // --verbose asks for the log, of the window as of a command.
    QStringList arguments = given;
    // After "--" a "--verbose" is an ordinary word and stays.
    const int optionsEnd = arguments.indexOf(QStringLiteral("--"));
    // Runs from the end because removeAt() moves later entries down; going forward would skip the
    // entry after a removed one.
    for (int i = (optionsEnd < 0 ? arguments.size() : optionsEnd) - 1; i >= 0; --i) {
        if (arguments.at(i) == QLatin1String("--verbose"))
            arguments.removeAt(i);
    }
    if (arguments.isEmpty())
        return false;
    const QString first = arguments.first();
    // The window, opened on its list of installed programs (a notification's action).
    if (arguments == QStringList{QStringLiteral("--installed-programs")})
        return false;
    // A bare word that names no file is a mistyped command, not a package to open in the window.
    const bool word =
        !first.contains(QLatin1Char('/')) && !first.contains(QLatin1Char('.')) && !QFileInfo::exists(first);
    // A known command wins even when a file has its name. "instal" goes to the command line, which
    // can suggest "install", while "tool.AppImage" goes to the window whether or not it exists,
    // because of its dot.
    return kCommands.contains(first) || first.startsWith(QLatin1Char('-')) || word;
}

int run(int argc, char *argv[], const QString &startFolder)
{
    // A command line speaks only when it has something to say: the log is for those who ask for
    // it, with --verbose (before any "--") or with QT_LOGGING_RULES, which wins over these rules.
    bool verbose = false;
    // Reads argv directly, since the application object does not exist yet and its construction
    // may already log something.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        verbose = verbose || std::strcmp(argv[i], "--verbose") == 0;
    // Has to come before the application object for the same reason.
    if (!verbose)
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
    // No display is needed, nor wanted: over ssh there is none.
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("orvexa"));
    app.setApplicationVersion(QStringLiteral(ORVEXA_VERSION));
    loadTranslations(app);
    SettingsFile::setUp();

    // Taken anew from the application, then stripped of --verbose so that the handlers' parsers
    // need not know it. The loop stops above index 0, which is the program name.
    QStringList arguments = app.arguments();
    const int optionsEnd = arguments.indexOf(QStringLiteral("--"));
    for (int i = (optionsEnd < 0 ? arguments.size() : optionsEnd) - 1; i > 0; --i) {
        if (arguments.at(i) == QLatin1String("--verbose"))
            arguments.removeAt(i);
    }
    const QString command = arguments.value(1);
    // Recognised as the first word only, and answered before the clean-up of kept versions, so
    // asking for the version or the help changes nothing on disk.
    if (command == QLatin1String("--version") || command == QLatin1String("-v")) {
        say(stdout, QStringLiteral("orvexa ") + QStringLiteral(ORVEXA_VERSION));
        return Success;
    }
    if (command == QLatin1String("--help") || command == QLatin1String("-h")) {
        say(stdout, usage());
        return Success;
    }
    // The parser wants a program name first.
    arguments.removeAt(1);
    // A version kept for a way back that may go is not shown or offered any more.
    if (command == QLatin1String("list") || command == QLatin1String("show") ||
        command == QLatin1String("update") || command == QLatin1String("rollback"))
        KeptVersions::prune(DataHome(Core::dataHome().path()));
    // Handlers get the program name followed by the command's own arguments. Those that may be
    // given a relative path also get the start folder.
    if (command == QLatin1String("install"))
        return install(arguments, QDir(startFolder));
    if (command == QLatin1String("list"))
        return list(arguments);
    if (command == QLatin1String("uninstall"))
        return uninstall(arguments);
    if (command == QLatin1String("update"))
        return update(arguments);
    if (command == QLatin1String("rollback"))
        return rollback(arguments);
    if (command == QLatin1String("homes"))
        return homes(arguments);
    if (command == QLatin1String("set"))
        return set(arguments);
    if (command == QLatin1String("show"))
        return show(arguments);
    if (command == QLatin1String("purge-home"))
        return purgeHome(arguments, QDir(startFolder));
    // --help and --version are handled above and are not in kCommands, so they are added here for
    // the hint: "--hlep" is one swap away from "--help".
    return unknownWord(tr("未知的命令或选项“%1”。").arg(command), command,
                       kCommands + QStringList{QStringLiteral("--help"), QStringLiteral("--version")});
}

} // namespace CommandLine
