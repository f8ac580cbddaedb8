// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "installedprograms.h"
#include "updatechecker.h"
#include "updaterun.h"

#include <QDialog>
#include <QHash>
#include <QMap>
#include <QPair>

#include <atomic>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QProcess;
class QLabel;
class QListView;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
class RequestLimiter;

// The programs Orvexa installed, each with its icon, name, version and sizes, to uninstall, to give
// another name, icon or category, to look into its private home folder, or to check for and
// install its newer version. Below them, the home folders that uninstalled programs left behind,
// to delete.
class InstalledProgramsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit InstalledProgramsDialog(QWidget *parent = nullptr);
    ~InstalledProgramsDialog() override;

    // What each row of the two lists holds besides its name (the display text) and icon.
    enum Role {
        EntryRole = Qt::UserRole + 0x500, // past DTK's own item roles; a program's desktop entry file
        PathRole,                         // a left-behind home folder
        VersionRole,                      // what the version line says
        DetailsRole,                      // the line below the name: version and sizes, or size and last use
        UpdateRole,                       // the last check's answer, empty before a check
        PreviousRole,                     // the version an update replaced, kept for a way back; or empty
        SourceRole,                       // where the user said newer versions are; or empty
        PackageSizeRole,                  // bytes of the package copy, once measured; unset before
        HomeSizeRole                      // bytes below the home folder (of a row of either list), likewise
    };

    // What a refresh leaves to the pool, as it may take long on large home folders: each program's
    // package and home, by entry, and each left-behind home's size and last use.
    struct Sizes
    {
        QHash<QString, QPair<qint64, qint64>> programs;
        QList<OrphanedHome> homes;
    };
    // Ends early, with what it has, once `stop` is set.
    static Sizes measure(const QList<InstalledProgram> &programs, QList<OrphanedHome> homes,
                         const std::atomic_bool &stop);

    // Reads the installed programs again.
    void refresh();
    QListView *list() const;
    // The home folders no installed program uses; hidden when there are none.
    QListView *homesList() const;
    // What can be done to the program in `row` (to the home folder with `homes`), as its row shows
    // it and as its menu offers it: "updateAction" (only while an update is known), "editAction",
    // "openHomeAction", "uninstallAction", and in the menu alone "updateSourceAction" and
    // "rollbackAction" (enabled while a version is kept); "purgeHomeAction" for a home folder.
    QList<QAction *> rowActions(int row, bool homes = false) const;

    // Seams for tests. The confirmation answers whether to uninstall `name` and sets *purgeHome;
    // the folder opener opens a folder (the desktop's URL handler by default).
    static void setConfirmation(std::function<bool(const QString &name, bool *purgeHome)> confirm);
    static void setFolderOpener(std::function<void(const QString &folder)> opener);
    // Answers whether to delete the left-behind home folder `name` of `size` bytes.
    static void setHomeConfirmation(std::function<bool(const QString &name, qint64 size)> confirm);
    // Answers whether to install the older version that an update of `name` brought (`why` says
    // which versions).
    static void
    setDowngradeConfirmation(std::function<bool(const QString &name, const QString &why)> confirm);
    // Answers whether to replace `name` by the other program that its update brought (`why` says
    // which).
    static void
    setOtherProgramConfirmation(std::function<bool(const QString &name, const QString &why)> confirm);
    // Answers whether to install the file its publisher put in place of the installed version of
    // `name`, under the same file name and version (`why` says which).
    static void
    setReplacedReleaseConfirmation(std::function<bool(const QString &name, const QString &why)> confirm);
    // Answers whether to trust the new key `fingerprint` that signed the update of `name` (`why`
    // says which key it replaces).
    static void setNewKeyConfirmation(
        std::function<bool(const QString &name, const QString &why, const QString &fingerprint)> confirm);
    // The program that updates run (this program by default): an update runs as `orvexa update`,
    // in a process of its own, so that it loads the new version in a working folder of its own.
    static void setUpdateProgram(const QString &program);

    // Checks every listed program for a newer version.
    void checkForUpdates();

signals:
    void uninstalled(const QString &name);

private:
    struct Check
    {
        UpdateChecker::State state;
        QString text;
        bool replacedRelease;
    };

    // One of the dialog's two lists, in the look of Deepin's own, with its row menu and keys.
    QListView *makeList(const QString &name, const QString &accessibleName, QStandardItemModel *model);
    void uninstall(const QString &entry);
    // Opens the dialog that changes the program's name, icon and category; the list follows a save.
    void edit(const QString &entry);
    void refreshHomes();
    void refreshHomes(const QList<InstalledProgram> &programs);
    // Measures the rows' sizes on the pool; the newest refresh's answer fills them in.
    void measureSizes(const QList<InstalledProgram> &programs, const QList<OrphanedHome> &homes);
    void showSizes(const Sizes &sizes);
    // The line below a program's name, with its sizes once they are known.
    QString detailsOf(const QStandardItem *item) const;
    // Rebuilds the actions of a program's row from what is known about it now.
    void showActions(int row);
    // Cuts the lines below the row's name to the room the list's width leaves beside its buttons.
    void fitLines(int row);
    void showMenu(QListView *view, const QModelIndex &index, const QPoint &at);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void purgeHome(const QString &path, const QString &name, qint64 size);
    void checked(const QString &entry, UpdateChecker::State state, const QString &text, bool replacedRelease);
    // What the last check found, counted by answer.
    QString checkSummary() const;
    // The outcome of "全部更新", in a dialog of its own sized to its text ("updateSummaryDialog").
    void showSummary(const QString &message);
    // `entryName` finds the program for the command line, empty for all of them in turn; `name` is
    // what the user reads.
    // In installedprogramsdialog_updates.cpp, with the checks: turns the background check on or off.
    void setAutoCheck(bool on);
    void update(const QString &entry, const QString &entryName, const QString &name,
                const UpdateRun::Allowed &allowed = UpdateRun::Allowed());
    void chooseSource(const QString &entry);
    // Goes back to the version the last update replaced, in a process of its own as updates do.
    void rollback(const QString &entry, const QString &entryName, const QString &name);
    int rowOf(const QString &entry) const;
    // The program of a row as its entry says now; false, with the list refreshed, once it is gone.
    bool current(const QString &entry, InstalledProgram *program);

    QListView *m_list;
    QStandardItemModel *m_programs;
    QLabel *m_empty;
    QLabel *m_homesTitle;
    QListView *m_homesList;
    QStandardItemModel *m_homes;
    QLabel *m_homesNone;
    QLabel *m_message;
    QPushButton *m_checkButton;
    QPushButton *m_updateAllButton;
    QCheckBox *m_autoCheckBox;
    QMap<QString, Check> m_checks; // by entry
    int m_checking = 0;
    // The checks' requests, within the same bounds as the command line's; made with the first check.
    RequestLimiter *m_checkRequests = nullptr;
    UpdateRun *m_update = nullptr;
    QProcess *m_rollback = nullptr;
    QHash<QString, QList<QAction *>> m_menuOnly; // by entry
    // Set when the measuring under way answers for a list read before the newest one.
    std::shared_ptr<std::atomic_bool> m_stopMeasuring;
};
