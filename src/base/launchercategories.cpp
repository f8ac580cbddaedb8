// SPDX-License-Identifier: GPL-3.0-or-later
#include "launchercategories.h"
#include "messagelanguage.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace LauncherCategories {

const QList<Category> &all()
{
    // QT_TRANSLATE_NOOP only marks the text for the translation tools and leaves it in Chinese
    // here; name() translates it later, so the list can be built once and still follow the
    // language. The context given here must be the one name() uses, or the lookup finds nothing.
    static const QList<Category> categories{
        {"Network", "Network", QT_TRANSLATE_NOOP("SetBaseInfoPage", "网络应用")},
        {"Chat", "Chat", QT_TRANSLATE_NOOP("SetBaseInfoPage", "社交沟通")},
        {"Audio", "Audio", QT_TRANSLATE_NOOP("SetBaseInfoPage", "音乐欣赏")},
        {"AudioVideo", "AudioVideo", QT_TRANSLATE_NOOP("SetBaseInfoPage", "视频播放")},
        {"Graphics", "Graphics", QT_TRANSLATE_NOOP("SetBaseInfoPage", "图形图像")},
        {"Game", "Game", QT_TRANSLATE_NOOP("SetBaseInfoPage", "游戏娱乐")},
        {"Office", "Office", QT_TRANSLATE_NOOP("SetBaseInfoPage", "办公学习")},
        {"Translation", "Translation", QT_TRANSLATE_NOOP("SetBaseInfoPage", "阅读翻译")},
        {"Development", "Development", QT_TRANSLATE_NOOP("SetBaseInfoPage", "编程开发")},
        {"System", "System", QT_TRANSLATE_NOOP("SetBaseInfoPage", "系统管理")},
        {"", "Other", QT_TRANSLATE_NOOP("SetBaseInfoPage", "其他应用")},
    };
    return categories;
}

QString name(const Category &category)
{
    // Looked up anew on each call. Without a matching translation, translate() returns the Chinese
    // source text itself.
    return QCoreApplication::translate("SetBaseInfoPage", category.name);
}

QStringList commandLineKeys()
{
    QStringList words;
    for (const Category &category : all())
        words << QLatin1String(category.word);
    return words;
}

QString keyFromCommandLine(const QString &word, bool *ok)
{
    // Blanks around the word are dropped, so " network " gives "Network".
    const QString given = word.trimmed();
    for (const Category &category : all()) {
        // Tried per category, in this order: the word in any case, the Chinese source text
        // exactly, the translated name in any case. "other" thus matches the last category and
        // returns "" with *ok true.
        if (given.compare(QLatin1String(category.word), Qt::CaseInsensitive) == 0 ||
            given == QString::fromUtf8(category.name) ||
            given.compare(name(category), Qt::CaseInsensitive) == 0) {
            *ok = true;
            // Not null: "" is a key, the launcher's 其他应用.
            return *category.key ? QString::fromLatin1(category.key) : QStringLiteral("");
        }
    }
    *ok = false;
    // Compares equal to the "" returned for 其他应用, so callers must go by *ok and not by the
    // returned text.
    return QString();
}

QString commandLineList()
{
    // Chinese names are taken in every language: a reader of another language sees them as written.
    const bool chinese = MessageLanguage::spoken().language() == QLocale::Chinese;
    // The word is listed rather than the key, so the last item reads "Other 其他应用" instead of
    // starting with nothing.
    QStringList items;
    for (const Category &category : all())
        items << QLatin1String(category.word) + QLatin1Char(' ') +
                     (chinese ? name(category) : QString::fromUtf8(category.name));
    return items.join(QStringLiteral(", "));
}

