// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QProcessEnvironment>

// The language every program of Orvexa speaks in, chosen the same way for the window, the command
// line and the launch doctor: Chinese (the texts' own language) under a Chinese locale, its
// Traditional catalogue for Taiwan, Hong Kong and Macau, and English under every other locale,
// "C" and "POSIX" among them.
namespace MessageLanguage {

// Names the language outright ("zh_CN", "zh_TW", "zh_HK" or "en"), before the locale: the window
// sets it for the commands it starts, whose messages it shows as its own. Any other value is
// ignored.
constexpr char kVariable[] = "ORVEXA_LANGUAGE";

// The language spoken under `locale`: zh_CN, zh_TW, zh_HK or en_US.
QLocale forLocale(const QLocale &locale);
// The language this process should speak: kVariable's when it names one, else the system locale's.
QLocale chosen();

// The language whose catalogue this process installed; zh_CN, the texts' own, until one was.
QLocale spoken();
void setSpoken(const QLocale &language);

// The environment for a command of ours whose messages this process shows as its own: this
// process's, with kVariable naming the language spoken here.
QProcessEnvironment commandEnvironment();

// Installs Qt's own catalogue `prefix` ("qt", "qtbase") for `language`, so that Qt's texts speak it
// too; Hong Kong's falls back to Taiwan's, which Qt ships. English needs none: false then.
bool installQtCatalogue(const QLocale &language, const QString &prefix);

} // namespace MessageLanguage
