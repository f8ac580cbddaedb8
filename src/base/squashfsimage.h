// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "loadbudget.h"
#include "squashfsselection.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <atomic>
#include <memory>

struct sqfs_inode_generic_t;

// Reads a package's squashfs payload in-process (libsquashfs) and writes what loading needs, as
// SquashfsSelection picks it, below the extraction root. Two unsquashfs runs and the text of their
// listing cost more than reading the few paths themselves.
//
// Nothing is written outside the root whatever the image says: names that are empty, "." or "..",
// or hold a '/' are refused, every entry is created relative to its folder's descriptor and never
// through a link, links are written as links, and file modes lose set-user-ID and set-group-ID.
// Device nodes, pipes and sockets are not written: the wizard reads none.
class SquashfsImage
{
public:
    SquashfsImage(const QString &package, qint64 offset);
    ~SquashfsImage();
    SquashfsImage(const SquashfsImage &) = delete;
    SquashfsImage &operator=(const SquashfsImage &) = delete;

    // Reads the superblock and prepares the readers; false, with error(), when the payload cannot
    // be read in-process.
    bool open();
    // After open() failed: the payload's compressor is one this libsquashfs was built without
    // (Debian's lacks lzo), so unsquashfs may still read it.
    bool compressorMissing() const { return m_compressorMissing; }

    // What extractNeeded() may write; without this call, the defaults.
    void setBudget(const LoadBudget &budget) { m_budget = budget; }

    // Writes the needed paths below `root`, which is created and must not exist. False, with
    // error(), when the payload or a name in it cannot be read, when `stop` was set, or when the
    // budget ran out (budget().overrun() says how).
    bool extractNeeded(const QString &root, const std::atomic_bool &stop);

    const LoadBudget &budget() const { return m_budget; }

    enum class Program { Runs, Missing, Unknown };
    // Whether the entry at `path` (relative to the root) is a program that can be started: a file
    // with an execute bit, links followed inside the image. Unknown when the image cannot be read
    // or a link leads out of it, to the host's files.
    Program program(const QString &path);

    QString error() const { return m_error; }

private:
    struct Readers;
    struct Child;
    using Inode = std::unique_ptr<sqfs_inode_generic_t, void (*)(void *)>;

    bool fail(const QString &why);
    bool failRead(int code, const QString &what);
    bool failBudget();
    bool readFolder(const sqfs_inode_generic_t *folder, const QString &where, std::vector<Child> *children);
    bool find(const QString &path, Inode *inode);
    bool writeEntry(int folder, const QByteArray &name, const sqfs_inode_generic_t *inode,
                    const QString &path, const std::atomic_bool &stop);
    bool writeFile(int folder, const QByteArray &name, const sqfs_inode_generic_t *inode, const QString &path,
                   const std::atomic_bool &stop);
    bool writeTree(int folder, const QByteArray &name, const sqfs_inode_generic_t *inode, const QString &path,
                   const std::atomic_bool &stop);

    QString m_package;
    qint64 m_offset;
    std::unique_ptr<Readers> m_readers;
    QString m_error;
    bool m_compressorMissing = false;
    LoadBudget m_budget;
    int m_rootFd = -1;                         // while extractNeeded() runs
    QHash<quint32, QByteArray> m_writtenFiles; // inode number: its first path below the root
};
