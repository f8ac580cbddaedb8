// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "datahome.h"
#include "installedprograms.h"

#include <QObject>
#include <QString>

class PackageLoad;

// Goes back to the version an update replaced (KeptVersions): it is installed over the current one
// as the update was, with the same entry, name, category, icon, home and command, and the current
// version goes. Installing loads the kept version into the working folder: Core::init() must have
// been called.
class ProgramRollback : public QObject
{
    Q_OBJECT

public:
    explicit ProgramRollback(const DataHome &layout, QObject *parent = nullptr);

    // finished() follows exactly once, never before start() returns.
    void start(const InstalledProgram &program);

    QString version() const { return m_version; }

signals:
    // `message` says why when it failed.
    void finished(bool ok, const QString &message);

private:
    void loaded();
    void finish(bool ok, const QString &message);

    DataHome m_layout;
    PackageLoad *m_package = nullptr;
    InstalledProgram m_program;
    QString m_version;
    bool m_running = false;
};