QString keyFor(const QStringList &freedesktop)
{
    // Built once, on the first call, by running the lambda on the spot; afterwards the table is
    // only read.
    static const QHash<QString, QString> ours = [] {
        QHash<QString, QString> map;
        // insert() replaces an earlier value, so a category named under two keys would silently
        // belong to the later one. Keep each in a single list.
        const auto add = [&map](const char *key, std::initializer_list<const char *> categories) {
            for (const char *category : categories)
                map.insert(QLatin1String(category), QLatin1String(key));
        };
        // Each key is also listed as a category of its own. entryValue() relies on that: it writes
        // a key only if keyFor() maps it back to itself.
        add("Network", {"Network", "WebBrowser", "Email", "FileTransfer", "P2P", "RemoteAccess", "News",
                        "Dialup", "HamRadio", "Feed"});
        add("Chat", {"Chat", "InstantMessaging", "IRCClient", "VideoConference", "Telephony"});
        add("Audio", {"Audio", "Music", "Midi", "Mixer", "Sequencer", "Tuner", "Recorder"});
        add("AudioVideo", {"AudioVideo", "Video", "TV", "AudioVideoEditing", "Player", "DiscBurning"});
        add("Graphics", {"Graphics", "2DGraphics", "3DGraphics", "RasterGraphics", "VectorGraphics",
                         "Photography", "Scanning", "OCR", "ImageProcessing"});
        add("Game", {"Game", "ActionGame", "AdventureGame", "ArcadeGame", "BoardGame", "BlocksGame",
                     "CardGame", "KidsGame", "LogicGame", "RolePlaying", "Shooter", "Simulation",
                     "SportsGame", "StrategyGame", "Emulator"});
        // Education and Science are main categories in freedesktop's menu but have no key here, so
        // they count as Office.
        add("Office", {"Office", "WordProcessor", "Spreadsheet", "Presentation", "Calendar",
                       "ContactManagement", "Database", "Finance", "FlowChart", "PDA", "ProjectManagement",
                       "Publishing", "Chart", "Education", "Science"});
        add("Translation", {"Translation", "Dictionary", "Literature", "Viewer"});
        add("Development", {"Development", "IDE", "Debugger", "RevisionControl", "GUIDesigner", "Building",
                            "Profiling", "WebDevelopment"});
        // Settings likewise goes to System. Utility is in none of these lists, so a package with
        // nothing but Utility gets "".
        add("System", {"System", "Settings", "Monitor", "FileManager", "TerminalEmulator", "PackageManager",
                       "Security", "Filesystem", "HardwareSettings"});
        return map;
    }();
    // The package's order decides, not the table's: for "Qt", "Viewer", "Graphics" the first is
    // unknown, the second gives "Translation", and "Graphics" is not looked at.
    for (const QString &category : freedesktop) {
        const auto found = ours.constFind(category.trimmed());
        if (found != ours.constEnd())
            return *found;
    }
    // A null string, which Qt compares equal to "", so entryValue() can compare it with the key of
    // 其他应用.
    return QString();
}

