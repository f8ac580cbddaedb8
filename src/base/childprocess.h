// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>

#include <sys/types.h>

// Every program this one starts (unsquashfs, fuseiso, fusermount, update-mime-database) runs
// through this class, so that none of them goes on working once the program is gone: a killed
// run must not leave unsquashfs writing hundreds of megabytes into a folder nobody will read.
class ChildProcess : public QProcess
{
public:
    explicit ChildProcess(QObject *parent = nullptr);

protected:
    // Runs in the child between fork and exec.
    void setupChildProcess() override;

private:
    pid_t m_parent;
};
