// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "payloadcompression.h"

#include <QString>

// What surely keeps an ELF AppImage from starting here, read from its bytes alone and never by
// running it: a runtime without the decompressor of its payload, or no AppRun that can run. Told
// before an install, and by the launch doctor after a start failed.
namespace StartCheck {

struct Result
{
    PayloadCompression::Method payload = PayloadCompression::Method::Unknown;
    bool payloadUnreadable = false;
    bool appRunMissing = false;
};

// Nothing is found for a file that is no ELF AppImage or cannot be read: only what is sure is said.
Result of(const QString &package);

} // namespace StartCheck
