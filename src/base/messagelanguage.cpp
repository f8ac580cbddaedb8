// SPDX-License-Identifier: GPL-3.0-or-later
#include "messagelanguage.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace MessageLanguage {

namespace {

// Maps locales to the four languages the programs speak and keeps the one in use for this process.
// Both chosen() and setSpoken() pass through forLocale(), so a chosen or stored language is one of
// zh_CN, zh_TW, zh_HK and en_US. commandEnvironment() hands the stored one to child processes
// under kVariable, where chosen() can read it again.
QLocale &spokenLanguage()
{
    static QLocale language(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China);
    return language;
}

} // namespace

QLocale forLocale(const QLocale &locale)
{
    if (locale.language() != QLocale::Chinese)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    const QLocale::Country country = locale.country();
    // Tested before the script: a Hong Kong locale in Traditional script would otherwise end as
    // zh_TW.
    if (country == QLocale::HongKong || country == QLocale::Macau)
        return QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::HongKong);
    if (country == QLocale::Taiwan || locale.script() == QLocale::TraditionalHanScript)
        return QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan);
    return QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China);
}

QLocale chosen()
{
    // Read as a plain word: only the four names count, so a hostile value chooses nothing else.
    const QByteArray named = qgetenv(kVariable);
    if (named == "zh_CN" || named == "zh_TW" || named == "zh_HK" || named == "en")
        return forLocale(QLocale(QString::fromLatin1(named == "en" ? QByteArray("en_US") : named)));
    return forLocale(QLocale::system());
}

QLocale spoken()
{
    return spokenLanguage();
}

void setSpoken(const QLocale &language)
{
    spokenLanguage() = forLocale(language);
}

QProcessEnvironment commandEnvironment()
{
    const QLocale language = spoken();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // name() gives zh_CN, zh_TW or zh_HK here, which chosen() accepts; en_US is not among its
    // words, so English is sent as "en".
    environment.insert(QString::fromLatin1(kVariable),
                       language.language() == QLocale::Chinese ? language.name() : QStringLiteral("en"));
    return environment;
}

bool installQtCatalogue(const QLocale &language, const QString &prefix)
{
    if (language.language() != QLocale::Chinese || !QCoreApplication::instance())
        return false;
    const QString folder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    auto translator = std::make_unique<QTranslator>();
    // Hong Kong alone gets a second try, with zh_TW; on failure the unique_ptr frees the
    // translator.
    if (!translator->load(prefix + QLatin1Char('_') + language.name(), folder) &&
        (language.country() != QLocale::HongKong ||
         !translator->load(prefix + QStringLiteral("_zh_TW"), folder)))
        return false;
    // The application becomes the owner before release() gives the pointer up, so the translator
    // is freed with it.
    translator->setParent(QCoreApplication::instance());
    return QCoreApplication::installTranslator(translator.release());
}

} // namespace MessageLanguage
