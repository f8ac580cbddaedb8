// Any bytes as a MIME description file: reading must neither crash, nor hang, nor blow up memory.
#include "core.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>

namespace {
QString &inputPath()
{
    static QString path;
    return path;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const QString shm = QStringLiteral("/dev/shm");
    inputPath() = (QDir(shm).exists() ? shm : QDir::tempPath()) + QStringLiteral("/orvexa-fuzz-mime-") +
                  QString::number(QCoreApplication::applicationPid()) + QStringLiteral(".xml");
    std::atexit([] { QFile::remove(inputPath()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QFile file(inputPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        abort();
    file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    file.close();

    const MimeInfo info = Core::loadMineInfo(inputPath());
    // A record is either rejected whole or names the file it came from.
    if (!info.path.isEmpty() && info.path != inputPath())
        abort();
    if (info.path.isEmpty() && (!info.comment.isEmpty() || !info.pattern.isEmpty() || !info.type.isEmpty()))
        abort();
    return 0;
}
