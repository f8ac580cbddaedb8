// SPDX-License-Identifier: GPL-3.0-or-later
#include "packagecopyahead.h"

#include "fileops.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {

// Size and change time together tell whether the package was changed while it was copied.
bool sameFile(const QFileInfo &info, qint64 size, qint64 modified)
{
    return info.size() == size && info.lastModified().toMSecsSinceEpoch() == modified;
}

} // namespace

PackageCopyAhead::PackageCopyAhead(const DataHome &layout, const QString &source) : m_source(source)
{
    const QFileInfo info(source);
    if (!info.isFile() || !QFileInfo(layout.packages()).isDir())
        return;
    m_size = info.size();
    m_modified = info.lastModified().toMSecsSinceEpoch();
    m_copy = layout.packages() + QStringLiteral("/.orvexa-new-") +
             QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-ahead");
    if (QFileInfo::exists(m_copy) || QFileInfo(m_copy).isSymLink()) {
        m_copy.clear();
        return;
    }
    m_thread = std::thread([this] {
        FileOps::CopyControl control;
        control.stop = &m_stop;
        m_done = FileOps::copyNew(m_source, m_copy, 0755, control);
    });
}

PackageCopyAhead::~PackageCopyAhead()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (!m_copy.isEmpty())
        QFile::remove(m_copy);
}

void PackageCopyAhead::stop()
{
    // Only the flag: the install's own copy thread may be waiting in takeInto() right now.
    m_stop = true;
}

bool PackageCopyAhead::takeInto(const QString &target)
{
    if (m_thread.joinable())
        m_thread.join();
    if (!m_done || m_stop || m_copy.isEmpty() || !sameFile(QFileInfo(m_source), m_size, m_modified))
        return false;
    // link(2) never replaces what is there.
    if (::link(QFile::encodeName(m_copy).constData(), QFile::encodeName(target).constData()) != 0)
        return false;
    QFile::remove(m_copy);
    m_copy.clear();
    return true;
}
