// SPDX-License-Identifier: GPL-3.0-or-later
#include "core.h"
#include "desktopentry.h"

QString Core::mkDesktop(const QString &name, const QString &icon, const QString &exec,
                        const QString &categories)
{
    return DesktopEntry::text(name, icon, exec, categories);
}

QString Core::mkDesktop(const QString &name, const QString &icon, const QString &exec, Categories category)
{
    // The enum's value is the index, so the texts must keep the order of Categories: Game is 5 and
    // finds "Game".
    static const char *const texts[] = {"Other",       "Chat",   "Audio",  "AudioVideo",
                                        "Graphics",    "Game",   "Office", "Translation",
                                        "Development", "System", "Network"};
    const int index = static_cast<int>(category);
    // Network, the last enumerator, is the upper bound: 10 still gives a text, while 11 or -1 cast
    // to the enum gives an empty one instead of a read outside the table. A category added after
    // it must move this bound too.
    const QString text = index >= 0 && index <= Network ? QLatin1String(texts[index]) : QString();
    return mkDesktop(name, icon, exec, text);
}

QString Core::escapeDesktopValue(const QString &value)
{
    return DesktopEntry::escapeValue(value);
}

QString Core::quoteExecArg(const QString &arg)
{
    return DesktopEntry::quoteExecArg(arg);
}

QStringList Core::splitExec(const QString &exec)
{
    return DesktopEntry::splitExec(exec);
}

QString Core::readDesktopEntryValue(const QString &path, const QString &key, bool *ok)
{
    return DesktopEntry::readValue(path, key, ok);
}
