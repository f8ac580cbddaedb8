// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as the start of a package: the payload offset is -1 or a place where the
// squashfs magic really is, and reading it never overflows or reads out of bounds.
#include "elfheader.h"
#include "fuzzsupport.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init(".AppImage");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const qint64 fromHeader = ElfHeader::payloadOffset(bytes.left(64));
    if (fromHeader < -1)
        abort();

    const qint64 offset = ElfHeader::squashfsOffset(FuzzSupport::writeScratch(bytes));
    if (offset >= 0 && (offset != fromHeader || bytes.mid(static_cast<int>(offset), 4) != "hsqs"))
        abort();
    return 0;
}
