// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "appimage.h"
#include "page.h"

#include <DSuggestButton>

class QGraphicsDropShadowEffect;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QRadioButton;
class QSortFilterProxyModel;
class QStackedWidget;
class QStringListModel;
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
    // The generic theme icon, chosen for a package that brings no picture that can be shown.
    void chooseFallbackIcon();

    // The names of the application icons in `theme`, found in its apps folders below the search
    // paths, sorted and at most `limit`. Reads only the disk: safe on the pool.
    // A picture file's path as the page shows it: one from the package as the package holds it.
    static QString shownPath(const QString &path);
    static QStringList themeAppIconNames(const QStringList &searchPaths, const QString &theme, int limit);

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
    // Fills the grid once, from the pool: a large theme must not stall the window.
    void loadThemeIcons();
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
    QLineEdit *m_themeNameEdit;
    QListView *m_themeGrid;
    QStringListModel *m_themeIcons;
    QSortFilterProxyModel *m_themeFilter;
    bool m_themeIconsAsked = false;
    bool m_fallbackChosen = false;
    QString m_filePath;
    QString m_themeName;
};
