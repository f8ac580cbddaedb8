// SPDX-License-Identifier: GPL-3.0-or-later
#include "core.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QSettings>
#include <QStandardPaths>
#include <QTreeView>

#include <memory>

#include <utility>

namespace {

std::function<QString(const QString &, const QString &)> &openFileHandler()
{
    // Built at the first call, so it does not depend on the order of static initialisation; the
    // reference lets the setter replace it.
    static std::function<QString(const QString &, const QString &)> handler;
    return handler;
}

// QSettings key of the folder of the file last chosen in the open-file dialog.
const char kLastFolderKey[] = "dialogs/lastFolder";

} // namespace

void Core::setOpenFileHandler(std::function<QString(const QString &, const QString &)> handler)
{
    // An empty function brings the real dialog back, as openFile() tests the handler before
    // calling it.
    openFileHandler() = std::move(handler);
}

QString Core::openFileFolder()
{
    const QString last = QSettings().value(QLatin1String(kLastFolderKey)).toString();
    // The remembered folder may have been deleted or unmounted since.
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    // Where the browser puts what the user just downloaded, packages among them.
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return QFileInfo(downloads).isDir() ? downloads : QDir::homePath();
}

void Core::fitOpenFileDialog(QFileDialog *dialog)
{
    // Found by the object name Qt's own dialog gives its detail view; without such a view the
    // dialog is left as it is.
    auto *details = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!details)
        return;
    QHeaderView *header = details->header();
    // Otherwise the last column would also take spare width, which is meant for the first, the
    // file names.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    // Only ever grows: 640 × 600 becomes 820 × 600.
    dialog->resize(dialog->size().expandedTo(QSize(820, 500)));
}

QFileDialog *Core::fileDialog(const QString &caption, const QString &filter)
{
    // It has no parent, so the caller must delete it; openFile() does so through a unique_ptr.
    auto *dialog = new QFileDialog(nullptr, caption, openFileFolder(), filter);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setViewMode(QFileDialog::Detail);
    fitOpenFileDialog(dialog);
    return dialog;
}

QString Core::openFile(const QString &caption, const QString &filter)
{
    QString path;
    if (openFileHandler()) {
        path = openFileHandler()(caption, filter);
    } else {
        const std::unique_ptr<QFileDialog> dialog(fileDialog(caption, filter));
        if (dialog->exec() == QDialog::Accepted)
            path = dialog->selectedFiles().value(0);
    }
    // A cancelled dialog leaves the path empty and the remembered folder unchanged; a handler's
    // choice is remembered like the dialog's.
    if (!path.isEmpty())
        QSettings().setValue(QLatin1String(kLastFolderKey), QFileInfo(path).absolutePath());
    return path;
}
