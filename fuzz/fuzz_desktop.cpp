// SPDX-License-Identifier: GPL-3.0-or-later
// Desktop entries: whatever the name, icon, the package's own categories and the command line
// arguments hold, the entry has its six lines, and reading it back gives every value and every
// argument unchanged. The categories take the installer's way: the package's Categories value is
// read as a package entry holds it, our key chosen from it, and the installed value made of both;
// that value names only registered categories or extensions, and reading it back and making it
// again (as editing the program does) gives the same.
#include "desktopentry.h"
#include "fuzzsupport.h"
#include "launchercategories.h"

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

// The control characters an entry has no escape for. The values the installer writes hold none: a
// name has been made plain, the icon and the command line are paths of our own.
bool hasControl(const QString &text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control && c != QLatin1Char('\t') && c != QLatin1Char('\n') &&
            c != QLatin1Char('\r'))
            return true;
    }
    return false;
}

// What a category in an installed entry may be: a name of letters and digits, or an extension.
bool isCategoryName(const QString &category)
{
    if (category.isEmpty())
        return false;
    for (const QChar c : category) {
        if (!(c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'))))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init(".desktop");
    return 0;
}

// Input: name, icon, the package's Categories value and the command line's arguments, separated by
// NUL bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> parts =
        QByteArray(reinterpret_cast<const char *>(data), static_cast<int>(size)).split('\0');
    const QString name = DesktopEntry::plainText(QString::fromUtf8(parts.value(0)));
    const QString icon = QString::fromUtf8(parts.value(1));
    const QStringList packageCategories =
        DesktopEntry::File::parse("[Desktop Entry]\nCategories=" + parts.value(2))
            .list(QStringLiteral("Desktop Entry"), QStringLiteral("Categories"));
    QStringList arguments;
    for (int i = 3; i < parts.size(); ++i)
        arguments << QString::fromUtf8(parts.at(i));
    if (arguments.isEmpty())
        arguments << QStringLiteral("python3");
    if (hasControl(icon) || hasControl(arguments.join(QString())))
        return 0;
    check(!hasControl(name) && !name.contains(QLatin1Char('\n')) && !name.contains(QLatin1Char('\t')) &&
              !name.contains(QLatin1Char('\r')),
          "plain name", QString(), name);

    const QString key = LauncherCategories::keyFor(packageCategories);
    const QString categories = LauncherCategories::entryValue(key, packageCategories);
    for (const QString &category : categories.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        check(isCategoryName(category), "category", QString(), category);

    QStringList quoted;
    for (const QString &argument : arguments)
        quoted << DesktopEntry::quoteExecArg(argument);
    const QString exec = quoted.join(QLatin1Char(' '));
    check(DesktopEntry::splitExec(exec) == arguments, "arguments", arguments.join(QLatin1Char('|')),
          DesktopEntry::splitExec(exec).join(QLatin1Char('|')));

    const QString text = DesktopEntry::text(name, icon, exec, categories);
    check(text.count(QLatin1Char('\n')) == 6, "line count", QStringLiteral("6"), text);

    const QString &path = FuzzSupport::writeScratch(text.toUtf8());
    const auto value = [&path](const char *key) { return DesktopEntry::readValue(path, QLatin1String(key)); };
    check(value("Name") == name, "Name", name, value("Name"));
    check(value("Icon") == icon, "Icon", icon, value("Icon"));
    check(value("Categories") == categories, "Categories", categories, value("Categories"));
    check(value("Exec") == exec, "Exec", exec, value("Exec"));
    check(DesktopEntry::splitExec(value("Exec")) == arguments, "arguments read back",
          arguments.join(QLatin1Char('|')), DesktopEntry::splitExec(value("Exec")).join(QLatin1Char('|')));

    // Editing the program with the key unchanged makes the value again from the entry's own.
    const QStringList written =
        DesktopEntry::File::read(path).list(QStringLiteral("Desktop Entry"), QStringLiteral("Categories"));
    check(LauncherCategories::keyFor(written) == key, "launcher category", key,
          LauncherCategories::keyFor(written));
    check(LauncherCategories::entryValue(key, written) == categories, "Categories made again", categories,
          LauncherCategories::entryValue(key, written));
    return 0;
}
