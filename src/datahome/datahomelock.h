// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "datahome.h"

#include <QString>

// One operation at a time changes the data home: install, replace, an update's last step,
// uninstall and orphan removal each hold this lock (a record lock on appimages/.lock) while they work.
// One who waits can say whom it waits for; the lock goes with the process, however it ends.
class DataHomeLock
{
public:
    // How long a command waits for another one before it gives up.
    static constexpr int kWaitMs = 15000;

    explicit DataHomeLock(const DataHome &layout);
    ~DataHomeLock();
    DataHomeLock(const DataHomeLock &) = delete;
    DataHomeLock &operator=(const DataHomeLock &) = delete;

    // Takes the lock without waiting; false when another process holds it.
    bool tryLock();
    // Waits up to `timeoutMs` for the lock.
    bool lock(int timeoutMs = kWaitMs);
    bool isLocked() const { return m_fd >= 0 && m_locked; }
    void unlock();

    // After a failed attempt: why, in the user's language, naming the holder when it is known.
    QString error() const { return m_error; }

private:
    bool attempt(bool *busy);

    DataHome m_layout;
    int m_fd = -1;
    bool m_locked = false;
    QString m_error;
};
