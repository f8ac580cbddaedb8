// SPDX-License-Identifier: GPL-3.0-or-later
#include "shellwords.h"

#include <QRegularExpression>

namespace ShellWords {

// Read back by split(): what `show` prints can be given to `set --args`.
QString join(const QStringList &words)
{
    QStringList quoted;
    for (const QString &word : words) {
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./=:,+@%-]+$"));
        quoted << (plain.match(word).hasMatch()
                       ? word
                       : QLatin1Char('\'') +
                             QString(word).replace(QLatin1String("'"), QLatin1String("'\\''")) +
                             QLatin1Char('\''));
    }
    return quoted.join(QLatin1Char(' '));
}

// Words as a shell reads them: quoted with '' or "", or a backslash before one character.
// *ok is false for a quote left open or a backslash at the end.
QStringList split(const QString &text, bool *ok)
{
    QStringList words;
    QString word;
    bool inWord = false;
    QChar quote;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else if (c == QLatin1Char('\\') && quote == QLatin1Char('"') && i + 1 < text.size() &&
                     QStringLiteral("\"\\$`").contains(text.at(i + 1)))
                word += text.at(++i);
            else
                word += c;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            inWord = true;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 >= text.size()) {
                *ok = false;
                return {};
            }
            word += text.at(++i);
            inWord = true;
        } else if (c.isSpace()) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    *ok = quote.isNull();
    if (inWord)
        words << word;
    return *ok ? words : QStringList();
}

} // namespace ShellWords
