// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core.h"
#include "datahome.h"
#include "installation.h"
#include "installedprograms.h"
#include "packageinfo.h"
#include "packagesignature.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>

class Extraction;
class PackageCopyAhead;

// One thing the user should know before installing a package, and how much it weighs.
struct LoadNotice
{
    // Heaviest first, the order in which they are told: a package that could not be read or taken,
    // one for another processor, a signature that is invalid or cannot be checked, a package that
    // cannot start here, a broken entry, facts.
    enum class Kind { LoadError, OtherProcessor, Signature, CannotStart, BrokenEntry, Fact };
    Kind kind = Kind::Fact;
    QString text;

    // Everything but a fact is a warning, and looks like one.
    bool isWarning() const { return kind != Kind::Fact; }
    // Heaviest first; notices of the same weight keep their order.
    static QList<LoadNotice> sorted(QList<LoadNotice> notices);
};

// A package: what loading found in it, what was chosen for it, and the two operations that load
// and install it. Needs nothing but QtCore, so that the command line runs without a display; the
// window's package, with the pictures it shows, builds on it.
class PackageLoad : public QObject
{
    Q_OBJECT
public:
    explicit PackageLoad(QObject *parent = nullptr);
    ~PackageLoad() override;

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
    // The icon: after a load the picture file inside the package that it found (empty when none),
    // then what was chosen: a picture file, or else the name of a theme icon.
    QString iconSource() const;
    bool iconIsFile() const;
    void setIconChoice(const QString &source, bool isFile);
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
    // The command install() puts the program on PATH as; empty for none (a replace then keeps the
    // replaced version's).
    QString command() const { return m_command; }
    void setCommand(const QString &command) { m_command = command; }
    // Names the installed program that install() replaces, whatever the name chosen: an update
    // knows which program it updates. Implies setReplace(true).
    void setReplaceTarget(const InstalledProgram &program);
    // The package file is a download of our own that nobody else uses: install() links it into place
    // instead of copying it, which for a large package saves writing it a second time.
    void setAdoptPackage(bool adopt);
    // The version install() replaces is kept aside for a way back (an update does this).
    void setKeepReplaced(bool keep) { m_keepReplaced = keep; }
    // The package file's digests, when they were computed as it was made: the install keeps them
    // in the record without reading the file again, while they still describe it.
    void setPackageDigest(const PackageDigest &digest) { m_packageDigest = digest; }
    // The package copy's file name, when not the package file's own.
    void setCopyFileName(const QString &name) { m_copyFileName = name; }
    // A copy of the package made while it loaded, which the install links into place; it must
    // outlive the install.
    void setCopyAhead(PackageCopyAhead *copy);
    // The installed program that install() would replace; *found is false when there is none.
    InstalledProgram installedTwin(bool *found) const;
    // The package's signature, checked while it loads; known once loadFinish() is emitted.
    PackageSignature signature() const;

    // What the package says about itself, and one row per file type it describes.
    PackageInfo packageInfo() const;
    QList<MimeTypeInfo> fileTypes() const;
    // The file types the user may choose to register, in the order the entry would list them: the
    // described ones as the package describes them, those its entry names alone as the system does.
    QList<MimeTypeInfo> offeredFileTypes() const;
    // Only these types are registered; until called, every offered type is (save those the
    // replaced version's user had left out).
    void setChosenFileTypes(const QStringList &types);
    // Things the user should know before installing the loaded package, heaviest first, the
    // signature's included; installing stays possible.
    QList<LoadNotice> notices() const;
    // The texts of notices() but the signature's, which callers tell on their own.
    QStringList loadNotices() const;
    // What loading found about starting the package here: its runtime cannot read the payload's
    // compression, or it has no AppRun that can run.
    bool payloadUnreadable() const { return m_payloadUnreadable; }
    bool programMissing() const { return m_programMissing; }

    // Why the last install() returned false.
    QString lastError() const;
    // Whether it returned false because the program it replaces already has this version or a newer
    // one, which another run installed meanwhile.
    bool lastInstallFoundUpToDate() const { return m_lastFoundUpToDate; }

    // What is wrong with a package's own entry, in words for the user.
    static QString entryProblemText(PackageInfo::EntryProblem problem);
    // Why a file that is neither kind of AppImage cannot be loaded, for the user.
    static QString refusalReason(const QString &path);
    // Start of the squashfs payload of an ELF AppImage, or -1 when there is none.
    static qint64 payloadOffset(const QString &path);

    QList<MimeInfo> m_mimeList;

signals:
    void loadFinish();
    void installFinished(bool ok);

protected:
    // A load that was not refused begins: what an earlier package left is forgotten.
    virtual void loadStarting();
    // A load that was not refused has found everything; announces it with loadFinish().
    virtual void loadDone();
    // The picture shown for the icon, as PNG, kept by an install should the picked file be gone by
    // then; called on this object's thread. None by default.
    virtual QByteArray iconPicture() const;
    int loadGeneration() const { return m_loadGeneration; }

private:
    void stopLoading();
    void startScan(const QString &path, const QString &error);

    // What an install of the loaded package works from; `iconPicture` is the chosen picture.
    InstallRequest installRequest(const QByteArray &iconPicture) const;

    QString m_path;
    QString m_iconSource;
    bool m_iconIsFile = false;
    QString m_name;
    QString m_categories;

    // Tells the result of a superseded load from the current one.
    int m_loadGeneration = 0;
    PackageInfo m_info;
    bool m_replace = false;
    QString m_command;
    bool m_hasReplaceTarget = false;
    bool m_adoptPackage = false;
    bool m_keepReplaced = false;
    PackageDigest m_packageDigest;
    QString m_copyFileName;
    PackageCopyAhead *m_copyAhead = nullptr;
    InstalledProgram m_replaceTarget;
    QFuture<PackageSignature> m_signatureCheck;
    PackageSignature m_signature;
    QList<MimeTypeInfo> m_fileTypes;
    bool m_fileTypesChosen = false;
    QStringList m_chosenTypes;
    QString m_loadError;
    bool m_loadRefused = false;
    bool m_payloadUnreadable = false;
    QString m_payloadMethod; // the payload's compressor, as its tools name it
    bool m_programMissing = false;
    QString m_lastError;
    bool m_lastFoundUpToDate = false;
    Extraction *m_extraction = nullptr;

    // The running install on the pool, and what it shares with the window.
    QFuture<bool> m_installRun;
    bool m_installing = false;
    std::atomic_bool m_installStop{false};
    std::atomic<qint64> m_installCopied{0};
    qint64 m_installTotal = 0;
    QByteArray m_iconPicture; // the chosen picture, made on the object's thread for the pool
};
