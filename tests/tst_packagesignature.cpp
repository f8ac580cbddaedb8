// SPDX-License-Identifier: GPL-3.0-or-later
// Package signatures: fixture packages signed by the fixture tool with throw-away keys, in a
// private GNUPGHOME, checked with gpgv.
#include "elfsections.h"
#include "packagesignature.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QtTest>

using namespace TestSupport;

// Builds packages with the fixture tool, signed, damaged or given odd signature and key contents,
// and compares what PackageSignature reports with the state and signers each row names.
// initTestCase runs first and leaves two keys, alice and mallory, as files in m_dir with their
// fingerprints in m_fingerprints; the rows and the other tests refer to those files by name.
// Packages go into the same directory, so tests share it and their file names must not clash. The
// last test writes the signature section itself, to combine signatures freely.
Q_DECLARE_METATYPE(PackageSignature::State)

class TestPackageSignature : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void verify_data();
    void verify();
    void anotherPackagesSignatureVouchesForNothing();
    void keyringInsteadOfEmbeddedKey_data();
    void keyringInsteadOfEmbeddedKey();
    void gpgvOnThePathIsNotAsked_data();
    void gpgvOnThePathIsNotAsked();
    void digestOfUnsignedPackageIsItsSha256();
    void dearmorReadsArmorAsGpgDoes_data();
    void dearmorReadsArmorAsGpgDoes();

private:
    // Returns the path of the new package, or an empty string when the tool fails, so callers
    // check the result before using it.
    QString package(const QString &name, const QStringList &options);

    QTemporaryDir m_dir;
    QMap<QString, QString> m_fingerprints; // key name -> fingerprint
};

void TestPackageSignature::initTestCase()
{
    QVERIFY(m_dir.isValid());
    for (const QString &name : {QStringLiteral("alice"), QStringLiteral("mallory")}) {
        // The gpg calls in these tests name no home directory, so they depend on GNUPGHOME in the
        // environment leading to the keys made here.
        m_fingerprints[name] = makeSigningKey(m_dir.filePath("gnupg"), name);
        // A fingerprint is 40 hex digits; its last 16 are the key ID, which the script in
        // gpgvOnThePathIsNotAsked prints.
        QCOMPARE(m_fingerprints[name].size(), 40);
        QByteArray key;
        // The armored copy is for embedding in packages with --sig-key. The binary copy made next
        // serves as a keyring and as the reference for dearmor.
        QCOMPARE(run("gpg", {"--batch", "--armor", "--export", m_fingerprints[name]}, &key), 0);
        QVERIFY(writeFile(m_dir.filePath(name + ".asc"), key));
        QCOMPARE(run("gpg", {"--batch", "--output", m_dir.filePath(name + ".gpg"), "--export",
                             m_fingerprints[name]}),
                 0);
    }
    // If both names led to one key, the rows about a wrong signer would prove nothing.
    QVERIFY(m_fingerprints["alice"] != m_fingerprints["mallory"]);
    // Older GnuPG wrote header lines into the armor, as keys in packages made then still carry them.
    const QByteArray armored = readFile(m_dir.filePath("alice.asc"));
    QByteArray headed = armored;
    // The lines go right after the BEGIN line and before the blank line that ends the armor's
    // headers. Put after that blank line, they would be read as key data.
    headed.insert(armored.indexOf('\n') + 1,
                  "Version: GnuPG v2.0.14 (GNU/Linux)\nComment: made with an old gpg\n");
    QVERIFY(headed.contains("\nVersion: GnuPG v2.0.14 (GNU/Linux)\nComment: made with an old gpg\n\n"));
    QVERIFY(writeFile(m_dir.filePath("alice-headers.asc"), headed));
    QVERIFY(
        writeFile(m_dir.filePath("junk.asc"),
                  "\n-----BEGIN PGP SIGNATURE-----\n\niHUEABYKAB0WIQQjunk=\n-----END PGP SIGNATURE-----\n"));
}

