#pragma once

#include "datahome.h"

#include <QSet>
#include <QString>
#include <QStringList>

// What every start tidies in the data home: a transaction that a dead run left is finished or
// taken back, and package copies that no entry starts any more go, with the icon, file types and
// record their install made; their home folders stay. Start-up never waits for another run: while
// one holds the data-home lock, this run's removal is skipped.
class OrphanRemoval
{
public:
    explicit OrphanRemoval(const DataHome &layout);

    void run();

private:
    // Every word of every entry's Exec, and whether every record can be read: an entry or a record
    // that cannot be read may name any package, and then nothing is removed this time.
    bool readReferences(const QStringList &packages);
    // Whether it removed what the copy's record lists, which the databases then have to learn.
    bool remove(const QString &file);

    const DataHome &m_layout;
    QSet<QString> m_referenced;
};