namespace {

// The freedesktop menu's registered categories: the main ones, and the additional ones.
const QSet<QString> &mainCategories()
{
    // Only these names take part in the one-place rule of entryValue(); other categories never set
    // or block a menu place.
    static const QSet<QString> names{
        QStringLiteral("AudioVideo"),  QStringLiteral("Audio"),     QStringLiteral("Video"),
        QStringLiteral("Development"), QStringLiteral("Education"), QStringLiteral("Game"),
        QStringLiteral("Graphics"),    QStringLiteral("Network"),   QStringLiteral("Office"),
        QStringLiteral("Science"),     QStringLiteral("Settings"),  QStringLiteral("System"),
        QStringLiteral("Utility")};
    return names;
}

// The additional categories of the freedesktop menu, each with what it needs beside it to be placed
// in a menu: one of the alternatives, each a ";"-joined set of categories that all must be there.
const QHash<QString, QStringList> &additionalCategories()
{
    // No main category appears as a row name, which lets entryValue() handle the two groups in
    // separate passes.
    static const QHash<QString, QStringList> table = [] {
        static const struct
        {
            const char *name;
            // Tried from left to right, and the first one that can be met is used, so the order
            // within a row matters. "Education;Math", "Science;Math" means Math together with
            // either Education or Science.
            std::initializer_list<const char *> alternatives;
        } rows[] = {
            {"Building", {"Development"}},
            {"Debugger", {"Development"}},
            {"IDE", {"Development"}},
            {"GUIDesigner", {"Development"}},
            {"Profiling", {"Development"}},
            {"RevisionControl", {"Development"}},
            {"Translation", {"Development"}},
            {"Calendar", {"Office"}},
            {"ContactManagement", {"Office"}},
            {"Database", {"Office", "Development", "AudioVideo"}},
            {"Dictionary", {"Office", "TextTools"}},
            {"Chart", {"Office"}},
            {"Email", {"Office", "Network"}},
            {"Finance", {"Office"}},
            {"FlowChart", {"Office"}},
            {"PDA", {"Office"}},
            {"ProjectManagement", {"Office", "Development"}},
            {"Presentation", {"Office"}},
            {"Spreadsheet", {"Office"}},
            {"WordProcessor", {"Office"}},
            {"2DGraphics", {"Graphics"}},
            {"VectorGraphics", {"Graphics;2DGraphics"}},
            {"RasterGraphics", {"Graphics;2DGraphics"}},
            {"3DGraphics", {"Graphics"}},
            {"Scanning", {"Graphics"}},
            {"OCR", {"Graphics;Scanning"}},
            {"Photography", {"Graphics", "Office"}},
            {"Publishing", {"Graphics", "Office"}},
            {"Viewer", {"Graphics", "Office"}},
            {"TextTools", {"Utility"}},
            {"DesktopSettings", {"Settings"}},
            {"HardwareSettings", {"Settings"}},
            {"Printing", {"HardwareSettings;Settings"}},
            {"PackageManager", {"Settings"}},
            {"Dialup", {"Network"}},
            {"InstantMessaging", {"Network"}},
            {"Chat", {"Network"}},
            {"IRCClient", {"Network"}},
            {"Feed", {"Network"}},
            {"FileTransfer", {"Network"}},
            {"HamRadio", {"Network", "Audio"}},
            {"News", {"Network"}},
            {"P2P", {"Network"}},
            {"RemoteAccess", {"Network"}},
            {"Telephony", {"Network"}},
            {"TelephonyTools", {"Utility"}},
            {"VideoConference", {"Network"}},
            {"WebBrowser", {"Network"}},
            {"WebDevelopment", {"Network", "Development"}},
            {"Midi", {"AudioVideo;Audio"}},
            {"Mixer", {"AudioVideo;Audio"}},
            {"Sequencer", {"AudioVideo;Audio"}},
            {"Tuner", {"AudioVideo;Audio"}},
            {"TV", {"AudioVideo;Video"}},
            {"AudioVideoEditing", {"Audio", "Video", "AudioVideo"}},
            {"Player", {"Audio", "Video", "AudioVideo"}},
            {"Recorder", {"Audio", "Video", "AudioVideo"}},
            {"DiscBurning", {"Audio", "Video", "AudioVideo"}},
            {"ActionGame", {"Game"}},
            {"AdventureGame", {"Game"}},
            {"ArcadeGame", {"Game"}},
            {"BoardGame", {"Game"}},
            {"BlocksGame", {"Game"}},
            {"CardGame", {"Game"}},
            {"KidsGame", {"Game"}},
            {"LogicGame", {"Game"}},
            {"RolePlaying", {"Game"}},
            {"Shooter", {"Game"}},
            {"Simulation", {"Game"}},
            {"SportsGame", {"Game"}},
            {"StrategyGame", {"Game"}},
            {"Art", {"Education", "Science"}},
            {"Construction", {"Education", "Science"}},
            {"Music", {"AudioVideo", "Education"}},
            {"Languages", {"Education", "Science"}},
            {"ArtificialIntelligence", {"Education", "Science"}},
            {"Astronomy", {"Education", "Science"}},
            {"Biology", {"Education", "Science"}},
            {"Chemistry", {"Education", "Science"}},
            {"ComputerScience", {"Education", "Science"}},
            {"DataVisualization", {"Education", "Science"}},
            {"Economy", {"Education", "Science"}},
            {"Electricity", {"Education", "Science"}},
            {"Geography", {"Education", "Science"}},
            {"Geology", {"Education", "Science"}},
            {"Geoscience", {"Education", "Science"}},
            {"History", {"Education", "Science"}},
            {"Humanities", {"Education", "Science"}},
            {"ImageProcessing", {"Education", "Science"}},
            {"Literature", {"Education", "Science"}},
            {"Maps", {"Education", "Science", "Utility"}},
            {"Math", {"Education", "Science"}},
            {"NumericalAnalysis", {"Education;Math", "Science;Math"}},
            {"MedicalSoftware", {"Education", "Science"}},
            {"Physics", {"Education", "Science"}},
            {"Robotics", {"Education", "Science"}},
            {"Spirituality", {"Education", "Science", "Utility"}},
            {"Sports", {"Education", "Science"}},
            {"ParallelComputing", {"Education;ComputerScience", "Science;ComputerScience"}},
            {"Archiving", {"Utility"}},
            {"Compression", {"Utility;Archiving"}},
            {"Emulator", {"System", "Game"}},
            {"FileTools", {"Utility", "System"}},
            {"FileManager", {"System;FileTools"}},
            {"TerminalEmulator", {"System"}},
            {"Filesystem", {"System"}},
            {"Monitor", {"System", "Network"}},
            {"Security", {"Settings", "System"}},
            {"Accessibility", {"Settings", "Utility"}},
            {"Calculator", {"Utility"}},
            {"Clock", {"Utility"}},
            {"TextEditor", {"Utility"}},
            {"KDE", {"Qt"}},
            {"GNOME", {"GTK"}},
            {"XFCE", {"GTK"}},
            {"Amusement", {}},
            {"Electronics", {}},
            {"Engineering", {}},
            {"Documentation", {}},
            {"Adult", {}},
            {"Core", {}},
            {"DDE", {}},
            {"GTK", {}},
            {"Qt", {}},
            {"Motif", {}},
            {"Java", {}},
            {"ConsoleOnly", {}},
        };
        QHash<QString, QStringList> hash;
        for (const auto &row : rows) {
            QStringList alternatives;
            for (const char *alternative : row.alternatives)
                alternatives << QLatin1String(alternative);
            // A row with {} stores an empty list, meaning that nothing is needed. value() gives
            // the same empty list for an unknown name, so callers must ask contains() first.
            hash.insert(QLatin1String(row.name), alternatives);
        }
        return hash;
    }();
    return table;
}

// Audio and Video go with AudioVideo: together they are one place in a menu, not two.
QString menuPlace(const QString &mainCategory)
{
    // With this, "Audio" and then "AudioVideo" share the place "AudioVideo" and may both be
    // written, whereas "Audio" and then "Graphics" may not.
    return mainCategory == QLatin1String("Audio") || mainCategory == QLatin1String("Video")
               ? QStringLiteral("AudioVideo")
               : mainCategory;
}

} // namespace

