// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDir>
#include <QObject>
#include <QString>
#include <QStringList>

#include "listing.h"
#include "mimeinfo.h"

#include <functional>

// The look helpers belong to the window; the rest needs nothing but QtCore.
class QWidget;
class QFileDialog;
class QColor;
class QFont;
class QImage;
class QPixmap;

// Shared static services: working area, orphan removal, file classification,
// desktop entries, MIME descriptions and the look helpers. Never instantiated.
class QFileDialog;

class Core : public QObject
{
    Q_OBJECT
public:
    enum FileType {
        OtherFile = Listing::Other,
        AppImageFile = Listing::AppImage,
        IsoAppImageFile = Listing::IsoAppImage,
        SvgFile = Listing::Svg,
        PngFile = Listing::Png,
        XmlFile = Listing::Xml,
        Directory = Listing::Directory,
    };
    enum LsDirOption {
        NotRecursive = 1,
        Recursive = 2,
    };
    enum Categories {
        Other = 0,
        Chat,
        Audio,
        AudioVideo,
        Graphics,
        Game,
        Office,
        Translation,
        Development,
        System,
        Network,
    };
    enum FontType {
        TitleFont = 1,
        TextFont = 2,
    };

    explicit Core(QObject *parent = nullptr);

    // Start-up and working area
    static bool isUOSDevMode();
    // Prepares the working area and the data home; `removeOrphans` false leaves the tidying of what
    // deleted entries left (autoRemoveApp) to the caller, who may run it beside other work.
    static bool init(bool removeOrphans = true);
    // Why the last init() failed, for the user; empty when it succeeded.
    static QString initError();
    // Why the data home cannot take an installation, found by the last init() or checkDataHome();
    // empty when it can.
    static QString dataHomeError();
    // Looks again whether the data home can take an installation, as init() does: the user may have
    // mended it meanwhile.
    static bool checkDataHome();
    static QDir tmpDir();
    static QDir appRootDir();
    static QStringList env(const QString &name);
    static QDir dataHome();
    static void clearTmp(bool current);
    // The end of a run: its whole working folder goes, mounts released first, and its lock with it.
    static void removeWorkArea();
    // `removed`, when given, is called once the data home is free for an install, which may be
    // before this returns.
    static void autoRemoveApp(const std::function<void()> &removed = {});

    // Classification and listing
    static FileType getFileType(const QString &path);
    static QStringList lsDir(const QString &dir, FileType filter, LsDirOption option);
    static bool isExist(const QString &path);
    static QString openFile(const QString &caption, const QString &filter);
    // Where openFile()'s dialog starts: the folder of the file last chosen in it, while it is
    // there, or else Downloads.
    static QString openFileFolder();
    // Gives the widget dialog (where the desktop has none of its own) columns whose texts are
    // whole: the size, type and date as wide as they need, the name the rest.
    static void fitOpenFileDialog(QFileDialog *dialog);
    // The dialog openFile shows where no handler is set, starting in openFileFolder(), with
    // fitOpenFileDialog()'s columns. Owned by the caller.
    static QFileDialog *fileDialog(const QString &caption, const QString &filter);

    // Desktop entries
    static QString mkDesktop(const QString &name, const QString &icon, const QString &exec,
                             const QString &categories);
    static QString mkDesktop(const QString &name, const QString &icon, const QString &exec,
                             Categories category);
    static QString escapeDesktopValue(const QString &value);
    static QString quoteExecArg(const QString &arg);
    static QStringList splitExec(const QString &exec);
    // Value of `key` in the [Desktop Entry] group, escapes decoded; empty when absent.
    // *ok is false when the file could not be read.
    static QString readDesktopEntryValue(const QString &path, const QString &key, bool *ok = nullptr);

    // MIME descriptions
    static MimeInfo loadMineInfo(const QString &path);

    // Look helpers
    static QFont font(FontType type);
    static QColor highlightColor(int alpha);
    // WCAG 2 contrast ratio of two opaque colours, from 1 to 21.
    static double contrast(const QColor &a, const QColor &b);
    // `color` moved towards black or white just far enough to be read on both backgrounds at 4.5:1
    // (WCAG AA for text).
    static QColor readableOn(const QColor &color, const QColor &background, const QColor &otherBackground);
    // The link colours of the theme's palette as `widget` shows them, made readable on its
    // backgrounds; again at every change of the theme. Only the link roles are set on the widget.
    static void keepLinksReadable(QWidget *widget);
    static QColor pixmapMainColor(QPixmap pixmap, float factor);
    static QPixmap loadSvg(const QString &path, int width, int height);
    // The same picture as loadSvg, usable off the GUI thread.
    static QImage renderSvg(const QString &path, int width, int height);

    // Offset of the data appended to an ELF file: the end of its section header
    // table. `header` holds at least the first 64 bytes; -1 when it is no ELF header.
    static qint64 elfPayloadOffset(const QByteArray &header);

    // Seams for the platform and for modal dialogs, so that tests can decide them.
    static void setDevModeFlagPath(const QString &path);
    static QString devModeFlagPath();
    static void setCommunityEditionQuery(std::function<bool()> query);
    static void setOpenFileHandler(std::function<QString(const QString &, const QString &)> handler);

    static QDir m_tmpDir;
};
