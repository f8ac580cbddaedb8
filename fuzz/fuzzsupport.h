// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Set-up shared by the fuzz targets: a quiet log and one scratch file per process, removed at exit.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdlib>

namespace FuzzSupport {

inline QString &scratchPath()
{
    static QString path;
    return path;
}

// Call from LLVMFuzzerInitialize. The scratch file lives in /dev/shm where there is one: the
// targets write it for every input.
inline void init(const char *suffix)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const QString shm = QStringLiteral("/dev/shm");
    scratchPath() = (QDir(shm).exists() ? shm : QDir::tempPath()) + QStringLiteral("/orvexa-fuzz-") +
                    QString::number(QCoreApplication::applicationPid()) + QLatin1String(suffix);
    std::atexit([] { QFile::remove(scratchPath()); });
}

// Replaces the scratch file's content; aborts when it cannot, since every later result would lie.
inline const QString &writeScratch(const QByteArray &bytes)
{
    QFile file(scratchPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        abort();
    file.close();
    return scratchPath();
}

} // namespace FuzzSupport
