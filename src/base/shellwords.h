// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// Words as a shell reads and writes them: what the user types for a program's arguments and
// environment, and how they are shown back so that they can be typed again.
namespace ShellWords {

// Quoted where a shell would need it.
QString join(const QStringList &words);
// Words quoted with '' or "", or a backslash before one character. *ok is false for a quote left
// open or a backslash at the end.
QStringList split(const QString &text, bool *ok);

} // namespace ShellWords
