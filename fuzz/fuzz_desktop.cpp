// Desktop entries: whatever the name, icon, categories and command line arguments hold, the entry
// has its seven lines, and reading it back gives every value and every argument unchanged.
#include "core.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
QString &entryPath()
{
    static QString path;
    return path;
}

void check(bool condition, const char *what, const QString &expected, const QString &actual)
{
    if (condition)
        return;
    fprintf(stderr, "%s differs:\n expected \"%s\"\n actual   \"%s\"\n", what, qPrintable(expected),
            qPrintable(actual));
    abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const QString shm = QStringLiteral("/dev/shm");
    entryPath() = (QDir(shm).exists() ? shm : QDir::tempPath()) + QStringLiteral("/orvexa-fuzz-") +
                  QString::number(QCoreApplication::applicationPid()) + QStringLiteral(".desktop");
    std::atexit([] { QFile::remove(entryPath()); });
    return 0;
}

// Input: name, icon, categories and the command line's arguments, separated by NUL bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> parts =
        QByteArray(reinterpret_cast<const char *>(data), static_cast<int>(size)).split('\0');
    const QString name = QString::fromUtf8(parts.value(0));
    const QString icon = QString::fromUtf8(parts.value(1));
    const QString categories = QString::fromUtf8(parts.value(2));
    QStringList arguments;
    for (int i = 3; i < parts.size(); ++i)
        arguments << QString::fromUtf8(parts.at(i));
    if (arguments.isEmpty())
        arguments << QStringLiteral("python3");

    QStringList quoted;
    for (const QString &argument : arguments)
        quoted << Core::quoteExecArg(argument);
    const QString exec = quoted.join(QLatin1Char(' '));
    check(Core::splitExec(exec) == arguments, "arguments", arguments.join(QLatin1Char('|')),
          Core::splitExec(exec).join(QLatin1Char('|')));

    const QString text = Core::mkDesktop(name, icon, exec, categories);
    check(text.count(QLatin1Char('\n')) == 7, "line count", QStringLiteral("7"), text);

    QFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        abort();
    file.write(text.toUtf8());
    file.close();
    const auto value = [](const char *key) {
        return Core::readDesktopEntryValue(entryPath(), QLatin1String(key));
    };
    check(value("Name") == name, "Name", name, value("Name"));
    check(value("Icon") == icon, "Icon", icon, value("Icon"));
    check(value("Categories") == categories, "Categories", categories, value("Categories"));
    check(value("Exec") == exec, "Exec", exec, value("Exec"));
    check(Core::splitExec(value("Exec")) == arguments, "arguments read back",
          arguments.join(QLatin1Char('|')), Core::splitExec(value("Exec")).join(QLatin1Char('|')));
    return 0;
}
