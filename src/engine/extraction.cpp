// SPDX-License-Identifier: GPL-3.0-or-later
#include "extraction.h"

#include "childprocess.h"
#include "shortcommand.h"
#include "squashfsimage.h"
#include "squashfsselection.h"
#include "systemtools.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QProcess>
#include <QtConcurrent>

namespace {

// The listing names every path below this word, which is never created.
const char kListingPrefix[] = "squashfs-root";

} // namespace

Extraction *Extraction::squashfs(const QString &package, qint64 offset, const QString &root, QObject *parent)
{
    return new Extraction(Kind::Squashfs, package, offset, root, parent);
}

Extraction *Extraction::iso(const QString &package, const QString &root, QObject *parent)
{
    return new Extraction(Kind::Iso, package, -1, root, parent);
}

Extraction::Extraction(Kind kind, const QString &package, qint64 offset, const QString &root, QObject *parent)
    : QObject(parent), m_kind(kind), m_package(package), m_offset(offset), m_root(root)
{}

Extraction::~Extraction()
{
    // The reader writes below the root that the next load takes again: it must be done first.
    if (m_stop) {
        *m_stop = true;
        m_reading.waitForFinished();
    }
    if (m_process) {
        m_process->disconnect(this);
        ShortCommand::stop(*m_process);
    }
}

void Extraction::start()
{
    if (m_kind == Kind::Iso) {
        run({QStringLiteral("-p"), m_package, m_root}, &Extraction::onExtracted);
        return;
    }
    readInProcess();
}

void Extraction::readInProcess()
{
    struct Outcome
    {
        bool ok = false;
        bool compressorMissing = false;
        QString error;
        LoadBudget budget;
    };
    qDebug() << "libsquashfs" << m_package << "at" << m_offset;
    m_stop = std::make_shared<std::atomic_bool>(false);
    auto *watcher = new QFutureWatcher<Outcome>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        const Outcome outcome = watcher->result();
        m_stop.reset();
        if (outcome.compressorMissing) {
            qDebug().noquote() << outcome.error << "- unsquashfs reads it";
            list();
            return;
        }
        if (!outcome.ok)
            qDebug().noquote() << "extraction failed:"
                               << "libsquashfs" << outcome.error;
        m_budget = outcome.budget;
        emit finished(outcome.ok);
    });
    const QFuture<Outcome> reading = QtConcurrent::run(
        [package = m_package, offset = m_offset, root = m_root, stop = m_stop, budget = m_budget] {
            SquashfsImage image(package, offset);
            image.setBudget(budget);
            Outcome outcome;
            outcome.ok = image.extractNeeded(root, *stop);
            outcome.compressorMissing = image.compressorMissing();
            outcome.error = image.error();
            outcome.budget = image.budget();
            return outcome;
        });
    m_reading = reading;
    watcher->setFuture(reading);
}

void Extraction::list()
{
    // Listing reads only the image's tables: cheap, even for a package of hundreds of megabytes.
    run({QStringLiteral("-lln"), QStringLiteral("-o"), QString::number(m_offset), QStringLiteral("-d"),
         QLatin1String(kListingPrefix), m_package},
        &Extraction::onListed);
}

void Extraction::run(const QStringList &arguments, void (Extraction::*next)(QProcess *))
{
    const QString program = m_kind == Kind::Iso ? QStringLiteral("fuseiso") : QStringLiteral("unsquashfs");
    auto *process = new ChildProcess(this);
    m_process = process;
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this, process, next](int exitCode, QProcess::ExitStatus status) {
                if (status != QProcess::NormalExit || exitCode != 0) {
                    fail(process, QStringLiteral("extraction failed:"));
                    return;
                }
                m_process = nullptr;
                process->deleteLater();
                (this->*next)(process);
            });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            fail(process, QStringLiteral("extraction could not start:"));
    });
    process->start(SystemTools::path(program), arguments, QIODevice::ReadWrite);
    if (m_kind == Kind::Squashfs)
        qDebug() << program << arguments << ":" << process->readAll();
    else
        qDebug() << "out:" << process->readAll();
}

void Extraction::onListed(QProcess *process)
{
    struct Plan
    {
        QByteArray pathList; // one path a line, as unsquashfs reads an extract file
        LoadBudget budget;
    };
    // A listing may have 100,000 lines: it is read on the pool, so that the window stays responsive.
    const QByteArray listing = process->readAllStandardOutput();
    auto *watcher = new QFutureWatcher<Plan>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        const Plan plan = watcher->result();
        m_budget = plan.budget;
        if (m_budget.overrun() != LoadBudget::Limit::None) {
            qDebug().noquote() << "extraction failed:"
                               << "over the load's budget:" << m_budget.describe();
            emit finished(false);
            return;
        }
        extract(plan.pathList);
    });
    watcher->setFuture(QtConcurrent::run([listing, budget = m_budget, root = m_root] {
        const QHash<QString, SquashfsSelection::Entry> image =
            SquashfsSelection::parseListing(listing, QLatin1String(kListingPrefix));
        Plan plan{QByteArray(), budget};
        // The listing says in advance what the extraction will write: a package over the budget is
        // refused before anything is.
        qint64 bytes = 0;
        for (const QString &path : SquashfsSelection::extractedPaths(image)) {
            const SquashfsSelection::Entry &entry = image[path];
            if (!plan.budget.takeEntry(path) ||
                (entry.type == '-' && !plan.budget.takeBytes(path, entry.size)))
                return plan;
            if (entry.type == '-')
                bytes += entry.size;
            // Such a name cannot be a line of the list; the wizard reads none of them anyway.
            if (!path.contains(QLatin1Char('\n')))
                plan.pathList += QFile::encodeName(path) + '\n';
        }
        plan.budget.fitsFreeSpace(QFileInfo(root).absolutePath(), bytes);
        return plan;
    }));
}

void Extraction::extract(const QByteArray &pathList)
{
    // unsquashfs takes an empty list for the whole image.
    if (pathList.isEmpty()) {
        emit finished(QDir().mkdir(m_root));
        return;
    }
    // The paths go in a file: a package may need tens of thousands, more than a command line holds.
    QFile list(pathListFile());
    if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate) || list.write(pathList) != pathList.size()) {
        qDebug().noquote() << "extraction failed:" << list.fileName() << list.errorString();
        emit finished(false);
        return;
    }
    list.close();
    // Names are taken as they are: a package may well have "*" or "?" in a file name.
    const QStringList arguments{QStringLiteral("-q"),
                                QStringLiteral("-n"),
                                QStringLiteral("-no-wildcards"),
                                QStringLiteral("-d"),
                                m_root,
                                QStringLiteral("-o"),
                                QString::number(m_offset),
                                QStringLiteral("-ef"),
                                list.fileName(),
                                m_package};
    run(arguments, &Extraction::onExtracted);
}

void Extraction::onExtracted(QProcess *)
{
    removePathList();
    emit finished(true);
}

void Extraction::removePathList()
{
    if (m_kind == Kind::Squashfs)
        QFile::remove(pathListFile());
}

QString Extraction::pathListFile() const
{
    return QFileInfo(m_root).absolutePath() + QStringLiteral("/extract-list");
}

void Extraction::fail(QProcess *process, const QString &why)
{
    if (process != m_process)
        return;
    qDebug().noquote() << why << process->program() << process->errorString() << process->exitCode()
                       << process->readAllStandardError();
    m_process = nullptr;
    process->disconnect(this);
    process->deleteLater();
    removePathList();
    emit finished(false);
}
