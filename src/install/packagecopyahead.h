// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "datahome.h"

#include <QString>

#include <atomic>
#include <thread>

// The package copied into the packages folder while it loads, so that the install links the copy
// into place instead of starting to copy once the load is done. The copy is named as the copies
// made aside are (".orvexa-new-<pid>-…"): should the process die, the next start removes it.
class PackageCopyAhead
{
public:
    // Starts copying `source` when it is a file and the packages folder of `layout` exists.
    PackageCopyAhead(const DataHome &layout, const QString &source);
    // Stops the copy and removes what was not taken.
    ~PackageCopyAhead();
    PackageCopyAhead(const PackageCopyAhead &) = delete;
    PackageCopyAhead &operator=(const PackageCopyAhead &) = delete;

    // Waits for the copy, links it to `target`, which must not exist, and lets go of it; false when
    // there is no copy (not started, failed, stopped, or the source changed meanwhile) or the link
    // failed. Called once, from one thread; the destructor runs after it has returned.
    bool takeInto(const QString &target);
    // Ends the copy early, as for a stop signal; takeInto() then declines.
    void stop();

private:
    QString m_source;
    QString m_copy;
    qint64 m_size = -1;
    qint64 m_modified = -1;
    std::atomic_bool m_stop{false};
    std::thread m_thread;
    bool m_done = false; // set by the thread, read after join
};
