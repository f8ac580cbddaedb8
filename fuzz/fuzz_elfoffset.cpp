// Any bytes as the start of a package: the payload offset is -1 or a place where the
// squashfs magic really is, and reading it never overflows or reads out of bounds.
#include "appimage.h"
#include "core.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>

namespace {
QString &packagePath()
{
    static QString path;
    return path;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const QString shm = QStringLiteral("/dev/shm");
    packagePath() = (QDir(shm).exists() ? shm : QDir::tempPath()) + QStringLiteral("/orvexa-fuzz-") +
                    QString::number(QCoreApplication::applicationPid()) + QStringLiteral(".AppImage");
    std::atexit([] { QFile::remove(packagePath()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const qint64 fromHeader = Core::elfPayloadOffset(bytes.left(64));
    if (fromHeader < -1)
        abort();

    QFile file(packagePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        abort();
    file.write(bytes);
    file.close();
    const qint64 offset = AppImage::payloadOffset(packagePath());
    if (offset >= 0 && (offset != fromHeader || bytes.mid(static_cast<int>(offset), 4) != "hsqs"))
        abort();
    return 0;
}
