// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktopdatabase.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace TestSupport;

// One entry's change made in the cache in place must leave what update-desktop-database would have
// built from all the entries.
class TestDesktopDatabase : public QObject
{
    Q_OBJECT
private slots:
    // Each _data slot supplies the rows for the slot named after it, so the two names must be
    // changed together.
    void sameAsTheRebuild_data();
    void sameAsTheRebuild();
    void refusesWhatItCannotChange_data();
    void refusesWhatItCannotChange();
    void defaultsChangeOnlyOurLines_data();
    void defaultsChangeOnlyOurLines();
    void idsCannotAddLines_data();
    void idsCannotAddLines();
};

namespace {

// Returns void because a failing QVERIFY expands to a plain return. It marks the test as failed
// but leaves only this helper, and the caller goes on.
void writeEntry(const QString &folder, const QString &name, const QStringList &types)
{
    QByteArray text = "[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=true %F\n";
    // An entry without types gets no MimeType line at all, rather than an empty one.
    if (!types.isEmpty())
        text += "MimeType=" + types.join(QLatin1Char(';')).toUtf8() + ";\n";
    QVERIFY(writeFile(folder + QLatin1Char('/') + name, text));
}

// Type -> the set of entries the cache lists for it.
QMap<QString, QSet<QString>> cacheOf(const QString &folder)
{
    // Sets and a map drop the order of lines and ids, so two caches compare equal when they list
    // the same entries for the same types.
    QMap<QString, QSet<QString>> types;
    QFile file(folder + QStringLiteral("/mimeinfo.cache"));
    // A cache that cannot be opened reads as an empty map.
    if (!file.open(QIODevice::ReadOnly))
        return types;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const int equals = line.indexOf('=');
        // Skips lines with no equals sign (-1), lines with nothing before it (0) and the group
        // header.
        if (equals <= 0 || line.startsWith('['))
            continue;
        for (const QByteArray &entry : line.mid(equals + 1).split(';')) {
            // The closing semicolon leaves an empty last piece: "a.desktop;c.desktop;" splits into
            // three. As a type is inserted only along with an id, a type with an empty list counts
            // the same as a type that is absent.
            if (!entry.isEmpty())
                types[QString::fromUtf8(line.left(equals))].insert(QString::fromUtf8(entry));
        }
    }
    return types;
}

} // namespace

void TestDesktopDatabase::sameAsTheRebuild_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("types");

    QTest::newRow("new entry, a shared and a new type")
        << "new.desktop" << QStringList{"text/plain", "application/x-orvexa-new"};
    QTest::newRow("new entry without types") << "new.desktop" << QStringList();
    // c.desktop still has text/plain, so that type must stay in the cache with a.desktop alone
    // taken out.
    QTest::newRow("entry loses a type it shared") << "a.desktop" << QStringList{"image/png"};
    // No other entry has this type, so the rebuild no longer lists it, and the change in place
    // must not leave b.desktop under it.
    QTest::newRow("entry loses its only type") << "b.desktop" << QStringList();
    QTest::newRow("entry keeps its types") << "a.desktop" << QStringList{"text/plain", "image/png"};
}

void TestDesktopDatabase::sameAsTheRebuild()
{
    QFETCH(QString, entry);
    QFETCH(QStringList, types);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    writeEntry(folder.path(), QStringLiteral("a.desktop"), {"text/plain", "image/png"});
    writeEntry(folder.path(), QStringLiteral("b.desktop"), {"application/x-orvexa-b"});
    writeEntry(folder.path(), QStringLiteral("c.desktop"), {"text/plain"});
    // Builds the starting cache from the three entries; updateEntry changes an existing cache and
    // does not make one.
    QCOMPARE(run(QStringLiteral("update-desktop-database"), {folder.path()}), 0);

    // The entry on disk has to change too, since the later rebuild reads the files and would
    // otherwise restore the old types.
    writeEntry(folder.path(), entry, types);
    QVERIFY(DesktopDatabase::updateEntry(folder.path(), entry, types));
    // Must be read before the next run, which overwrites the same mimeinfo.cache.
    const QMap<QString, QSet<QString>> ours = cacheOf(folder.path());
    QCOMPARE(run(QStringLiteral("update-desktop-database"), {folder.path()}), 0);
    QCOMPARE(ours, cacheOf(folder.path()));
}

void TestDesktopDatabase::refusesWhatItCannotChange_data()
{
    QTest::addColumn<QByteArray>("cache"); // "-": no cache at all

    QTest::newRow("no cache") << QByteArray("-");
    QTest::newRow("another group") << QByteArray("[MIME Cache]\ntext/plain=a.desktop;\n[Other]\nx=y\n");
    QTest::newRow("no group") << QByteArray("text/plain=a.desktop;\n");
    QTest::newRow("a line without a type") << QByteArray("[MIME Cache]\njunk\n");
}

// A refusal means two things: updateEntry returns false, and the folder's cache is as before, byte
// for byte, or still absent if there was none.
void TestDesktopDatabase::refusesWhatItCannotChange()
{
    QFETCH(QByteArray, cache);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.path() + QStringLiteral("/mimeinfo.cache");
    if (cache != "-")
        QVERIFY(writeFile(path, cache));
    QVERIFY(!DesktopDatabase::updateEntry(folder.path(), QStringLiteral("new.desktop"), {"text/plain"}));
    if (cache == "-")
        QVERIFY(!QFileInfo::exists(path));
    else
        QCOMPARE(readFile(path), cache);
}

