// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The launcher's eleven categories, by their keys ("Network", "Chat", ..., "" for 其他应用), and how
// they meet the freedesktop menu categories.
namespace LauncherCategories {

// One of the launcher's categories.
struct Category
{
    const char *key;  // "" for 其他应用
    const char *word; // the command line's word for it: the key, "Other" for ""
    const char *name; // what the window calls it: a text of the "SetBaseInfoPage" context
};
// Every category, in the launcher's order: the one list the window's boxes and the command line
// read.
const QList<Category> &all();
// The category's name in the user's language.
QString name(const Category &category);

// Every key, as the command line spells them: "Other" stands for "" (其他应用).
QStringList commandLineKeys();
// The key a command-line word names: a key in any case, or a category's name, in Chinese or in the
// user's language; *ok is false when it names none.
QString keyFromCommandLine(const QString &word, bool *ok);
// Every category as the command line's help lists it: its word and its name, "Network 网络应用".
QString commandLineList();

// Our category for a package's own Categories: the first freedesktop category that maps onto one
// of ours wins; none that maps gives "" (其他应用).
QString keyFor(const QStringList &freedesktop);

// The Categories value of an installed entry: our key first, for Deepin's launcher, then the main
// category that freedesktop's category registry wants beside it; each item ended by ";". When the
// user kept the category the package's own categories map to, those follow, less what the registry
// refuses (unregistered names without "X-", the reserved ones) and less a second main category,
// which would list the program twice in other desktops' menus.
QString entryValue(const QString &key, const QStringList &packageCategories = QStringList());

} // namespace LauncherCategories
