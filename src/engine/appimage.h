#pragma once

#include "core.h"
#include "datahome.h"
#include "installation.h"
#include "installedprograms.h"
#include "packageinfo.h"
#include "packagesignature.h"

#include <QFuture>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPixmap>
#include <QString>

#include <atomic>

class Extraction;

struct AppIcon
{
    enum Type {
        Theme = 0,
        File = 1,
    };
    QPixmap pixmap;
    QString source;
    qint32 type = Theme;
};

struct BaseInfo
{
    QString name;
    QString categories;
};

Q_DECLARE_METATYPE(AppIcon)
Q_DECLARE_METATYPE(BaseInfo)

// The one package of the run: what loading found in it, what the user chose
// for it, and the two operations that load and install it.
class AppImage : public QObject
{
    Q_OBJECT
public:
    explicit AppImage(QObject *parent = nullptr);
    ~AppImage() override;

    void load(const QString &path);
    bool install();
    // install() on the pool, so that the window stays alive: installFinished() follows on this
    // object's thread. The record must not be changed until then.
    void startInstall();
    // Ends a running install: it fails as cancelled and takes back what it made.
    void cancelInstall();
    bool isInstalling() const { return m_installing; }
    // Bytes of the package copied so far by the running install, and how many there are.
    qint64 installCopied() const { return m_installCopied; }
    qint64 installTotal() const { return m_installTotal; }

    Core::FileType Type() const;
    AppIcon icon() const;
    void setIcon(AppIcon icon);
    QString path() const;
    QString name() const;
    void setName(const QString &name);
    QString categories() const;
    void setCategories(const QString &categories);

    // Why the last load refused the file or could not read its contents; empty when it went well.
    QString loadError() const;
    // True when the last load refused the file outright (not an AppImage package).
    bool loadRefused() const;
    // Whether install() may replace an installed program of the same name or package file.
    void setReplace(bool replace);
    // Names the installed program that install() replaces, whatever the name chosen: an update
    // knows which program it updates. Implies setReplace(true).
    void setReplaceTarget(const InstalledProgram &program);
    // The package file is a download of our own that nobody else uses: install() links it into place
    // instead of copying it, which for a large package saves writing it a second time.
    void setAdoptPackage(bool adopt);
    // The installed program that install() would replace; *found is false when there is none.
    InstalledProgram installedTwin(bool *found) const;
    // The package's signature, checked while it loads; known once loadFinish() is emitted.
    PackageSignature signature() const;

    // What the package says about itself, and one row per file type it describes.
    PackageInfo packageInfo() const;
    QList<MimeTypeInfo> fileTypes() const;
    // Things the user should know before installing the loaded package; installing stays possible.
    QStringList loadNotices() const;

    // Why the last install() returned false.
    QString lastError() const;

    // What is wrong with a package's own entry, in words for the user.
    static QString entryProblemText(PackageInfo::EntryProblem problem);
    // Why a file that is neither kind of AppImage cannot be loaded, for the user.
    static QString refusalReason(const QString &path);
    // Start of the squashfs payload of an ELF AppImage, or -1 when there is none.
    static qint64 payloadOffset(const QString &path);

    QList<MimeInfo> m_mimeList;

    static AppImage *file;

signals:
    void loadFinish();
    void installFinished(bool ok);

private:
    void stopLoading();
    void startScan(const QString &path, const QString &error);

    // What an install of the loaded package works from; `iconImage` is the chosen picture.
    InstallRequest installRequest(const QImage &iconImage) const;

    QString m_path;
    AppIcon m_icon;
    QString m_name;
    QString m_categories;

    // Tells the result of a superseded load from the current one.
    int m_loadGeneration = 0;
    PackageInfo m_info;
    bool m_replace = false;
    bool m_hasReplaceTarget = false;
    bool m_adoptPackage = false;
    InstalledProgram m_replaceTarget;
    QFuture<PackageSignature> m_signatureCheck;
    PackageSignature m_signature;
    QList<MimeTypeInfo> m_fileTypes;
    QString m_loadError;
    bool m_loadRefused = false;
    QString m_lastError;
    Extraction *m_extraction = nullptr;

    // The running install on the pool, and what it shares with the window.
    QFuture<bool> m_installRun;
    bool m_installing = false;
    std::atomic_bool m_installStop{false};
    std::atomic<qint64> m_installCopied{0};
    qint64 m_installTotal = 0;
    QImage m_iconImage; // the chosen picture, made on the GUI thread for the pool
};
