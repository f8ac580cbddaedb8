// SPDX-License-Identifier: GPL-3.0-or-later
// Desktop entry text, Exec quoting and reading entries back.
#include "core.h"
#include "desktopentry.h"
#include "testsupport.h"

#include <QtTest>

using namespace TestSupport;

// Checks how desktop entry text is built and read back, mostly as round trips. A slot ending in
// _data fills a table, and the slot with the same name then runs once per row. Two layers of
// encoding are tested apart: quoteExecArg and splitExec deal with the arguments inside a command
// line, while mkDesktop and readDesktopEntryValue deal with the escapes of a whole value. The last
// test joins both layers and lets desktop-file-validate judge the file. Tests that write a file do
// so under a Sandbox of their own.
class TestDesktop : public QObject
{
    Q_OBJECT

private slots:
    void mkDesktopText();
    void mkDesktopCategory_data();
    void mkDesktopCategory();
    void valueEscapes_data();
    void valueEscapes();

    void quoteExecArg_data();
    void quoteExecArg();
    void splitExec_data();
    void splitExec();

    void readBack_data();
    void readBack();
    void readMissingFile();

    void validatorAcceptsEntries_data();
    void validatorAcceptsEntries();
};

// The whole text is compared, so the order of the keys and the final line break are fixed here
// too.
void TestDesktop::mkDesktopText()
{
    QCOMPARE(Core::mkDesktop(QStringLiteral("Foo"), QStringLiteral("foo"), QStringLiteral("foo --run"),
                             QStringLiteral("Game")),
             QStringLiteral("[Desktop Entry]\nType=Application\nName=Foo\nIcon=foo\n"
                            "Categories=Game\nExec=foo --run\n"));
    // Empty arguments do not drop their keys; each line stays, with nothing after the equals sign.
    QCOMPARE(Core::mkDesktop(QString(), QString(), QString(), QString()),
             QStringLiteral("[Desktop Entry]\nType=Application\nName=\nIcon=\nCategories=\nExec=\n"));
}

void TestDesktop::mkDesktopCategory_data()
{
    // The category travels as an int so that rows can also hold numbers outside the named values,
    // such as 11 and -1, which must give an empty text.
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("text");
    QTest::newRow("Other") << int(Core::Other) << "Other";
    QTest::newRow("Chat") << int(Core::Chat) << "Chat";
    QTest::newRow("AudioVideo") << int(Core::AudioVideo) << "AudioVideo";
    QTest::newRow("Translation") << int(Core::Translation) << "Translation";
    QTest::newRow("Network") << int(Core::Network) << "Network";
    QTest::newRow("11 is empty") << 11 << "";
    QTest::newRow("-1 is empty") << -1 << "";
}

void TestDesktop::mkDesktopCategory()
{
    QFETCH(int, category);
    QFETCH(QString, text);
    // The overload taking the enum is compared with the one taking a string, so the layout itself
    // is pinned only in mkDesktopText.
    QCOMPARE(Core::mkDesktop(QStringLiteral("N"), QStringLiteral("i"), QStringLiteral("e"),
                             static_cast<Core::Categories>(category)),
             Core::mkDesktop(QStringLiteral("N"), QStringLiteral("i"), QStringLiteral("e"), text));
}

void TestDesktop::valueEscapes_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("written");
    // A semicolon and non-ASCII letters need no escape, so ordinary names are written as they are.
    QTest::newRow("plain stays byte for byte") << "Foo Bar;é"
                                               << "Foo Bar;é";
    QTest::newRow("line break cannot add a key") << "Foo\nExec=evil"
                                                 << "Foo\\nExec=evil";
    QTest::newRow("group injection") << "x\n[Other]"
                                     << "x\\n[Other]";
    QTest::newRow("tab and carriage return") << "a\tb\rc"
                                             << "a\\tb\\rc";
    QTest::newRow("backslash") << "C:\\x"
                               << "C:\\\\x";
    // Only the first blank becomes \s. Readers skip blanks after the equals sign, so a bare one
    // would be lost; once it is escaped, the second blank no longer leads and stays plain, as does
    // the trailing one.
    QTest::newRow("leading blank survives reading") << "  x "
                                                    << "\\s x ";
}