void TestDesktopDatabase::defaultsChangeOnlyOurLines_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("add");    // an id to name as the type's default, or ""
    QTest::addColumn<QString>("remove"); // an id to take out of the type's list, or ""
    QTest::addColumn<QByteArray>("expected");

    // Already has a text/plain line, but under Added Associations. That does not count as a
    // default, so the new one is still written, in a new group set off by an empty line.
    const QByteArray other = "# kept\n[Added Associations]\ntext/plain=other.desktop;\n";
    QTest::newRow("a list made anew")
        << QByteArray() << "text/plain"
        << "sysedit.desktop"
        << "" << QByteArray("[Default Applications]\ntext/plain=sysedit.desktop;\n");
    QTest::newRow("other groups and comments stay")
        << other << "text/plain"
        << "sysedit.desktop"
        << "" << other + "\n[Default Applications]\ntext/plain=sysedit.desktop;\n";
    // The new line goes to the end of its group, before the next header, where it still belongs to
    // Default Applications.
    QTest::newRow("added to the group there")
        << QByteArray("[Default Applications]\nimage/png=viewer.desktop;\n[Removed Associations]\n")
        << "text/plain"
        << "sysedit.desktop"
        << ""
        << QByteArray("[Default Applications]\nimage/png=viewer.desktop;\ntext/plain=sysedit.desktop;\n"
                      "[Removed Associations]\n");
    QTest::newRow("a default named already is a choice that stays")
        << QByteArray("[Default Applications]\ntext/plain=mine.desktop;\n") << "text/plain"
        << "sysedit.desktop"
        << "" << QByteArray("[Default Applications]\ntext/plain=mine.desktop;\n");
    QTest::newRow("only the id named is taken out")
        << QByteArray("[Default Applications]\ntext/plain=sysedit.desktop;mine.desktop;\n") << "text/plain"
        << ""
        << "sysedit.desktop" << QByteArray("[Default Applications]\ntext/plain=mine.desktop;\n");
    // Taking out the last id removes the line, and the group header left with no lines goes as
    // well, so the result is empty.
    QTest::newRow("a list left with nothing goes")
        << QByteArray("[Default Applications]\ntext/plain=sysedit.desktop;\n") << "text/plain"
        << ""
        << "sysedit.desktop" << QByteArray();
    // The blanks around the equals sign and the missing last semicolon survive: a line is not
    // tidied up when nothing is taken out of it.
    QTest::newRow("a line without the id is left as it was written")
        << QByteArray("[Default Applications]\ntext/plain = mine.desktop\n") << "text/plain"
        << ""
        << "sysedit.desktop" << QByteArray("[Default Applications]\ntext/plain = mine.desktop\n");
    QTest::newRow("another group's line is not taken out")
        << QByteArray("[Added Associations]\ntext/plain=sysedit.desktop;\n") << "text/plain"
        << ""
        << "sysedit.desktop" << QByteArray("[Added Associations]\ntext/plain=sysedit.desktop;\n");
}

void TestDesktopDatabase::defaultsChangeOnlyOurLines()
{
    QFETCH(QByteArray, list);
    QFETCH(QString, type);
    QFETCH(QString, add);
    QFETCH(QString, remove);
    QFETCH(QByteArray, expected);
    QMap<QString, QString> added;
    QMap<QString, QString> removed;
    // An empty column leaves its map empty, so each row asks either for an addition or for a
    // removal.
    if (!add.isEmpty())
        added.insert(type, add);
    if (!remove.isEmpty())
        removed.insert(type, remove);
    const QByteArray changed = DesktopDatabase::withAssociations(list, added, removed);
    QCOMPARE(changed, expected);
    // Reads the new default back through defaultsIn, but only where the type's name occurs nowhere
    // in the old list. Rows that already mention text/plain are left to the byte comparison above.
    if (!add.isEmpty() && !list.contains(type.toUtf8()))
        QCOMPARE(DesktopDatabase::defaultsIn(changed).value(type), QStringList{add});
}

void TestDesktopDatabase::idsCannotAddLines_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("plain");

    QTest::newRow("an entry's id") << "org.example.Editor.desktop" << true;
    QTest::newRow("a space inside") << "My Editor.desktop" << true;
    // After "text/plain=" this id would end the line and start a second one,
    // text/html=evil.desktop. It ends in .desktop, like the other refused ids except a.sh, so
    // checking the ending alone would let it pass.
    QTest::newRow("line break cannot add a key") << "a.desktop\ntext/html=evil.desktop" << false;
    QTest::newRow("semicolon cannot add an id") << "a.desktop;evil.desktop" << false;
    QTest::newRow("bracket cannot open a group") << "[Default Applications].desktop" << false;
    QTest::newRow("equals sign") << "a=b.desktop" << false;
    QTest::newRow("not an entry") << "a.sh" << false;
    // Blanks are accepted inside an id, as in "My Editor.desktop", but not in front of it.
    QTest::newRow("blank around it") << " a.desktop" << false;
}

void TestDesktopDatabase::idsCannotAddLines()
{
    QFETCH(QString, id);
    QFETCH(bool, plain);
    QCOMPARE(DesktopDatabase::isPlainId(id), plain);
}

// Runs on a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestDesktopDatabase)
#include "tst_desktopdatabase.moc"