QString TestPackageSignature::package(const QString &name, const QStringList &options)
{
    const QString path = m_dir.filePath(name + ".AppImage");
    QString error;
    // The random bytes do not compress away, so the package stays far larger than the distances
    // some rows count back from its end. The caller's options come after these.
    if (!makePackage(path, "elf",
                     QStringList{"--file", "AppRun", "#!/bin/sh\n", "--random", "usr/lib/data", "50000"}
                         << options,
                     &error)) {
        qWarning() << error;
        return QString();
    }
    return path;
}

void TestPackageSignature::verify_data()
{
    QTest::addColumn<QStringList>("options");
    // The enum can be a column only because it is declared as a metatype at the top, outside any
    // function.
    QTest::addColumn<PackageSignature::State>("state");
    QTest::addColumn<QString>("signer"); // whose fingerprints a Signed result gives, comma-separated

    using S = PackageSignature::State;
    const QString updateInfo = QStringLiteral("zsync|https://example.org/Demo.AppImage.zsync");
    QTest::newRow("unsigned") << QStringList() << S::Unsigned << QString();
    QTest::newRow("signed by alice") << QStringList{"--sign", "alice@orvexa.test"} << S::Signed << "alice";
    QTest::newRow("signed by another key: its own fingerprint")
        << QStringList{"--sign", "mallory@orvexa.test"} << S::Signed << "mallory";
    // The signers are expected in the order the signatures were made, so the result's single
    // fingerprint is mallory's.
    QTest::newRow("signed by the new key and the old one: both told, the first first")
        << QStringList{"--sign", "mallory@orvexa.test,alice@orvexa.test"} << S::Signed << "mallory,alice";
    // One good signature is not enough: with alice's key alone, mallory's signature stays
    // unchecked, and the whole result is Unverifiable without any fingerprint.
    QTest::newRow("signed by two keys, carrying only one of them: cannot be checked")
        << QStringList{"--sign", "mallory@orvexa.test,alice@orvexa.test", "--sig-key",
                       m_dir.filePath("alice.asc")}
        << S::Unverifiable << QString();
    QTest::newRow("signed with update information")
        << QStringList{"--update-info", updateInfo, "--sign", "alice@orvexa.test"} << S::Signed << "alice";
    // Here the digest was taken with other sections zeroed than in the row before. Both must come
    // out as Signed, so verify has to accept either way of computing it.
    QTest::newRow("signed the way the format's text says: update information zeroed")
        << QStringList{"--update-info",     updateInfo,       "--sign",
                       "alice@orvexa.test", "--sign-zeroing", ".sha256_sig,.upd_info"}
        << S::Signed << "alice";
    QTest::newRow("a byte of the payload changed")
        << QStringList{"--sign", "alice@orvexa.test", "--garble", "-2000", "1"} << S::Invalid << QString();
    QTest::newRow("a byte of the runtime changed")
        << QStringList{"--sign", "alice@orvexa.test", "--garble", "200", "1"} << S::Invalid << QString();
    QTest::newRow("the package cut short")
        << QStringList{"--sign", "alice@orvexa.test", "--truncate", "-100"} << S::Invalid << QString();
    QTest::newRow("key armor with header lines")
        << QStringList{"--sign", "alice@orvexa.test", "--sig-key", m_dir.filePath("alice-headers.asc")}
        << S::Signed << "alice";
    // A missing key says nothing about the content, so the state is Unverifiable; Invalid is for a
    // check that was made and failed.
    QTest::newRow("signed by alice, carrying mallory's key: cannot be checked")
        << QStringList{"--sign", "alice@orvexa.test", "--sig-key", m_dir.filePath("mallory.asc")}
        << S::Unverifiable << QString();
    // The section holds alice's public key, not a signature, but without a key to check against,
    // the answer is Unverifiable all the same. The next row adds a key, and unusable content then
    // becomes Invalid.
    QTest::newRow("a signature, but no key: cannot be checked")
        << QStringList{"--signature", m_dir.filePath("alice.asc")} << S::Unverifiable << QString();
    QTest::newRow("junk for a signature, alice's key")
        << QStringList{"--signature", m_dir.filePath("junk.asc"), "--sig-key", m_dir.filePath("alice.asc")}
        << S::Invalid << QString();
}

