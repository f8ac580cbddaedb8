// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>

#include "loadbudget.h"

#include <atomic>
#include <memory>

class QProcess;

// Brings a package's contents to the extraction root without ever running the package: only the
// paths loading needs are read from the ELF kind's squashfs payload, in-process on the pool (or,
// for a compressor libsquashfs lacks, listed and extracted with unsquashfs); the ISO kind is mounted
// read-only with fuseiso. Reports once, through finished().
class Extraction : public QObject
{
    Q_OBJECT
public:
    // An ELF package whose squashfs payload starts at `offset`.
    static Extraction *squashfs(const QString &package, qint64 offset, const QString &root, QObject *parent);
    // An ISO 9660 package, mounted at `root` (which must exist).
    static Extraction *iso(const QString &package, const QString &root, QObject *parent);

    // Stops a running step; finished() is not emitted after this.
    ~Extraction() override;

    void start();

    // After finished(false): whether, and how, the load ran over its budget.
    const LoadBudget &budget() const { return m_budget; }

signals:
    void finished(bool ok);

private:
    enum class Kind { Squashfs, Iso };
    Extraction(Kind kind, const QString &package, qint64 offset, const QString &root, QObject *parent);

    void readInProcess();
    void list();
    void run(const QStringList &arguments, void (Extraction::*next)(QProcess *));
    void onListed(QProcess *process);
    void extract(const QByteArray &pathList);
    void onExtracted(QProcess *process);
    QString pathListFile() const;
    void removePathList();
    void fail(QProcess *process, const QString &why);

    Kind m_kind;
    QString m_package;
    qint64 m_offset;
    QString m_root;
    QProcess *m_process = nullptr;
    QFuture<void> m_reading;
    std::shared_ptr<std::atomic_bool> m_stop;
    LoadBudget m_budget = LoadBudget::fromSettings();
};
