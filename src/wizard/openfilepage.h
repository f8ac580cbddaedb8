// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "packageinfo.h"
#include "page.h"

#include <DSpinner>
#include <DSuggestButton>

#include <functional>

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

    QString packagePath() const { return m_path; }

    // Seam for tests: asked, with the reason, whether to go on with a package whose signature is
    // invalid; a dialog by default.
    static void setInvalidSignatureQuestion(std::function<bool(const QString &why)> question);

signals:
    void next(QString path);
    // The user wants to run the loaded package without installing it.
    void runOnce(QString path);
    // The page shows another package now (a file that is no package leaves the one before).
    void packageChanged(QString path);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Once there is something to say about a package, the drop area gives it room.
    void makeRoomForFacts();
    void showMetainfo(const PackageInfo &info);
    void onLoadFinished();
    // Looks again whether the data home can take the install and shows why not; true when it can.
    bool showDataHomeProblem();

    QWidget *m_dropArea;
    QLabel *m_packageIconLabel;
    QLabel *m_isoIconLabel;
    QLabel *m_pathLabel;
    QLabel *m_messageLabel;
    QLabel *m_factsLabel;
    QLabel *m_dataHomeLabel;
    QLabel *m_signatureLabel;
    QLabel *m_metainfoLabel;
    bool m_signatureInvalid = false;
    QString m_signatureError;
    Dtk::Widget::DSpinner *m_spinner;
    QString m_path;
    QPushButton *m_openButton;
    QPushButton *m_runOnceButton;
    Dtk::Widget::DSuggestButton *m_nextButton;
};
