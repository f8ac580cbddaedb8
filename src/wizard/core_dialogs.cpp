#include "core.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>

#include <memory>

#include <utility>

namespace {

std::function<QString(const QString &, const QString &)> &openFileHandler()
{
    static std::function<QString(const QString &, const QString &)> handler;
    return handler;
}

} // namespace

void Core::setOpenFileHandler(std::function<QString(const QString &, const QString &)> handler)
{
    openFileHandler() = std::move(handler);
}

QFileDialog *Core::fileDialog(const QString &caption, const QString &filter)
{
    auto *dialog = new QFileDialog(nullptr, caption, QDir::homePath(), filter);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Qt's own dialog, where the desktop offers none, cuts its size and date columns ("22…iB").
    if (auto *details = dialog->findChild<QTreeView *>(QStringLiteral("treeView"))) {
        details->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        details->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        details->header()->setStretchLastSection(false);
    }
    return dialog;
}

QString Core::openFile(const QString &caption, const QString &filter)
{
    if (openFileHandler())
        return openFileHandler()(caption, filter);
    const std::unique_ptr<QFileDialog> dialog(fileDialog(caption, filter));
    if (dialog->exec() != QDialog::Accepted)
        return QString();
    return dialog->selectedFiles().value(0);
}
