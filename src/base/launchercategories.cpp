#include "launchercategories.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace LauncherCategories {

QString keyFor(const QStringList &freedesktop)
{
    static const QHash<QString, QString> ours = [] {
        QHash<QString, QString> map;
        const auto add = [&map](const char *key, std::initializer_list<const char *> categories) {
            for (const char *category : categories)
                map.insert(QLatin1String(category), QLatin1String(key));
        };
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
        add("Office", {"Office", "WordProcessor", "Spreadsheet", "Presentation", "Calendar",
                       "ContactManagement", "Database", "Finance", "FlowChart", "PDA", "ProjectManagement",
                       "Publishing", "Chart", "Education", "Science"});
        add("Translation", {"Translation", "Dictionary", "Literature", "Viewer"});
        add("Development", {"Development", "IDE", "Debugger", "RevisionControl", "GUIDesigner", "Building",
                            "Profiling", "WebDevelopment"});
        add("System", {"System", "Settings", "Monitor", "FileManager", "TerminalEmulator", "PackageManager",
                       "Security", "Filesystem", "HardwareSettings"});
        return map;
    }();
    for (const QString &category : freedesktop) {
        const auto found = ours.constFind(category.trimmed());
        if (found != ours.constEnd())
            return *found;
    }
    return QString();
}

namespace {

// The freedesktop menu's registered categories: the main ones, and the additional ones.
const QSet<QString> &mainCategories()
{
    static const QSet<QString> names{
        QStringLiteral("AudioVideo"),  QStringLiteral("Audio"),     QStringLiteral("Video"),
        QStringLiteral("Development"), QStringLiteral("Education"), QStringLiteral("Game"),
        QStringLiteral("Graphics"),    QStringLiteral("Network"),   QStringLiteral("Office"),
        QStringLiteral("Science"),     QStringLiteral("Settings"),  QStringLiteral("System"),
        QStringLiteral("Utility")};
    return names;
}

const QSet<QString> &additionalCategories()
{
    static const QSet<QString> names = [] {
        QSet<QString> set;
        for (const char *name : {"Building",
                                 "Debugger",
                                 "IDE",
                                 "GUIDesigner",
                                 "Profiling",
                                 "RevisionControl",
                                 "Translation",
                                 "Calendar",
                                 "ContactManagement",
                                 "Database",
                                 "Dictionary",
                                 "Chart",
                                 "Email",
                                 "Finance",
                                 "FlowChart",
                                 "PDA",
                                 "ProjectManagement",
                                 "Presentation",
                                 "Spreadsheet",
                                 "WordProcessor",
                                 "2DGraphics",
                                 "VectorGraphics",
                                 "RasterGraphics",
                                 "3DGraphics",
                                 "Scanning",
                                 "OCR",
                                 "Photography",
                                 "Publishing",
                                 "Viewer",
                                 "TextTools",
                                 "DesktopSettings",
                                 "HardwareSettings",
                                 "Printing",
                                 "PackageManager",
                                 "Dialup",
                                 "InstantMessaging",
                                 "Chat",
                                 "IRCClient",
                                 "Feed",
                                 "FileTransfer",
                                 "HamRadio",
                                 "News",
                                 "P2P",
                                 "RemoteAccess",
                                 "Telephony",
                                 "TelephonyTools",
                                 "VideoConference",
                                 "WebBrowser",
                                 "WebDevelopment",
                                 "Midi",
                                 "Mixer",
                                 "Sequencer",
                                 "Tuner",
                                 "TV",
                                 "AudioVideoEditing",
                                 "Player",
                                 "Recorder",
                                 "DiscBurning",
                                 "ActionGame",
                                 "AdventureGame",
                                 "ArcadeGame",
                                 "BoardGame",
                                 "BlocksGame",
                                 "CardGame",
                                 "KidsGame",
                                 "LogicGame",
                                 "RolePlaying",
                                 "Shooter",
                                 "Simulation",
                                 "SportsGame",
                                 "StrategyGame",
                                 "Art",
                                 "Construction",
                                 "Music",
                                 "Languages",
                                 "ArtificialIntelligence",
                                 "Astronomy",
                                 "Biology",
                                 "Chemistry",
                                 "ComputerScience",
                                 "DataVisualization",
                                 "Economy",
                                 "Electricity",
                                 "Geography",
                                 "Geology",
                                 "Geoscience",
                                 "History",
                                 "Humanities",
                                 "ImageProcessing",
                                 "Literature",
                                 "Maps",
                                 "Math",
                                 "NumericalAnalysis",
                                 "MedicalSoftware",
                                 "Physics",
                                 "Robotics",
                                 "Spirituality",
                                 "Sports",
                                 "ParallelComputing",
                                 "Amusement",
                                 "Archiving",
                                 "Compression",
                                 "Electronics",
                                 "Emulator",
                                 "Engineering",
                                 "FileTools",
                                 "FileManager",
                                 "TerminalEmulator",
                                 "Filesystem",
                                 "Monitor",
                                 "Security",
                                 "Accessibility",
                                 "Calculator",
                                 "Clock",
                                 "TextEditor",
                                 "Documentation",
                                 "Adult",
                                 "Core",
                                 "KDE",
                                 "GNOME",
                                 "XFCE",
                                 "DDE",
                                 "GTK",
                                 "Qt",
                                 "Motif",
                                 "Java",
                                 "ConsoleOnly"})
            set.insert(QLatin1String(name));
        return set;
    }();
    return names;
}

// Audio and Video go with AudioVideo: together they are one place in a menu, not two.
QString menuPlace(const QString &mainCategory)
{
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
    QStringList values;
    QString place; // the menu place of the main category written, if any
    const auto add = [&values, &place](const QString &category) {
        if (values.contains(category))
            return;
        if (mainCategories().contains(category)) {
            if (!place.isEmpty() && menuPlace(category) != place)
                return;
            place = menuPlace(category);
        }
        values << category;
    };
    if (!key.isEmpty()) {
        add(key);
        if (required.contains(key))
            add(required.value(key));
    }
    // The user chose another category than the package's: the package's would contradict it.
    if (keyFor(packageCategories) == key) {
        for (const QString &raw : packageCategories) {
            const QString category = raw.trimmed();
            const bool registered =
                mainCategories().contains(category) || additionalCategories().contains(category);
            static const QRegularExpression extension(QStringLiteral("^X-[A-Za-z0-9_-]+$"));
            if (registered || extension.match(category).hasMatch())
                add(category);
        }
    }
    QString text;
    for (const QString &value : qAsConst(values))
        text += value + QLatin1Char(';');
    return text;
}

} // namespace LauncherCategories