void TestDesktop::valueEscapes()
{
    QFETCH(QString, value);
    QFETCH(QString, written);
    const QString text = Core::mkDesktop(value, value, value, value);
    // One group header and five keys make six line ends. A raw break let through in all four
    // values would make it ten.
    QCOMPARE(text.count(QLatin1Char('\n')), 6);
    QVERIFY(text.contains(QStringLiteral("\nName=") + written + QLatin1Char('\n')));
    QVERIFY(text.contains(QStringLiteral("\nExec=") + written + QLatin1Char('\n')));

    Sandbox box;
    const QString path = box.root() + QStringLiteral("/e.desktop");
    QVERIFY(writeFile(path, text.toUtf8()));
    QCOMPARE(Core::readDesktopEntryValue(path, QStringLiteral("Name")), value);
    // Categories comes back as one string: "Foo Bar;é" is not split at the semicolon.
    QCOMPARE(Core::readDesktopEntryValue(path, QStringLiteral("Categories")), value);
}

void TestDesktop::quoteExecArg_data()
{
    QTest::addColumn<QString>("arg");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("plain path unchanged") << "/home/u/.local/share/appimages/Foo-1.0.AppImage"
                                          << "/home/u/.local/share/appimages/Foo-1.0.AppImage";
    QTest::newRow("non-ASCII and comma unchanged") << "/a/编辑,器"
                                                   << "/a/编辑,器";
    QTest::newRow("space") << "/a/Foo (1).AppImage"
                           << "\"/a/Foo (1).AppImage\"";
    QTest::newRow("double quote") << "a\"b"
                                  << "\"a\\\"b\"";
    // A single quote forces the double quotes around the argument but gets no backslash itself,
    // unlike the double quote, dollar, backtick and backslash.
    QTest::newRow("single quote") << "it's"
                                  << "\"it's\"";
    QTest::newRow("dollar and backtick") << "$x`y`"
                                         << "\"\\$x\\`y\\`\"";
    QTest::newRow("backslash") << "a\\b"
                               << "\"a\\\\b\"";
    // Percent starts a field code in Exec, so it is doubled. That alone does not call for quotes,
    // and quotes do not replace the doubling, as the next row shows.
    QTest::newRow("percent outside quotes") << "100%"
                                            << "100%%";
    QTest::newRow("percent inside quotes") << "a %f"
                                           << "\"a %%f\"";
    QTest::newRow("semicolon") << "a;b"
                               << "\"a;b\"";
    // Without the pair of quotes an empty argument would vanish among the blanks when the line is
    // split.
    QTest::newRow("empty") << ""
                           << "\"\"";
}

void TestDesktop::quoteExecArg()
{
    QFETCH(QString, arg);
    QFETCH(QString, quoted);
    QCOMPARE(Core::quoteExecArg(arg), quoted);
    // Splitting must give back exactly one argument. For example, a %f is quoted as "a %%f", and
    // splitExec drops the quotes and halves the percent signs.
    QCOMPARE(Core::splitExec(Core::quoteExecArg(arg)), QStringList{arg});
}

void TestDesktop::splitExec_data()
{
    QTest::addColumn<QString>("exec");
    QTest::addColumn<QStringList>("args");
    QTest::newRow("plain words") << "python3 /a/runapp.py /a/x /a/homes/x_home"
                                 << QStringList{"python3", "/a/runapp.py", "/a/x", "/a/homes/x_home"};
    QTest::newRow("repeated blanks") << "a  b\tc" << QStringList{"a", "b", "c"};
    QTest::newRow("quoted with escapes") << "a \"b c\\\"d\" e" << QStringList{"a", "b c\"d", "e"};
    // Quotes do not end a word: x, the quoted y z and w run together into the single argument xy
    // zw.
    QTest::newRow("quotes glue to a word") << "x\"y z\"w" << QStringList{"xy zw"};
    // Quotes with nothing inside still count as an argument, while a run of blanks, as in the
    // "repeated blanks" row, adds none.
    QTest::newRow("empty quoted argument") << "a \"\" b" << QStringList{"a", "", "b"};
    QTest::newRow("double percent") << "a%%b" << QStringList{"a%b"};
    QTest::newRow("nothing") << "" << QStringList();
}

void TestDesktop::splitExec()
{
    QFETCH(QString, exec);
    QFETCH(QStringList, args);
    QCOMPARE(Core::splitExec(exec), args);
}

