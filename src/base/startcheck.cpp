// SPDX-License-Identifier: GPL-3.0-or-later
#include "startcheck.h"

#include "elfheader.h"
#include "squashfsimage.h"

namespace StartCheck {

Result of(const QString &package)
{
    Result result;
    const qint64 offset = ElfHeader::squashfsOffset(package);
    if (offset < 0)
        return result;
    result.payloadUnreadable = PayloadCompression::surelyUnreadable(package, offset, &result.payload);
    // The runtime starts AppRun and nothing else, whatever the entry says.
    SquashfsImage image(package, offset);
    result.appRunMissing = image.program(QStringLiteral("AppRun")) == SquashfsImage::Program::Missing;
    return result;
}

} // namespace StartCheck