QString entryValue(const QString &key, const QStringList &packageCategories)
{
    // Chat, Audio and Translation are no main categories of their own (Audio needs AudioVideo
    // beside it); Translation goes with Office, where 阅读翻译 belongs for our users.
    static const QHash<QString, QString> required{
        {QStringLiteral("Chat"), QStringLiteral("Network")},
        {QStringLiteral("Audio"), QStringLiteral("AudioVideo")},
        {QStringLiteral("Translation"), QStringLiteral("Office")},
    };
    // Kept in output order. The key has to come first, because keyFor() takes the first category
    // that maps.
    QStringList values;
    QString place; // the menu place of the main category written, if any
    // A main category in another place than the one written would list the program twice.
    // Nor may a category the package brings, or one that an additional category needs, move the
    // program out of the launcher's category the user chose: 其他应用 stays 其他应用.
    const auto fits = [&place, &values, &key](const QString &category) {
        // The first part guards the menu place, the second the key. Once a non-empty key heads the
        // list, the second part holds by itself; it matters for "", where any category that maps
        // to a key would change the result. Of the main categories, only Utility can therefore be
        // written for 其他应用.
        return (!mainCategories().contains(category) || place.isEmpty() || menuPlace(category) == place) &&
               keyFor(QStringList(values) << category) == key;
    };
    const auto add = [&values, &place, &fits](const QString &category) {
        // Duplicates and misfits are dropped without notice, so callers can offer a category
        // without checking it first.
        if (values.contains(category) || !fits(category))
            return;
        // The first main category sets the place; later ones passed fits() and so leave it
        // unchanged.
        if (mainCategories().contains(category))
            place = menuPlace(category);
        values << category;
    };
    // An additional category goes with what it needs beside it, or not at all: alone it would not
    // place the program anywhere.
    const auto addWithWhatItNeeds = [&values, &fits, &add](const QString &category) {
        const QStringList alternatives = additionalCategories().value(category);
        if (alternatives.isEmpty()) {
            add(category);
            return;
        }
        // For key "" and the category Accessibility, the alternative Settings is refused because
        // it maps to System; the next one, Utility, fits, and the result is
        // "Utility;Accessibility;".
        for (const QString &alternative : alternatives) {
            const QStringList needed = alternative.split(QLatin1Char(';'));
            // Everything needed is checked before anything is added, so a failed alternative
            // leaves nothing behind. The needs are checked one by one against the present place,
            // which suffices because no set in the table joins main categories of two different
            // places.
            if (std::all_of(needed.cbegin(), needed.cend(), [&values, &fits](const QString &need) {
                    return values.contains(need) || fits(need);
                })) {
                for (const QString &need : needed)
                    add(need);
                // Reached only with the needs in place. If no alternative can be met, the category
                // is left out: with key "Game", Calculator needs Utility, which is another place,
                // so only "Game;" remains.
                add(category);
                return;
            }
        }
    };
    // The key of 其他应用 writes nothing itself, since an empty item names no category. A key that
    // keyFor() does not map to itself is refused by fits(), and the result is then empty.
    if (!key.isEmpty()) {
        add(key);
        // Gives "Chat;Network;", "Audio;AudioVideo;" and "Translation;Office;". The addition comes
        // after the key, so keyFor() still answers with the key.
        if (required.contains(key))
            add(required.value(key));
    }
    // The user chose another category than the package's: the package's would contradict it.
    if (keyFor(packageCategories) == key) {
        // Covers private names such as "X-Example". A name that is neither registered nor of this
        // form is dropped, as is the empty item that a trailing ";" can leave.
        static const QRegularExpression extension(QStringLiteral("^X-[A-Za-z0-9_-]+$"));
        // Main categories first: they decide the place that the additional ones must fit.
        for (const QString &raw : packageCategories) {
            if (mainCategories().contains(raw.trimmed()))
                add(raw.trimmed());
        }
        // Main categories come by again here but match neither branch. With key "Chat" and a
        // package's "InstantMessaging", "Network", the need for Network is already met, and the
        // value becomes "Chat;Network;InstantMessaging;".
        for (const QString &raw : packageCategories) {
            const QString category = raw.trimmed();
            if (additionalCategories().contains(category))
                addWithWhatItNeeds(category);
            else if (extension.match(category).hasMatch())
                add(category);
        }
    }
    QString text;
    // Each item gets its own ";", the last one included; with no items the text stays empty.
    for (const QString &value : qAsConst(values))
        text += value + QLatin1Char(';');
    return text;
}

} // namespace LauncherCategories
