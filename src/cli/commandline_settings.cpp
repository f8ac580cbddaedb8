// SPDX-License-Identifier: GPL-3.0-or-later
// orvexa set and orvexa show: how an installed program is started, as the user wants it.
#include "commandlinetools.h"

#include "commandlauncher.h"
#include "core.h"
#include "datahome.h"
#include "fileops.h"
#include "installedentry.h"
#include "installedprograms.h"
#include "keptversions.h"
#include "launchercategories.h"
#include "programedit.h"
#include "shellwords.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>

namespace CommandLine {

namespace {

// Changes and prints the settings of an installed program. set() first turns all its options into
// local values and refuses bad ones before it looks the program up, so a usage error leaves
// nothing half changed. It then writes in two steps: the launcher's name, icon, category and
// command through ProgramEdit, and the start settings through InstalledPrograms::changeRecord().
// show() reads the same record and prints it as tab-separated rows or as one JSON object. The
// helpers before them only format values, so that a value with control characters still fills a
// single row.
QString onOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

// Used for the "settings" member of the JSON that show() prints. The values go in raw, without
// shownValue(), since JSON has escapes of its own for control characters.
QJsonObject settingsJson(const LaunchSettings &settings)
{
    QJsonObject environment;
    for (auto it = settings.environment.cbegin(); it != settings.environment.cend(); ++it)
        environment.insert(it.key(), it.value());
    return QJsonObject{{QStringLiteral("arguments"), QJsonArray::fromStringList(settings.arguments)},
                       {QStringLiteral("environment"), environment},
                       {QStringLiteral("realHome"), settings.realHome},
                       {QStringLiteral("noSandbox"), settings.noSandbox},
                       {QStringLiteral("preferNonDefaultGpu"), settings.preferNonDefaultGpu},
                       {QStringLiteral("learnWindowClass"), settings.learnWindowClass}};
}

// A value as one line that cannot pass for another: one holding a line break or another control
// character is written as bash's $'…' with escapes, as is one that could be taken for such.
QString shownValue(const QString &value)
{
    // The ranges are named by number because Unicode files these characters under format
    // characters, not under control characters. They switch the direction of text, so a terminal
    // could show a value in another order than it is stored.
    const auto isControl = [](QChar c) {
        const QChar::Category category = c.category();
        return category == QChar::Other_Control || category == QChar::Separator_Line ||
               category == QChar::Separator_Paragraph || (c.unicode() >= 0x202a && c.unicode() <= 0x202e) ||
               (c.unicode() >= 0x2066 && c.unicode() <= 0x2069);
    };
    // A plain value that happens to begin with $' has to be escaped too, or it would read as an
    // escaped one. The value $'x' comes out as $'$\'x\''.
    if (!std::any_of(value.cbegin(), value.cend(), isControl) && !value.startsWith(QLatin1String("$'")))
        return value;
    QString shown = QStringLiteral("$'");
    for (const QChar c : value) {
        // The backslash and the quote come first because they have a meaning inside $'…': left
        // bare, a quote would end the text early and a backslash would start an escape that the
        // value does not hold.
        if (c == QLatin1Char('\\') || c == QLatin1Char('\''))
            shown += QLatin1Char('\\') + c;
        else if (c == QLatin1Char('\n'))
            shown += QLatin1String("\\n");
        else if (c == QLatin1Char('\t'))
            shown += QLatin1String("\\t");
        else if (c == QLatin1Char('\r'))
            shown += QLatin1String("\\r");
        else if (isControl(c))
            shown +=
                (c.unicode() < 0x100 ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                                     : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')));
        else
            shown += c;
    }
    return shown + QLatin1Char('\'');
}

// Words as ShellWords::join gives them, each that holds a control character as shownValue() does.
QString shownWords(const QStringList &words)
{
    // The choice is made word by word. If shownValue() gives the word back unchanged, the quoting
    // of ShellWords is enough; otherwise the $'…' form stands in its place, and both kinds can
    // appear in one line.
    QStringList shown;
    for (const QString &word : words) {
        const QString plain = ShellWords::join({word});
        shown << (shownValue(word) == word ? plain : shownValue(word));
    }
    return shown.join(QLatin1Char(' '));
}

} // namespace

// Works in the order read, check, find, write. An option that was not given must stay
// distinguishable from one given with an empty value, because an empty value is a request to clear
// something; the null strings, the map of switches and the isSet() calls below all serve that.
int set(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption args(QStringLiteral("args"), QString(), QStringLiteral("arguments"));
    const QCommandLineOption env(QStringLiteral("env"), QString(), QStringLiteral("name=value"));
    const QCommandLineOption unsetEnv(QStringLiteral("unset-env"), QString(), QStringLiteral("name"));
    const QCommandLineOption realHome(QStringLiteral("real-home"), QString(), QStringLiteral("on|off"));
    const QCommandLineOption noSandbox(QStringLiteral("no-sandbox"), QString(), QStringLiteral("on|off"));
    const QCommandLineOption gpu(QStringLiteral("gpu"), QString(), QStringLiteral("on|off"));
    const QCommandLineOption learnClass(QStringLiteral("learn-window-class"), QString(),
                                        QStringLiteral("on|off"));
    const QCommandLineOption newName(QStringLiteral("name"), QString(), QStringLiteral("name"));
    const QCommandLineOption icon(QStringLiteral("icon"), QString(), QStringLiteral("file|name"));
    const QCommandLineOption category(QStringLiteral("category"), QString(), QStringLiteral("key"));
    const QCommandLineOption command(QStringLiteral("command"), QString(), QStringLiteral("command"));
    const QCommandLineOption commandOverPath(QStringLiteral("command-over-path"));
    int status = Success;
    if (!parse(parser,
               {args, env, unsetEnv, realHome, noSandbox, gpu, learnClass, newName, icon, category, command,
                commandOverPath},
               arguments, &status))
        return status;
    if (parser.positionalArguments().size() != 1)
        return usageError(tr("set 需要一个程序名称。"));

    // Keyed by the address of the option object, and filled only for switches that were given.
    // That makes three cases: absent leaves the setting as it is, true turns it on, false turns it
    // off. The lambda further down looks up the same addresses, so the options must not be copied.
    QMap<const QCommandLineOption *, bool> switches;
    for (const QCommandLineOption *option : {&realHome, &noSandbox, &gpu, &learnClass}) {
        if (!parser.isSet(*option))
            continue;
        const QString value = parser.value(*option);
        if (value != QLatin1String("on") && value != QLatin1String("off"))
            return usageError(tr("--%1 只能是 on 或 off。").arg(option->names().first()));
        switches.insert(option, value == QLatin1String("on"));
    }
    QStringList extraArguments;
    if (parser.isSet(args)) {
        // Read as a shell reads words; an empty text takes the arguments away again.
        bool split = false;
        extraArguments = ShellWords::split(parser.value(args), &split);
        if (!split)
            return usageError(tr("无法读取 --args 的参数（引号没有配对）：%1").arg(parser.value(args)));
    }
    QMap<QString, QString> setVariables;
    for (const QString &assignment : parser.values(env)) {
        // Only the first equals sign separates, so OPTS=a=b gives the name OPTS and the value a=b.
        // "OPTS=" is accepted and sets an empty value. Without an equals sign the index is -1,
        // which is refused before the name is used. If a name is given twice, the later value
        // replaces the earlier one in the map.
        const int equals = assignment.indexOf(QLatin1Char('='));
        const QString name = assignment.left(equals);
        if (equals < 0 || !LaunchSettings::isVariableName(name))
            return usageError(
                tr("--env 需要“名称=值”，名称只能由字母、数字和下划线组成：%1").arg(assignment));
        setVariables.insert(name, assignment.mid(equals + 1));
    }
    // Only checks the names. The removal happens later on the record itself, once it has been read
    // under the lock.
    for (const QString &name : parser.values(unsetEnv)) {
        if (!LaunchSettings::isVariableName(name))
            return usageError(tr("--unset-env 需要一个环境变量名称：%1").arg(name));
    }
    // What the launcher shows: changed in the entry itself, as the window's "编辑" does.
    ProgramEdit::Change look;
    // In a Change, a null string means that the field stays as it is.
    if (parser.isSet(newName))
        look.name = parser.value(newName);
    if (parser.isSet(icon)) {
        // The path is made absolute against the current folder, so it still names the same file
        // when the entry is read from elsewhere. For example, icons/a.png becomes a full path,
        // while a bare a.png counts as a theme's icon name; ./a.png would name the file.
        const QString value = parser.value(icon);
        // A file is named by its path; a word is a theme's icon.
        look.icon = value.contains(QLatin1Char('/')) ? QFileInfo(value).absoluteFilePath() : value;
    }
    if (parser.isSet(category)) {
        bool known = false;
        look.categoryKey = LauncherCategories::keyFromCommandLine(parser.value(category), &known);
        if (!known)
            return unknownCategory(parser.value(category));
    }
    if (parser.isSet(command)) {
        // An empty name takes the program off PATH again.
        look.command = parser.value(command).isEmpty() ? QStringLiteral("") : parser.value(command);
        if (!look.command.isEmpty()) {
            const int allowed = checkCommand(look.command, parser.isSet(commandOverPath));
            if (allowed != Success)
                return allowed;
        }
    } else if (parser.isSet(commandOverPath)) {
        return usageError(tr("--command-over-path 只能与 --command 一起使用。"));
    }
    const bool changesLook =
        !look.name.isNull() || !look.icon.isNull() || !look.categoryKey.isNull() || !look.command.isNull();
    // Asks whether --args was given and not whether extraArguments holds something: with --args ""
    // the list is empty, and that is the very change wanted.
    const bool changesStart =
        !switches.isEmpty() || parser.isSet(args) || !setVariables.isEmpty() || parser.isSet(unsetEnv);
    if (!changesLook && !changesStart)
        return usageError(tr("set 需要至少一个要更改的设置。"));

    const QString name = parser.positionalArguments().first();
    const DataHome layout(Core::dataHome().path());
    InstalledProgram program;
    if (!findProgram(layout, name, &program))
        return Failure;
    // The look goes first and is a complete change by itself. When no start setting was given, the
    // function ends here, and the record is not opened a second time for nothing.
    if (changesLook) {
        QString error;
        if (!ProgramEdit::apply(layout, program, look, &error))
            return failure(tr("无法更改“%1”：%2").arg(program.name, error));
        if (!look.command.isEmpty())
            tellAboutCommand(look.command);
        else if (!look.command.isNull() && !program.record.command.isEmpty())
            say(stdout, tr("已移除命令 %1。").arg(program.record.command));
        if (!changesStart) {
            say(stdout, tr("已保存“%1”的更改。").arg(look.name.isNull() ? program.name : look.name));
            return Success;
        }
    }
    // Two texts because there are two sources of failure: changeRecord() fills error, while the
    // lambda fills entryError when the entry cannot be read or written. The message below prefers
    // entryError, as it names the file.
    QString entryError;
    QString error;
    // The program as its entry starts it once the lock is held: an update may have replaced its copy.
    const bool changed = InstalledPrograms::changeRecord(
        layout, program,
        [&](InstallRecord &record) {
            LaunchSettings &settings = record.settings;
            if (switches.contains(&realHome))
                settings.realHome = switches.value(&realHome);
            if (switches.contains(&noSandbox))
                settings.noSandbox = switches.value(&noSandbox);
            if (switches.contains(&learnClass))
                settings.learnWindowClass = switches.value(&learnClass);
            if (parser.isSet(args))
                settings.arguments = extraArguments;
            // Removal runs before insertion, so a variable named in both --unset-env and --env
            // ends up set to the new value, whatever order the options had on the command line.
            for (const QString &variable : parser.values(unsetEnv))
                settings.environment.remove(variable);
            for (auto it = setVariables.cbegin(); it != setVariables.cend(); ++it)
                settings.environment.insert(it.key(), it.value());
            // From here on only the graphics switch is left. Without it the entry need not be
            // touched, and returning true hands the changed record back to be kept.
            if (!switches.contains(&gpu))
                return true;
            // The launcher reads this one from the entry: the entry changes first, in place, so
            // that its file name and the pins on it stay; the record only once it has.
            settings.preferNonDefaultGpu = switches.value(&gpu);
            QFile file(program.entry);
            if (!file.open(QIODevice::ReadOnly)) {
                entryError = program.entry + QStringLiteral(": ") + file.errorString();
                return false;
            }
            const QByteArray text = file.readAll();
            file.close();
            // Turning the switch off passes a null string and not the text "false". The result is
            // compared with what was read, so an entry that already says what is wanted is not
            // rewritten.
            const QByteArray wanted = InstalledEntry::withMainKey(
                text, QStringLiteral("PrefersNonDefaultGPU"),
                settings.preferNonDefaultGpu ? QStringLiteral("true") : QString());
            if (wanted != text && !FileOps::writeReplacing(program.entry, wanted)) {
                // The reason comes from errno, so no other call that could change errno belongs
                // between the failed write and this branch.
                entryError = program.entry + QStringLiteral(": ") + FileOps::errorText(errno);
                return false;
            }
            return true;
        },
        &error);
    if (!changed)
        return failure(
            tr("无法更改“%1”的设置：%2").arg(program.name, entryError.isEmpty() ? error : entryError));
    say(stdout, tr("已更改“%1”的设置，下次启动时生效。").arg(program.name));
    // Taken as asked, since a user may well need one; but what it does is said.
    for (const QString &variable : setVariables.keys()) {
        if (LaunchSettings::changesLoadedLibraries(variable))
            say(stderr, QStringLiteral("orvexa: ") + LaunchSettings::loaderWarning(variable));
    }
    return Success;
}

// Changes nothing. Both forms of output come from the same record; a program without one is still
// shown, with "recorded" false and no time of installation.
int show(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption jsonOption(QStringLiteral("json"));
    int status = Success;
    if (!parse(parser, {jsonOption}, arguments, &status))
        return status;
    if (parser.positionalArguments().size() != 1)
        return usageError(tr("show 需要一个程序名称。"));
    const QString name = parser.positionalArguments().first();
    const DataHome layout(Core::dataHome().path());
    InstalledProgram program;
    if (!findProgram(layout, name, &program))
        return Failure;
    const InstallRecord &record = program.record;
    const QString log = layout.logFile(QFileInfo(program.package).fileName());
    const KeptVersions::Kept kept = KeptVersions::of(layout, program);
    QTextStream out(stdout);
    if (parser.isSet(jsonOption)) {
        // The time is given in UTC here, for programs, while the rows below use local time, for
        // people. previousVersion is null when no version is kept, and an empty string when one is
        // kept whose version is not known, so a reader can tell the two apart.
        QJsonObject object{
            {QStringLiteral("name"), program.name},
            {QStringLiteral("entry"), program.entry},
            {QStringLiteral("package"), program.package},
            {QStringLiteral("home"), program.home},
            {QStringLiteral("icon"), program.icon},
            {QStringLiteral("recorded"), program.hasRecord},
            {QStringLiteral("version"), record.version},
            {QStringLiteral("homepage"), record.homepage},
            {QStringLiteral("command"), record.command},
            {QStringLiteral("originalFileName"), record.originalFileName},
            {QStringLiteral("installedAt"),
             program.hasRecord ? record.installedAt.toUTC().toString(Qt::ISODate) : QString()},
            {QStringLiteral("updateInformation"), record.updateInformation},
            {QStringLiteral("updateSource"), record.updateSource},
            {QStringLiteral("updateSourcePreferred"), record.updateSourcePreferred},
            {QStringLiteral("previousVersion"), kept.path.isEmpty() ? QJsonValue() : kept.version},
            {QStringLiteral("previousSize"), kept.bytes},
            {QStringLiteral("signingKey"), record.signingKey},
            {QStringLiteral("windowClass"), record.windowClass},
            {QStringLiteral("log"), QFileInfo::exists(log) ? log : QString()},
            {QStringLiteral("settings"), settingsJson(record.settings)}};
        out << QJsonDocument(object).toJson(QJsonDocument::Indented);
        return Success;
    }
    // An empty value prints as "-", so that each row has a second column. Other values go through
    // shownValue(), which escapes tabs and line breaks that would otherwise look like further
    // columns or rows.
    const auto row = [&out](const QString &label, const QString &value) {
        out << label << '\t' << (value.isEmpty() ? QStringLiteral("-") : shownValue(value)) << '\n';
    };
    const LaunchSettings &settings = record.settings;
    QStringList environment;
    for (auto it = settings.environment.cbegin(); it != settings.environment.cend(); ++it)
        environment << it.key() + QLatin1Char('=') + it.value();
    row(QStringLiteral("name"), program.name);
    row(QStringLiteral("version"), record.version);
    row(QStringLiteral("homepage"), record.homepage);
    row(QStringLiteral("entry"), program.entry);
    row(QStringLiteral("package"), program.package);
    row(QStringLiteral("home"), program.home);
    row(QStringLiteral("command"), record.command);
    row(QStringLiteral("installed-at"),
        program.hasRecord ? record.installedAt.toLocalTime().toString(Qt::ISODate) : QString());
    row(QStringLiteral("update-information"), record.updateInformation);
    // The mark appears only when there is a source to prefer; an empty source stays empty, and
    // row() prints it as "-".
    row(QStringLiteral("update-source"), record.updateSource.isEmpty() || !record.updateSourcePreferred
                                             ? record.updateSource
                                             : record.updateSource + QStringLiteral(" (preferred)"));
    // Two columns of its own: the version kept and its size.
    if (kept.path.isEmpty())
        row(QStringLiteral("previous-version"), QString());
    else
        out << "previous-version\t"
            << (kept.version.isEmpty() ? QStringLiteral("?") : shownValue(kept.version)) << '\t'
            << sizeText(kept.bytes) << '\n';
    row(QStringLiteral("window-class"), record.windowClass);
    row(QStringLiteral("log"), QFileInfo::exists(log) ? log : QString());
    // Does not pass through row(): the words are already escaped one by one, and a line that
    // starts with $' would be escaped a second time there.
    const auto wordsRow = [&out](const QString &label, const QStringList &words) {
        out << label << '\t' << (words.isEmpty() ? QStringLiteral("-") : shownWords(words)) << '\n';
    };
    wordsRow(QStringLiteral("args"), settings.arguments);
    wordsRow(QStringLiteral("env"), environment);
    row(QStringLiteral("real-home"), onOff(settings.realHome));
    row(QStringLiteral("no-sandbox"), onOff(settings.noSandbox));
    row(QStringLiteral("gpu"), onOff(settings.preferNonDefaultGpu));
    row(QStringLiteral("learn-window-class"), onOff(settings.learnWindowClass));
    return Success;
}

} // namespace CommandLine
