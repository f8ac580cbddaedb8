// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a downloaded package: its section table, update information and signed digest are
// read without running it, and every section found lies inside the file.
#include "elfsections.h"
#include "fuzzsupport.h"
#include "packagesignature.h"
#include "updateinfo.h"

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
    const QString &path = FuzzSupport::writeScratch(bytes);
    for (const ElfSections::Section &section : ElfSections::read(path)) {
        if (section.offset < 0 || section.size < 0 || section.offset + section.size > bytes.size())
            abort();
    }
    if (ElfSections::text(path, QByteArrayLiteral(".upd_info")).size() > ElfSections::kMaxText)
        abort();
    const UpdateInfo info = UpdateInfo::read(path);
    if (info.transport == UpdateInfo::Transport::Zsync && !info.controlUrl.isValid())
        abort();
    // The digest reads the file with sections zeroed: it is the file's size either way.
    if (PackageSignature::signedDigest(path, {".sha256_sig", ".sig_key"}).size() != 64)
        abort();
    return 0;
}