void TestPackageSignature::verify()
{
    QFETCH(QStringList, options);
    QFETCH(PackageSignature::State, state);
    QFETCH(QString, signer);

    // A garbled offset counts from the end when negative; the fixture tool takes absolute ones.
    const int garble = options.indexOf("--garble");
    // Only the argument of --garble is converted; the negative one of --truncate goes to the tool
    // as it is.
    if (garble >= 0 && options.at(garble + 1).startsWith('-')) {
        const QString plain = package("plain", {});
        QVERIFY(!plain.isEmpty());
        // Relies on a package without options being as long as the signed one. If it had 60000
        // bytes, "-2000" would become "58000".
        options[garble + 1] = QString::number(QFileInfo(plain).size() + options.at(garble + 1).toLongLong());
    }
    // The row's name becomes the file name, so each row has its own package and a row name must
    // not contain a slash.
    const QString path = package(QTest::currentDataTag(), options);
    QVERIFY(!path.isEmpty());
    // Kept to show at the end that checking leaves the package untouched, although the digest is
    // taken with sections zeroed.
    const QByteArray before = readFile(path);

    const PackageSignature result = PackageSignature::verify(path);
    QCOMPARE(result.state, state);
    QStringList signers;
    // Empty parts are skipped so that a row without a signer expects an empty list, not one
    // holding an empty fingerprint.
    for (const QString &name : signer.split(',', Qt::SkipEmptyParts))
        signers << m_fingerprints.value(name);
    QCOMPARE(result.fingerprints, signers);
    QCOMPARE(result.fingerprint, signers.value(0));
    // An error text comes with Invalid and Unverifiable and with no other state: an unsigned
    // package is not an error.
    QCOMPARE(result.error.isEmpty(),
             state == PackageSignature::State::Unsigned || state == PackageSignature::State::Signed);
    QCOMPARE(readFile(path), before);
}

void TestPackageSignature::keyringInsteadOfEmbeddedKey_data()
{
    QTest::addColumn<QString>("keyring");
    QTest::addColumn<PackageSignature::State>("state");
    QTest::newRow("alice's keyring") << "alice.gpg" << PackageSignature::State::Signed;
    // The package carries alice's key, and the first verify rows show that this is enough when no
    // keyring is given. A keyring replaces it, and this one lacks the key that signed.
    QTest::newRow("only mallory's keyring: the embedded key does not count")
        << "mallory.gpg" << PackageSignature::State::Unverifiable;
}

void TestPackageSignature::keyringInsteadOfEmbeddedKey()
{
    QFETCH(QString, keyring);
    QFETCH(PackageSignature::State, state);

    const QString path = package("keyring", {"--sign", "alice@orvexa.test"});
    QVERIFY(!path.isEmpty());
    const PackageSignature result = PackageSignature::verify(path, m_dir.filePath(keyring));
    QCOMPARE(result.state, state);
    if (state == PackageSignature::State::Signed)
        QCOMPARE(result.fingerprint, m_fingerprints["alice"]);
}

void TestPackageSignature::gpgvOnThePathIsNotAsked_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("keyring"); // the program's key, as an update checks against it
    QTest::addColumn<PackageSignature::State>("state");

    // The script on PATH claims a good signature whatever it is asked, so any state but the
    // expected one would show that its answer was used.
    QTest::newRow("a tampered package does not verify")
        << QStringList{"--sign", "alice@orvexa.test", "--garble", "200", "1"} << QString()
        << PackageSignature::State::Invalid;
    QTest::newRow("another signer does not pass for the program's")
        << QStringList{"--sign", "mallory@orvexa.test"} << "alice.gpg"
        << PackageSignature::State::Unverifiable;
}

