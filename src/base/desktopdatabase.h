#pragma once

#include <QString>
#include <QStringList>

// The desktop database of one applications folder (its mimeinfo.cache), from which "Open with"
// learns which programs open a file type. update-desktop-database rebuilds it from every entry in
// the folder, which grows with the number of programs; one entry's change is made in place here.
namespace DesktopDatabase {

// Lists the entry `entryFileName` under exactly `mimeTypes` in the cache in `folder`, every other
// line kept as it is. False, with nothing changed, when there is no cache or it holds more than the
// one group of plain lines: then only the rebuild can make it.
bool updateEntry(const QString &folder, const QString &entryFileName, const QStringList &mimeTypes);

} // namespace DesktopDatabase
