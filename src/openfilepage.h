/*
 * Declares a wizard page with two ways in, open() and the drag handlers, and two ways out, the
 * next() signal and packagePath().
 */
#pragma once

#include "page.h"

#include <DSpinner>
#include <DSuggestButton>

class QLabel;
class QPushButton;

// First wizard page: choose the AppImage package by dialog or by drag and drop, and load it.
class OpenFilePage : public Page
{
    Q_OBJECT
public:
    explicit OpenFilePage(QWidget *parent = nullptr);

    void open(const QString &path);
    void setHover(QLabel *label);

    // Empty until m_path is first assigned.
    QString packagePath() const { return m_path; }

signals:
    void next(QString path);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void onLoadFinished();

    // These pointers have no default value, so they are indeterminate until the constructor's code
    // assigns them.
    QWidget *m_dropArea;
    QLabel *m_packageIconLabel;
    QLabel *m_isoIconLabel;
    QLabel *m_pathLabel;
    QLabel *m_messageLabel;
    Dtk::Widget::DSpinner *m_spinner;
    QString m_path;
    QPushButton *m_openButton;
    Dtk::Widget::DSuggestButton *m_nextButton;
};
