#pragma once

#include "appimage.h"
#include "page.h"

#include <DSuggestButton>

class QGraphicsDropShadowEffect;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QVBoxLayout;

// Second wizard page: the launcher icon, from a PNG/SVG file or from the icon theme by name.
class OpenIconPage : public Page
{
    Q_OBJECT
public:
    explicit OpenIconPage(QWidget *parent = nullptr);

    void openIconFile(const QString &path);
    void initFromFilePage();
    void initFromThemePage();
    void setHover(QLabel *label);

signals:
    void next(AppIcon icon);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void showFileSource();
    void showThemeSource();
    void onThemeNameChanged(const QString &name);
    void showIconFile(const QString &path);

    QVBoxLayout *m_mainLayout;
    QRadioButton *m_themeButton;
    QRadioButton *m_fileButton;
    QStackedWidget *m_sourceStack;
    QWidget *m_themePage;
    QWidget *m_filePage;
    QLabel *m_dropLabel;
    QLabel *m_pathLabel;
    QGraphicsDropShadowEffect *m_hoverShadow;
    Dtk::Widget::DSuggestButton *m_nextButton;
    QPushButton *m_openButton;
    QLabel *m_themePreview;
    QString m_filePath;
    QString m_themeName;
};
