// Desktop entries: whatever the name, icon, categories and command line arguments hold, the entry
// has its seven lines, and reading it back gives every value and every argument unchanged.
#include "desktopentry.h"
#include "fuzzsupport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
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
    FuzzSupport::init(".desktop");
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
        quoted << DesktopEntry::quoteExecArg(argument);
    const QString exec = quoted.join(QLatin1Char(' '));
    check(DesktopEntry::splitExec(exec) == arguments, "arguments", arguments.join(QLatin1Char('|')),
          DesktopEntry::splitExec(exec).join(QLatin1Char('|')));

    const QString text = DesktopEntry::text(name, icon, exec, categories);
    check(text.count(QLatin1Char('\n')) == 7, "line count", QStringLiteral("7"), text);

    const QString &path = FuzzSupport::writeScratch(text.toUtf8());
    const auto value = [&path](const char *key) { return DesktopEntry::readValue(path, QLatin1String(key)); };
    check(value("Name") == name, "Name", name, value("Name"));
    check(value("Icon") == icon, "Icon", icon, value("Icon"));
    check(value("Categories") == categories, "Categories", categories, value("Categories"));
    check(value("Exec") == exec, "Exec", exec, value("Exec"));
    check(DesktopEntry::splitExec(value("Exec")) == arguments, "arguments read back",
          arguments.join(QLatin1Char('|')), DesktopEntry::splitExec(value("Exec")).join(QLatin1Char('|')));
    return 0;
}
