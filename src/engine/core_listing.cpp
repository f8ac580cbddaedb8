// SPDX-License-Identifier: GPL-3.0-or-later
#include "core.h"

Core::FileType Core::getFileType(const QString &path)
{
    // The cast needs no table, since FileType's enumerators take their values from Listing's.
    return static_cast<FileType>(Listing::kindOf(path));
}

QStringList Core::lsDir(const QString &dir, FileType filter, LsDirOption option)
{
    // Whatever is not Recursive counts as NotRecursive.
    return Listing::list(dir, static_cast<Listing::Kind>(filter), option == Recursive);
}

bool Core::isExist(const QString &path)
{
    return Listing::canOpen(path);
}
