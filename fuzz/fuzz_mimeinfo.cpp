// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a MIME description file: reading must neither crash, nor hang, nor blow up memory.
#include "fuzzsupport.h"
#include "mimeinfo.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init("-mime.xml");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString &path =
        FuzzSupport::writeScratch(QByteArray(reinterpret_cast<const char *>(data), static_cast<int>(size)));
    const MimeInfo info = readMimeInfo(path);
    // A record is either rejected whole or names the file it came from.
    if (!info.path.isEmpty() && info.path != path)
        abort();
    if (info.path.isEmpty() && (!info.comment.isEmpty() || !info.pattern.isEmpty() || !info.type.isEmpty()))
        abort();
    return 0;
}