// A gpgv a package put on PATH, before the system's, that vouches for anything with alice's key.
void TestPackageSignature::gpgvOnThePathIsNotAsked()
{
    QFETCH(QStringList, options);
    QFETCH(QString, keyring);
    QFETCH(PackageSignature::State, state);

    const QString bin = m_dir.filePath(QStringLiteral("forger-bin"));
    // The script creates this file before it prints anything, so its absence means the script was
    // not started.
    const QString marker = m_dir.filePath(QStringLiteral("forger-ran"));
    const QString alice = m_fingerprints.value(QStringLiteral("alice"));
    QVERIFY(QDir().mkpath(bin));
    // Prints the two status lines gpgv gives for a good signature, GOODSIG with alice's key ID and
    // VALIDSIG with her whole fingerprint, and exits with 0.
    QVERIFY(writeFile(bin + QStringLiteral("/gpgv"),
                      "#!/bin/sh\n: > '" + marker.toUtf8() + "'\necho '[GNUPG:] GOODSIG " +
                          alice.right(16).toUtf8() + " alice' >&2\necho '[GNUPG:] VALIDSIG " +
                          alice.toUtf8() + " 2024-01-01 1704067200 0 4 0 22 10 00 " + alice.toUtf8() +
                          "' >&2\nexit 0\n"));
    // Without the execute bit a search of PATH would pass over the file, and the test would
    // succeed without showing anything.
    QVERIFY(QFile::setPermissions(bin + QStringLiteral("/gpgv"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Built while PATH is still untouched, so the fixture tool and the programs it starts are the
    // usual ones.
    const QString path = package(QStringLiteral("forged"), options);
    QVERIFY(!path.isEmpty());

    const QByteArray savedPath = qgetenv("PATH");
    // The old PATH stays behind the new directory, so other programs are still found.
    qputenv("PATH", QFile::encodeName(bin) + ':' + savedPath);
    const PackageSignature result =
        PackageSignature::verify(path, keyring.isEmpty() ? QString() : m_dir.filePath(keyring));
    // Restored before the comparisons: a failing QCOMPARE returns at once and would leave the
    // changed PATH to the tests that follow.
    qputenv("PATH", savedPath);
    QCOMPARE(result.state, state);
    QVERIFY(result.fingerprint.isEmpty());
    // The marker is not removed between rows, so once the script has run, the later row fails as
    // well.
    QVERIFY(!QFileInfo::exists(marker));
}

void TestPackageSignature::digestOfUnsignedPackageIsItsSha256()
{
    // Zeroing sections that hold only zeros changes nothing: the digest is the file's own.
    const QString path = package("unsigned", {});
    QVERIFY(!path.isEmpty());
    // The digest comes as hex text, 64 characters for SHA-256, and that text is what gets signed,
    // not the raw bytes.
    QCOMPARE(PackageSignature::signedDigest(path, {".sha256_sig", ".sig_key"}),
             QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256).toHex());
    // A file that cannot be read gives an empty digest, not the digest of no data.
    QCOMPARE(PackageSignature::signedDigest(m_dir.filePath("missing"), {".sha256_sig"}), QByteArray());
}

void TestPackageSignature::dearmorReadsArmorAsGpgDoes_data()
{
    QTest::addColumn<QString>("armored");
    QTest::newRow("no header lines") << "alice.asc";
    QTest::newRow("Version and Comment header lines are not key data") << "alice-headers.asc";
    QTest::newRow("binary key taken as it is") << "alice.gpg";
}

void TestPackageSignature::dearmorReadsArmorAsGpgDoes()
{
    QFETCH(QString, armored);
    // What gpg itself makes of the armor is the reference.
    QString reference = m_dir.filePath(armored);
    if (armored.endsWith(".asc")) {
        reference = m_dir.filePath(armored + ".dearmored");
        // With --batch, gpg refuses to write over an existing file, so one left from before has to
        // go.
        QFile::remove(reference);
        QCOMPARE(run("gpg", {"--batch", "--dearmor", "--output", reference, m_dir.filePath(armored)}), 0);
    }
    const QByteArray binary = readFile(reference);
    QVERIFY(!binary.isEmpty());
    QCOMPARE(PackageSignature::dearmor(readFile(m_dir.filePath(armored))), binary);
    // Ties the rows together: with or without header lines, the armor comes down to the bytes of
    // the binary export. For alice.gpg itself the reference is the file as it stands, so dearmor
    // must return its input unchanged.
    QCOMPARE(binary, readFile(m_dir.filePath("alice.gpg")));
}

// A publisher's move to a new key is trusted when the old key signed the new package too: a
// signature of the old key taken from another package, put beside the new key's good one, must
// not pass for that.
void TestPackageSignature::anotherPackagesSignatureVouchesForNothing()
{
    QByteArray keys;
    // Both keys are embedded, so a refusal further down cannot come from a missing key.
    QCOMPARE(run("gpg",
                 {"--batch", "--armor", "--export", m_fingerprints["mallory"], m_fingerprints["alice"]},
                 &keys),
             0);
    QVERIFY(writeFile(m_dir.filePath("both.asc"), keys));
    const QString path = package("replayed", {"--sig-key", m_dir.filePath("both.asc")});
    QVERIFY(!path.isEmpty());
    // The text signed leaves the signature's section out: it can be filled in afterwards.
    QVERIFY(writeFile(m_dir.filePath("this-digest"),
                      PackageSignature::signedDigest(path, {".sha256_sig", ".sig_key"})));
    // 64 characters have the form of a hex SHA-256 digest, here the one another package would
    // have.
    QVERIFY(writeFile(m_dir.filePath("other-digest"), QByteArray(64, 'a')));
    // Returns a detached binary signature by the named key over one of the digest files, or
    // nothing when gpg fails.
    const auto signature = [&](const QString &key, const QString &of) {
        const QString out = m_dir.filePath(key + "-" + of + ".sig");
        QFile::remove(out);
        if (run("gpg", {"--batch", "--detach-sign", "--local-user", m_fingerprints[key], "--output", out,
                        m_dir.filePath(of)}) != 0)
            return QByteArray();
        return readFile(out);
    };
    // Takes binary signatures already joined end to end, so a single armor block carries them all,
    // in lines of 64 base64 characters.
    const auto armored = [](const QByteArray &binary) {
        QByteArray text = "-----BEGIN PGP SIGNATURE-----\n\n";
        const QByteArray base64 = binary.toBase64();
        for (int at = 0; at < base64.size(); at += 64)
            text += base64.mid(at, 64) + '\n';
        return text + "-----END PGP SIGNATURE-----\n";
    };
    // Overwrites the signature section in place. Zeros fill the rest, so nothing of a longer
    // earlier signature remains and the package keeps its length: 300 bytes of content in a
    // section of 1024 are followed by 724 zeros.
    const auto signWith = [&](const QByteArray &content) {
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite))
            return false;
        const QVector<ElfSections::Section> sections = ElfSections::read(file);
        // Points into sections, which therefore has to live until the write is done.
        const ElfSections::Section *section = ElfSections::find(sections, ".sha256_sig");
        // Content larger than the section would run over whatever follows it in the file, so it is
        // refused before anything is written.
        if (!section || content.size() > section->size || !file.seek(section->offset))
            return false;
        return file.write(content + QByteArray(int(section->size - content.size()), '\0')) == section->size;
    };
    const QByteArray newKey = signature("mallory", "this-digest");
    QVERIFY(!newKey.isEmpty());

    // Shows first that two signatures over this package's digest pass, in the order they stand in
    // the block. The second round then differs only in what alice signed.
    QVERIFY(signWith(armored(newKey + signature("alice", "this-digest"))));
    PackageSignature result = PackageSignature::verify(path);
    QCOMPARE(result.state, PackageSignature::State::Signed);
    QCOMPARE(result.fingerprints, (QStringList{m_fingerprints["mallory"], m_fingerprints["alice"]}));

    QVERIFY(signWith(armored(newKey + signature("alice", "other-digest"))));
    result = PackageSignature::verify(path);
    // One signature that does not fit spoils the whole result: not even mallory's fingerprint is
    // reported, although her signature is the one just accepted.
    QCOMPARE(result.state, PackageSignature::State::Invalid);
    QVERIFY(result.fingerprints.isEmpty());
}

QTEST_GUILESS_MAIN(TestPackageSignature)
#include "tst_packagesignature.moc"
