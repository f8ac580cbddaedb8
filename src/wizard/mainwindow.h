// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <DMainWindow>
#include <DTitlebar>

#include <DGuiApplicationHelper>

#include <functional>

class QCloseEvent;
class QTimer;
class QStackedWidget;
class QUrl;
class InstallPage;
class OpenFilePage;
class OpenIconPage;
class RegFileTypePage;
class SetBaseInfoPage;
class StepList;

// The wizard window: DTK's title bar across the top, the step list on the left and the five pages
// on the right; each page's result goes straight into AppImage::file, and the last step installs the
// package. Every step before the install can be gone back to, with its choices kept.
class MainWindow : public Dtk::Widget::DMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

    void updateStyle();

    // Where a window of the given size opens on `screen`: centred, and moved down and right for each
    // wizard started before it (`run` is its working folder's number), so that it does not hide them.
    static QPoint placement(const QRect &screen, const QSize &size, int run);

    // Opens a package as if it had been dropped on the first page.
    void openPackage(const QString &path);
    // The list of installed programs, over the window (its menu's "已安装的程序").
    void showInstalledPrograms();
    // Brings the window before the others, also from the task bar, as when another start asks for it.
    void comeForward();

    // Replaces the question whether to replace an installed program of the same name, for tests.
    static void setReplaceQuestion(std::function<bool(const QString &name)> question);

    // Replaces how the folder menu opens a folder (QDesktopServices::openUrl by default), for tests.
    static void setUrlOpener(std::function<void(const QUrl &)> opener);

    // Replaces the question whether to stop a running install and close the window, for tests.
    static void setCloseQuestion(std::function<bool()> question);

signals:
    // The first page shows this package now.
    void packageChanged(const QString &path);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Shows the page of an earlier step (1 to 4) as the user left it; nothing once the install began.
    void goBackTo(int step);
    void applyTheme(Dtk::Gui::DGuiApplicationHelper::ColorType type);
    void restoreTheme();
    // Says, over the page, that a program could not be started.
    void tellNotStarted(const QString &name, const QString &why);

    Dtk::Widget::DTitlebar *m_titlebar;
    QStackedWidget *m_pageStack;
    StepList *m_stepList;
    OpenFilePage *m_openFilePage;
    OpenIconPage *m_openIconPage;
    SetBaseInfoPage *m_setBaseInfoPage;
    RegFileTypePage *m_regFileTypePage;
    InstallPage *m_installPage;
    QTimer *m_installProgress;
    // The package the pages were last preset for: going back to it and on again keeps the choices.
    QString m_presetPackage;
    bool m_preset = false;
    bool m_fileTypesFromTwin = false; // the ticks were set from the installed program's record
    bool m_cancelAsked = false;
    bool m_installed = false;
};
