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
    void sameAsTheRebuild_data();
    void sameAsTheRebuild();
    void refusesWhatItCannotChange_data();
    void refusesWhatItCannotChange();
};

namespace {

void writeEntry(const QString &folder, const QString &name, const QStringList &types)
{
    QByteArray text = "[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=true %F\n";
    if (!types.isEmpty())
        text += "MimeType=" + types.join(QLatin1Char(';')).toUtf8() + ";\n";
    QVERIFY(writeFile(folder + QLatin1Char('/') + name, text));
}

// Type -> the set of entries the cache lists for it.
QMap<QString, QSet<QString>> cacheOf(const QString &folder)
{
    QMap<QString, QSet<QString>> types;
    QFile file(folder + QStringLiteral("/mimeinfo.cache"));
    if (!file.open(QIODevice::ReadOnly))
        return types;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const int equals = line.indexOf('=');
        if (equals <= 0 || line.startsWith('['))
            continue;
        for (const QByteArray &entry : line.mid(equals + 1).split(';')) {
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
    QTest::newRow("entry loses a type it shared") << "a.desktop" << QStringList{"image/png"};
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
    QCOMPARE(run(QStringLiteral("update-desktop-database"), {folder.path()}), 0);

    writeEntry(folder.path(), entry, types);
    QVERIFY(DesktopDatabase::updateEntry(folder.path(), entry, types));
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

QTEST_GUILESS_MAIN(TestDesktopDatabase)
#include "tst_desktopdatabase.moc"
