// SPDX-License-Identifier: GPL-3.0-or-later
// The package copy's steps of an install: copied beside the data home's other copies, or swapped in
// over the copy it replaces, and the replaced version kept for a way back.
#include "installation.h"

#include "packagecopyahead.h"

#include "fileops.h"
#include "transaction.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <unistd.h>

bool Installation::intendPackageCopy(const QString &installed, Transaction &transaction)
{
    // Never over a file that is there: taking the copy back would take that file with it.
    if (QFileInfo::exists(installed) || QFileInfo(installed).isSymLink()) {
        qDebug() << "INSTALL-ERROR:复制软件包" << installed;
        return fail(tr("无法将软件包复制到 %1：已经安装了同名的软件包。").arg(installed));
    }
    if (!transaction.willCreate(installed)) {
        qDebug() << "INSTALL-ERROR:复制软件包" << installed;
        return fail(transaction.error());
    }
    return true;
}

int Installation::copyPackageBytes(const QString &installed)
{
    // link(2) never replaces what is there, as the copy does not; on another file system it fails,
    // and the copy goes ahead.
    const bool linked = (m_request.adoptPackage && ::link(QFile::encodeName(m_request.path).constData(),
                                                          QFile::encodeName(installed).constData()) == 0) ||
                        (m_request.copyAhead && m_request.copyAhead->takeInto(installed));
    FileOps::CopyControl control;
    control.stop = &m_stop;
    control.copied = &m_copied;
    if (!linked && !FileOps::copyNew(m_request.path, installed, -1, control))
        return errno;
    return FileOps::makeExecutable(installed) ? 0 : -1;
}

bool Installation::finishPackageCopy(const QString &installed, int error)
{
    if (error == -1) {
        qDebug() << "INSTALL-ERROR:为软件包添加执行权限";
        return fail(tr("无法为软件包 %1 添加执行权限。").arg(installed));
    }
    if (error != 0) {
        qDebug() << "INSTALL-ERROR:复制软件包" << installed;
        if (error == ECANCELED)
            return cancelled();
        return fail(tr("无法将软件包复制到 %1：%2").arg(installed, FileOps::errorText(error)));
    }
    return true;
}

bool Installation::copyPackageAside(const DataHome &layout, Transaction &transaction, QString *aside)
{
    // A short name of its own beside the copy it replaces: the rename over it cannot fail halfway.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = layout.packages() + QStringLiteral("/.orvexa-new-") +
                                  QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-') +
                                  QString::number(attempt);
        if (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink())
            continue;
        if (!intendPackageCopy(candidate, transaction) ||
            !finishPackageCopy(candidate, copyPackageBytes(candidate)))
            return false;
        *aside = candidate;
        return true;
    }
    return fail(tr("无法将软件包复制到 %1。").arg(layout.packages()));
}

bool Installation::swapInPackage(const DataHome &layout, const QString &aside, const QString &installed,
                                 Transaction &transaction)
{
    // The old copy stays reachable under a second name until the new entry is written.
    const QString old = layout.packages() + QStringLiteral("/.orvexa-old-") +
                        QString::number(QCoreApplication::applicationPid());
    QFile::remove(old);
    if (!transaction.willReplace(installed, old) ||
        ::link(QFile::encodeName(installed).constData(), QFile::encodeName(old).constData()) != 0 ||
        ::rename(QFile::encodeName(aside).constData(), QFile::encodeName(installed).constData()) != 0) {
        const int error = errno;
        qDebug() << "INSTALL-ERROR:复制软件包" << installed;
        return fail(tr("无法将软件包复制到 %1：%2").arg(installed, FileOps::errorText(error)));
    }
    return true;
}

bool Installation::keepReplaced(const DataHome &layout, const InstalledProgram &twin, const QString &from,
                                Transaction &transaction, QString *kept)
{
    const QString base = layout.keptVersions() + QLatin1Char('/') + QFileInfo(twin.package).fileName();
    const auto taken = [](const QString &path) {
        return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
    };
    QString copy = base;
    for (int attempt = 2; attempt < 100 && (taken(copy) || taken(copy + QStringLiteral(".json"))); ++attempt)
        copy = base + QLatin1Char('.') + QString::number(attempt);
    const QString recordCopy = copy + QStringLiteral(".json");
    InstallRecord keptRecord = twin.record;
    keptRecord.previous.clear();
    if (!twin.hasRecord) {
        keptRecord.name = twin.name;
        keptRecord.entry = twin.entry;
        keptRecord.package = twin.package;
        keptRecord.home = twin.home;
    }
    // A second name for the same bytes: nothing is copied, and the replaced copy's removal leaves them.
    if (!transaction.willCreate(missingFolders(layout.keptVersions(), layout.root()) << copy << recordCopy) ||
        !QDir().mkpath(layout.keptVersions()) ||
        ::link(QFile::encodeName(from).constData(), QFile::encodeName(copy).constData()) != 0 ||
        !FileOps::writeNew(recordCopy, keptRecord.toJson())) {
        const int error = errno;
        qDebug() << "INSTALL-ERROR:保留上一版本" << copy;
        return fail(tr("无法保留上一版本 %1：%2。").arg(copy, FileOps::errorText(error)));
    }
    *kept = copy;
    return true;
}
