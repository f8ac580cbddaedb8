/*
 * Asks for a file to open, through a handler when one is set and otherwise through Qt's file
 * dialog, starting in the home directory.
 */
#include "core.h"

#include <QFileDialog>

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
    // Setting an empty function brings the dialog back.
    openFileHandler() = std::move(handler);
}

QString Core::openFile(const QString &caption, const QString &filter)
{
    if (openFileHandler())
        return openFileHandler()(caption, filter);
    return QFileDialog::getOpenFileName(nullptr, caption, QDir::homePath(), filter);
}
