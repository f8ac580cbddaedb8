// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "datahome.h"
#include "installedprograms.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

// Taking one installed program away, under the data-home lock: the entry goes first, and with it
// the program; then the package copy, what its record lists, the record, and when asked its home
// folder. The journal names the rest before the entry goes, so that a run that dies then leaves
// the next start to finish it. Nothing outside the data home's own folders is deleted.
class Uninstallation
{
    Q_DECLARE_TR_FUNCTIONS(Uninstallation)
public:
    Uninstallation(const DataHome &layout, const InstalledProgram &program, bool purgeHome);

    // Returns the paths that could not be removed, each with its reason; *removed tells whether the
    // program is gone from the launcher. When the entry cannot go, nothing else is touched.
    QStringList run(bool *removed);
    // After run(): why the home folder asked to be removed was kept, for the user (another installed
    // program uses it too); empty when it was not.
    QString homeKept() const { return m_homeKept; }

    // Removes a home folder that no installed program uses, and nothing outside the homes folder.
    // Returns an empty string when it is gone, else why not, for the user.
    static QString purgeHome(const DataHome &layout, const QString &home);

private:
    static QString homeInUse(const InstalledProgram &user, const QString &home);

    const DataHome &m_layout;
    const InstalledProgram &m_program;
    bool m_purgeHome;
    QString m_homeKept;
};
