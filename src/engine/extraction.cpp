#include "extraction.h"

#include "childprocess.h"
#include "shortcommand.h"
#include "squashfsimage.h"
#include "squashfsselection.h"

#include <QDebug>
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
        emit finished(outcome.ok);
    });
    const QFuture<Outcome> reading =
        QtConcurrent::run([package = m_package, offset = m_offset, root = m_root, stop = m_stop] {
            SquashfsImage image(package, offset);
            Outcome outcome;
            outcome.ok = image.extractNeeded(root, *stop);
            outcome.compressorMissing = image.compressorMissing();
            outcome.error = image.error();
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
    process->start(program, arguments, QIODevice::ReadWrite);
    if (m_kind == Kind::Squashfs)
        qDebug() << program << arguments << ":" << process->readAll();
    else
        qDebug() << "out:" << process->readAll();
}

void Extraction::onListed(QProcess *process)
{
    // A listing may have 100,000 lines: it is read on the pool, so that the window stays responsive.
    const QByteArray listing = process->readAllStandardOutput();
    auto *watcher = new QFutureWatcher<QStringList>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        extract(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run([listing] {
        return SquashfsSelection::neededPaths(
            SquashfsSelection::parseListing(listing, QLatin1String(kListingPrefix)));
    }));
}

void Extraction::extract(const QStringList &paths)
{ // Names are taken as they are: a package may well have "*" or "?" in a file name.
    QStringList arguments{QStringLiteral("-q"),
                          QStringLiteral("-n"),
                          QStringLiteral("-no-wildcards"),
                          QStringLiteral("-d"),
                          m_root,
                          QStringLiteral("-o"),
                          QString::number(m_offset),
                          m_package};
    run(arguments + paths, &Extraction::onExtracted);
}

void Extraction::onExtracted(QProcess *)
{
    emit finished(true);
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
    emit finished(false);
}
