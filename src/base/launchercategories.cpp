#include "launchercategories.h"

#include <QHash>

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

QString entryValue(const QString &key)
{
    // Chat, Audio and Translation are no main categories of their own (Audio needs AudioVideo
    // beside it); Translation goes with Office, where 阅读翻译 belongs for our users.
    static const QHash<QString, QString> required{
        {QStringLiteral("Chat"), QStringLiteral("Network")},
        {QStringLiteral("Audio"), QStringLiteral("AudioVideo")},
        {QStringLiteral("Translation"), QStringLiteral("Office")},
    };
    if (key.isEmpty())
        return QString();
    const QString main = required.value(key);
    return key + QLatin1Char(';') + (main.isEmpty() ? QString() : main + QLatin1Char(';'));
}

} // namespace LauncherCategories