void TestDesktop::readBack_data()
{
    // A bare literal streamed into a row is stored as a QString, so values for this column must be
    // wrapped in QByteArray to match its type.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << QByteArray("[Desktop Entry]\nName=x\nExec=a b c\n") << "a b c";
    QTest::newRow("comma kept") << QByteArray("[Desktop Entry]\nExec=a,b c\n") << "a,b c";
    QTest::newRow("UTF-8 decoded") << QByteArray("[Desktop Entry]\nExec=/编辑器\n") << "/编辑器";
    // On disk the value reads a\sb\\c\nd, which decodes to a blank, one backslash and a real line
    // break.
    QTest::newRow("escapes decoded") << QByteArray("[Desktop Entry]\nExec=a\\sb\\\\c\\nd\n") << "a b\\c\nd";
    QTest::newRow("blanks around equals") << QByteArray("[Desktop Entry]\nExec = x\n") << "x";
    // The wrong value comes first in the file, so a reader that took the first Exec it met,
    // whatever the group, would fail here.
    QTest::newRow("other group ignored")
        << QByteArray("[Desktop Action a]\nExec=wrong\n[Desktop Entry]\nExec=right\n") << "right";
    QTest::newRow("key of another group ignored")
        << QByteArray("[Desktop Entry]\nName=x\n[Desktop Action a]\nExec=wrong\n") << "";
    QTest::newRow("localized key is another key") << QByteArray("[Desktop Entry]\nExec[de]=x\n") << "";
    QTest::newRow("comment line") << QByteArray("[Desktop Entry]\n#Exec=x\nExec=y\n") << "y";
    QTest::newRow("carriage returns") << QByteArray("[Desktop Entry]\r\nExec=y\r\n") << "y";
    QTest::newRow("not an entry") << QByteArray("\x89PNG\r\n") << "";
}

void TestDesktop::readBack()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, exec);
    Sandbox box;
    const QString path = box.root() + QStringLiteral("/x.desktop");
    QVERIFY(writeFile(path, text));
    // Starts as the opposite of what is expected, so a call that never sets the flag fails the
    // test; readMissingFile does the same with true.
    bool ok = false;
    QCOMPARE(Core::readDesktopEntryValue(path, QStringLiteral("Exec"), &ok), exec);
    // The flag tells whether the file could be read, not whether the key was found: rows without a
    // matching key, even the one with PNG bytes, still expect true and an empty value.
    QVERIFY(ok);
}

void TestDesktop::readMissingFile()
{
    bool ok = true;
    QCOMPARE(
        Core::readDesktopEntryValue(QStringLiteral("/nonexistent/x.desktop"), QStringLiteral("Exec"), &ok),
        QString());
    QVERIFY(!ok);
}

void TestDesktop::validatorAcceptsEntries_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("package");
    QTest::newRow("plain") << "Foo"
                           << "/a/appimages/Foo.AppImage";
    QTest::newRow("space and brackets") << "Foo (1)"
                                        << "/a/appimages/Foo (1).AppImage";
    QTest::newRow("quotes and dollar") << "It's \"$x\""
                                       << "/a/appimages/It's \"$x\".AppImage";
    // Both layers act on the backslash: quoting an argument doubles it, and the value escapes
    // double it again, so one backslash in an argument becomes four in the file.
    QTest::newRow("backslash and percent") << "a\\b%c"
                                           << "/a/appimages/a\\b%c.AppImage";
    QTest::newRow("line break") << "two\nlines"
                                << "/a/appimages/two\nlines.AppImage";
}

void TestDesktop::validatorAcceptsEntries()
{
    QFETCH(QString, name);
    QFETCH(QString, package);
    Sandbox box;
    const QString exec = DesktopEntry::launcherExec(QStringLiteral("/a/appimages/runapp.py"), package,
                                                    package + QStringLiteral("_home"));
    // The name has to end in .desktop, because desktop-file-validate rejects other file names.
    const QString path = box.root() + QStringLiteral("/x.desktop");
    QVERIFY(
        writeFile(path, Core::mkDesktop(name, QStringLiteral("foo"), exec, QStringLiteral("Game")).toUtf8()));
    QByteArray output;
    QCOMPARE(run(QStringLiteral("desktop-file-validate"), {path}, &output), 0);
    // Not an error, a warning (a deprecated key) or a hint either.
    QVERIFY2(output.trimmed().isEmpty(), output.constData());
    // Decoding runs in the reverse order of writing: first the value escapes, then the Exec
    // quoting. The arguments must match the originals exactly, with python3 put in front by
    // launcherExec.
    QCOMPARE(Core::splitExec(Core::readDesktopEntryValue(path, QStringLiteral("Exec"))),
             (QStringList{"python3", "/a/appimages/runapp.py", package, package + "_home"}));
}

// QTEST_MAIN supplies main(). As the class with Q_OBJECT is declared in a .cpp, the moc output has
// to be included after it, or its meta-object would be missing at link time.
QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
