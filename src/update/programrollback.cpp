// SPDX-License-Identifier: GPL-3.0-or-later
#include "programrollback.h"

#include "keptversions.h"
#include "packageload.h"
#include "programupdate.h"

#include <QDebug>
#include <QFileInfo>

// Reinstalls the kept earlier version of a program through PackageLoad. start() finds the kept
// file and begins loading it, loaded() carries over the recorded file name and the user's choices
// before installing, and finish() ends the run and reports. m_running admits one run at a time:
// start() does nothing while it is set.
ProgramRollback::ProgramRollback(const DataHome &layout, QObject *parent) : QObject(parent), m_layout(layout)
{}

void ProgramRollback::start(const InstalledProgram &program)
{
    if (m_running)
        return;
    m_running = true;
    m_program = program;
    m_version.clear();
    const KeptVersions::Kept kept = KeptVersions::of(m_layout, program);
    if (kept.path.isEmpty()) {
        // Queued, so that finished() comes from the event loop after start() has returned.
        QMetaObject::invokeMethod(
            this, [this] { finish(false, tr("“%1”没有保留上一版本。").arg(m_program.name)); },
            Qt::QueuedConnection);
        return;
    }
    m_package = new PackageLoad(this);
    connect(m_package, &PackageLoad::loadFinish, this, &ProgramRollback::loaded);
    m_package->load(kept.path);
}

void ProgramRollback::loaded()
{
    if (!m_running || !m_package)
        return;
    if (m_package->loadRefused())
        return finish(false, tr("保留的上一版本无法读取：%1").arg(m_package->loadError()));
    // The version it was installed as before the update, not the kept file's own name.
    bool ok = false;
    QFile keptRecord(m_program.record.previous + QStringLiteral(".json"));
    InstallRecord before;
    if (keptRecord.open(QIODevice::ReadOnly))
        before = InstallRecord::fromJson(keptRecord.read(1 << 20), &ok);
    // An unreadable record does not stop the rollback; the copy's file name is just not set here.
    if (ok && !before.package.isEmpty())
        m_package->setCopyFileName(QFileInfo(before.package).fileName());
    ProgramUpdate::keepWhatTheUserChose(m_package, m_program);
    if (!m_package->install())
        return finish(false, tr("无法回退到上一版本：%1").arg(m_package->lastError()));
    m_version = m_package->packageInfo().version;
    finish(true, QString());
}

void ProgramRollback::finish(bool ok, const QString &message)
{
    if (!m_running)
        return;
    // Cleared before the signal, so that a slot on finished() may call start() again.
    m_running = false;
    if (m_package) {
        // Deletion is deferred because loaded() may still be running on this object's signal.
        m_package->deleteLater();
        m_package = nullptr;
    }
    if (!ok)
        qDebug() << "rollback:" << m_program.name << message;
    emit finished(ok, message);
}
