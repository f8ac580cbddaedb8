// Any bytes as a control file from a server: parsing either refuses them or gives a control whose
// tables agree with its header, so that the download can index them without checking again.
#include "fuzzsupport.h"
#include "zsynccontrol.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init(".zsync");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    ZsyncControl control;
    QString error;
    if (!ZsyncControl::parse(bytes, &control, &error)) {
        if (error.isEmpty())
            abort();
        return 0;
    }
    const qint64 blocks = (control.length + control.blockSize - 1) / control.blockSize;
    if (control.blockSize < ZsyncControl::kMinBlockSize || control.blockSize > ZsyncControl::kMaxBlockSize ||
        (control.blockSize & (control.blockSize - 1)) != 0 || control.length < 0 ||
        control.length > ZsyncControl::kMaxLength || control.blockCount() != blocks ||
        control.checksums.size() != blocks * control.checksumBytes || control.sha1.size() != 20 ||
        control.rsumBytes < 1 || control.rsumBytes > 4 || control.checksumBytes < 3 ||
        control.checksumBytes > 16)
        abort();
    // Every table entry is reachable, and the masks agree with the stored width.
    for (int block = 0; block < control.blockCount(); ++block) {
        if (control.checksum(block).size() != control.checksumBytes ||
            (control.rsums.at(block) & ~control.rsumMask()))
            abort();
    }
    return 0;
}
