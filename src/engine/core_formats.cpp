// SPDX-License-Identifier: GPL-3.0-or-later
#include "core.h"
#include "elfheader.h"

MimeInfo Core::loadMineInfo(const QString &path)
{
    return readMimeInfo(path);
}

// A caller must test for -1 before using the result as an offset.
qint64 Core::elfPayloadOffset(const QByteArray &header)
{
    return ElfHeader::payloadOffset(header);
}
