// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a package's runtime and payload: what the start check finds is sure or nothing, and
// reading never overflows or reads out of bounds. The first two bytes give the runtime's length;
// a 64-byte ELF header whose section header table ends there is put before it.
#include "fuzzsupport.h"
#include "payloadcompression.h"
#include "startcheck.h"

#include <QtEndian>

#include <cstdint>
#include <cstdlib>

// libsquashfs allocates an inode as large as the image claims and fills only what the image holds,
// as fuzz_squashfs explains: requests above 1 GiB fail here, as on a machine without that memory.
extern "C" const char *__asan_default_options()
{
    return "allocator_may_return_null=1:max_allocation_size_mb=1024";
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init(".AppImage");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const QByteArray input(reinterpret_cast<const char *>(data + 2), static_cast<int>(size - 2));
    const int runtimeSize = qMin(static_cast<int>(qFromLittleEndian<quint16>(data)), input.size());
    const QByteArray runtime = input.left(runtimeSize);
    const QByteArray payload = input.mid(runtimeSize);

    QByteArray header(64, '\0');
    header.replace(0, 8,
                   QByteArray("\x7f"
                              "ELF\x02\x01\x01\x00",
                              8));
    qToLittleEndian<quint64>(64 + runtimeSize, header.data() + 0x28);

    using PayloadCompression::Method;
    const Method method = PayloadCompression::ofSuperblock(payload.left(96));
    if (static_cast<int>(method) < 0 || static_cast<int>(method) > 6)
        abort();
    const quint32 carried = PayloadCompression::carriedBy(header + runtime);
    if (carried & ~0x7eu)
        abort();
    // Sure only of a method whose decompressor is known, in a runtime that carries others.
    if (PayloadCompression::surelyUnreadable(method, carried) &&
        (carried == 0 || (carried & (1u << static_cast<int>(method)))))
        abort();

    const StartCheck::Result found = StartCheck::of(FuzzSupport::writeScratch(header + runtime + payload));
    if (found.payloadUnreadable &&
        (found.payload != method || !PayloadCompression::surelyUnreadable(method, carried)))
        abort();
    return 0;
}
