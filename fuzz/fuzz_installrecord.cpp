// SPDX-License-Identifier: GPL-3.0-or-later
// Install records, which other tools may edit. Any bytes as a record: it is refused whole or read,
// and a record read, written and read again is the record first read, field for field, and its
// text is then stable: rewriting it, as every later operation does, changes nothing.
#include "fuzzsupport.h"
#include "installrecord.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool condition, const char *what, const QByteArray &text)
{
    if (condition)
        return;
    fprintf(stderr, "%s:\n%s\n", what, text.constData());
    abort();
}

// Every field; the record type keeps no comparison of its own.
bool same(const InstallRecord &a, const InstallRecord &b)
{
    return a.name == b.name && a.entry == b.entry && a.package == b.package && a.icon == b.icon &&
           a.home == b.home && a.files == b.files && a.mimeTypes == b.mimeTypes && a.version == b.version &&
           a.homepage == b.homepage && a.command == b.command && a.originalFileName == b.originalFileName &&
           a.updateInformation == b.updateInformation &&
           a.updateInformationKnown == b.updateInformationKnown && a.updateSource == b.updateSource &&
           a.updateSourcePreferred == b.updateSourcePreferred && a.previous == b.previous &&
           a.signingKey == b.signingKey && a.installedAt == b.installedAt && a.settings == b.settings &&
           a.windowClass == b.windowClass && a.windowClassLearnedFor == b.windowClassLearnedFor;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init(".json");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    bool ok = false;
    const InstallRecord record = InstallRecord::fromJson(bytes, &ok);
    if (!ok) {
        check(record.package.isEmpty() && record.name.isEmpty(), "a refused record gave fields", bytes);
        return 0;
    }
    check(!record.package.isEmpty(), "a record without its package", bytes);
    for (auto it = record.settings.environment.cbegin(); it != record.settings.environment.cend(); ++it)
        check(LaunchSettings::isVariableName(it.key()), "an environment variable of no valid name", bytes);

    const QByteArray written = record.toJson();
    bool again = false;
    const InstallRecord reread = InstallRecord::fromJson(written, &again);
    check(again, "a record written is refused", written);
    check(same(reread, record), "a record written and read again differs", bytes);
    check(reread.toJson() == written, "a record written again differs", written);
    return 0;
}
