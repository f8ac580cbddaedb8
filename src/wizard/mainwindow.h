#pragma once

#include <DBlurEffectWidget>
#include <DTitlebar>

#include <functional>

class QTimer;
class QStackedWidget;
class QUrl;
class InstallPage;
class OpenFilePage;
class OpenIconPage;
class RegFileTypePage;
class SetBaseInfoPage;
class StepList;

// The wizard window: step list on the left, the five pages on the right; each page's result goes
// straight into AppImage::file, and the last step installs the package.
class MainWindow : public Dtk::Widget::DBlurEffectWidget
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

    void updateStyle();

    // Opens a package as if it had been dropped on the first page.
    void openPackage(const QString &path);
    // The list of installed programs, over the window (its menu's "已安装的程序").
    void showInstalledPrograms();

    // Replaces the question whether to replace an installed program of the same name, for tests.
    static void setReplaceQuestion(std::function<bool(const QString &name)> question);

    // Replaces how the folder menu opens a folder (QDesktopServices::openUrl by default), for tests.
    static void setUrlOpener(std::function<void(const QUrl &)> opener);

private:
    Dtk::Widget::DTitlebar *m_titlebar;
    QStackedWidget *m_pageStack;
    StepList *m_stepList;
    OpenFilePage *m_openFilePage;
    OpenIconPage *m_openIconPage;
    SetBaseInfoPage *m_setBaseInfoPage;
    RegFileTypePage *m_regFileTypePage;
    InstallPage *m_installPage;
    QTimer *m_installProgress;
};
