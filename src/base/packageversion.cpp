// SPDX-License-Identifier: GPL-3.0-or-later
#include "packageversion.h"

#include <QRegularExpression>

namespace PackageVersion {

namespace {

// Ranks one character for the non-digit stretches in compare. The end of the string ranks 0, like
// a digit, so "1.0~rc1" sorts before "1.0" and "1.0a" after it; the added 0x10000 puts punctuation
// after letters.
int order(QChar c)
{
    if (c.isNull() || c.isDigit())
        return 0;
    if (c.isLetter())
        return c.unicode();
    if (c == QLatin1Char('~'))
        return -1;
    return c.unicode() + 0x10000;
}

QString withoutPrefix(const QString &version)
{
    const QString trimmed = version.trimmed();
    // The digit check keeps words such as "vista" whole.
    if (trimmed.size() > 1 && (trimmed.at(0) == QLatin1Char('v') || trimmed.at(0) == QLatin1Char('V')) &&
        trimmed.at(1).isDigit())
        return trimmed.mid(1);
    return trimmed;
}

// A hash names a commit, not a place in the order of releases, whatever digits it begins with.
bool isCommitHash(const QString &word)
{
    static const QRegularExpression hash(QStringLiteral("^[0-9a-fA-F]{7,64}$"));
    // At least one letter is required, so a long all-digit version such as "12345678" is not taken
    // for a hash.
    static const QRegularExpression letter(QStringLiteral("[a-fA-F]"));
    return hash.match(word).hasMatch() && letter.match(word).hasMatch();
}

} // namespace

bool isVersion(const QString &version)
{
    const QString bare = withoutPrefix(version);
    return !bare.isEmpty() && bare.at(0).isDigit() && !isCommitHash(bare);
}

int compare(const QString &left, const QString &right)
{
    const bool leftIs = isVersion(left);
    const bool rightIs = isVersion(right);
    if (!leftIs || !rightIs)
        return int(leftIs) - int(rightIs);
    const QString a = withoutPrefix(left);
    const QString b = withoutPrefix(right);
    int i = 0;
    int j = 0;
    // Past the end this gives a null QChar, which is no digit and ranks 0, so the loops below can
    // run off the shorter string.
    const auto at = [](const QString &s, int k) { return k < s.size() ? s.at(k) : QChar(); };
    while (i < a.size() || j < b.size()) {
        // A digit or end facing a non-digit ranks differently and returns here: "1.0" is older
        // than "1.0.0".
        while ((i < a.size() && !a.at(i).isDigit()) || (j < b.size() && !b.at(j).isDigit())) {
            const int ac = order(at(a, i));
            const int bc = order(at(b, j));
            if (ac != bc)
                return ac < bc ? -1 : 1;
            ++i;
            ++j;
        }
        // Leading zeros carry no value and would distort the length comparison below: "1.01"
        // equals "1.1".
        while (at(a, i) == QLatin1Char('0'))
            ++i;
        while (at(b, j) == QLatin1Char('0'))
            ++j;
        // Digits are never converted to an integer, so long runs cannot overflow. The first
        // difference decides only between runs of equal length: 19 against 21 gives -1.
        int firstDifference = 0;
        while (at(a, i).isDigit() && at(b, j).isDigit()) {
            if (firstDifference == 0)
                firstDifference = at(a, i).unicode() - at(b, j).unicode();
            ++i;
            ++j;
        }
        // The longer run is the larger number, whatever digits came before: 10 beats 9.
        if (at(a, i).isDigit())
            return 1;
        if (at(b, j).isDigit())
            return -1;
        if (firstDifference != 0)
            return firstDifference < 0 ? -1 : 1;
    }
    return 0;
}

} // namespace PackageVersion
