#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QTableWidget;

// The programs Orvexa installed, each with its icon, name, version and sizes, to uninstall or to
// look into its private home folder.
class InstalledProgramsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit InstalledProgramsDialog(QWidget *parent = nullptr);

    // Reads the installed programs again.
    void refresh();
    QTableWidget *table() const { return m_table; }

    // Seams for tests. The confirmation answers whether to uninstall `name` and sets *purgeHome;
    // the folder opener opens a folder (the desktop's URL handler by default).
    static void setConfirmation(std::function<bool(const QString &name, bool *purgeHome)> confirm);
    static void setFolderOpener(std::function<void(const QString &folder)> opener);

signals:
    void uninstalled(const QString &name);

private:
    void uninstall(int row);

    QTableWidget *m_table;
    QLabel *m_message;
};
