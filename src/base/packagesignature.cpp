// SPDX-License-Identifier: GPL-3.0-or-later
#include "packagesignature.h"

#include "elfsections.h"
#include "shortcommand.h"
#include "systemtools.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Checks a package's embedded signature by rebuilding the signed digest text and giving it to
// gpgv. verify() reads the signature, takes the key from the given keyring or through dearmor(),
// and writes its inputs to a temporary folder that lives as long as the call. It then tries
// signedDigest() with each accepted pair of zeroed sections and reads gpgv's status lines.
// Failures of the means of checking end as Unverifiable, so that they are not mistaken for a
// changed package, which is Invalid.
QString tr(const char *text)
{
    return QCoreApplication::translate("PackageSignature", text);
}

PackageSignature outcome(PackageSignature::State state, const QString &why)
{
    PackageSignature result;
    result.state = state;
    result.error = why;
    return result;
}

PackageSignature invalid(const QString &why)
{
    return outcome(PackageSignature::State::Invalid, why);
}

PackageSignature unverifiable(const QString &why)
{
    return outcome(PackageSignature::State::Unverifiable, why);
}

// Nothing here to check with: says nothing of the package itself.
PackageSignature cannotCheck(const QString &why)
{
    return unverifiable(why);
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // WriteOnly truncates, so verify() can reuse one digest file for each attempt; a short write
    // counts as failure.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The primary keys' fingerprints from gpgv's VALIDSIG status lines, one for each good signature.
QStringList validSignatureFingerprints(const QByteArray &status)
{
    QStringList found;
    const QList<QByteArray> lines = status.split('\n');
    for (const QByteArray &line : lines) {
        if (!line.startsWith("[GNUPG:] VALIDSIG "))
            continue;
        // Counting from 0, "[GNUPG:]" is field 0, the signing key field 2 and the primary key
        // field 11. A line with fewer than 12 fields falls back to the signing key.
        const QList<QByteArray> fields = line.simplified().split(' ');
        // VALIDSIG <signing key> <date> <time> <expiry> <version> <reserved> <algo> <hash> <class> <primary>
        const QByteArray fingerprint = fields.size() >= 12 ? fields.at(11) : fields.value(2);
        const QString upper = QString::fromLatin1(fingerprint).toUpper();
        // Two signatures by subkeys of one primary key give one entry, and the order of gpgv's
        // lines is kept.
        if (!upper.isEmpty() && !found.contains(upper))
            found << upper;
    }
    return found;
}

} // namespace

QByteArray PackageSignature::dearmor(const QByteArray &armored)
{
    const QByteArray begin("-----BEGIN PGP PUBLIC KEY BLOCK-----");
    const int start = armored.indexOf(begin);
    if (start < 0) {
        // A binary key block starts with a packet tag, whose top bit is always set.
        return !armored.isEmpty() && (static_cast<uchar>(armored.at(0)) & 0x80) ? armored : QByteArray();
    }
    // Text before the BEGIN line is ignored, and the body starts on the line after it.
    const int firstLine = armored.indexOf('\n', start);
    if (firstLine < 0)
        return QByteArray();
    const QList<QByteArray> lines = armored.mid(firstLine + 1).split('\n');
    QByteArray base64;
    bool inHeaders = true;
    for (const QByteArray &raw : lines) {
        // Trimming removes the carriage return of CRLF files, which would otherwise hide a blank
        // line.
        const QByteArray line = raw.trimmed();
        if (line.startsWith("-----END"))
            return QByteArray::fromBase64(base64);
        if (inHeaders) {
            // "Key: Value" lines end with a blank one; a writer that leaves out the blank line after
            // no headers at all starts the body at once.
            if (line.isEmpty()) {
                inHeaders = false;
                continue;
            }
            // The base64 alphabet has no colon, so a body line cannot be taken for a header.
            if (line.contains(':'))
                continue;
            inHeaders = false;
        }
        // The CRC-24 line: gpgv checks the packets themselves.
        if (line.startsWith('='))
            continue;
        base64 += line;
    }
    // No END line was found: a truncated block gives nothing rather than part of a key.
    return QByteArray();
}

QByteArray PackageSignature::signedDigest(const QString &path, const QList<QByteArray> &zeroed)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QVector<ElfSections::Section> sections = ElfSections::read(file);
    QVector<ElfSections::Section> holes;
    for (const QByteArray &name : zeroed) {
        // A section the file does not have leaves no hole, so both zeroings give the same digest
        // when the package has neither of their second sections.
        if (const ElfSections::Section *section = ElfSections::find(sections, name))
            holes.append(*section);
    }
    // Reading the section table used the same file object, and the hash must cover the file from
    // its first byte.
    if (!file.seek(0))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 at = 0;
    while (!file.atEnd()) {
        QByteArray chunk = file.read(1 << 20);
        // Not at the end yet and nothing read means a read error; returning empty avoids passing
        // off the hash of a part as that of the file.
        if (chunk.isEmpty())
            return QByteArray();
        for (const ElfSections::Section &hole : qAsConst(holes)) {
            // A hole may straddle chunks, so only its overlap with this one is cleared. A hole of
            // 100 bytes at 1048570 clears the last 6 bytes of the first 1 MiB chunk and the first
            // 94 of the second. The replacement has the same length, so offsets do not shift.
            const qint64 from = qMax(hole.offset, at);
            const qint64 to = qMin(hole.offset + hole.size, at + chunk.size());
            if (from < to)
                chunk.replace(static_cast<int>(from - at), static_cast<int>(to - from),
                              QByteArray(static_cast<int>(to - from), '\0'));
        }
        hash.addData(chunk);
        at += chunk.size();
    }
    return hash.result().toHex();
}

PackageSignature PackageSignature::verify(const QString &path, const QString &keyring)
{
    // Read before anything else, so that an unsigned package is reported as such even where gpgv
    // is not installed.
    const QByteArray signature = ElfSections::text(path, QByteArrayLiteral(".sha256_sig")).trimmed();
    if (signature.isEmpty())
        return PackageSignature();

    // Older packaging tools wrote no key: such a package is signed, and nothing shows it was changed.
    QByteArray key;
    if (keyring.isEmpty()) {
        key = dearmor(ElfSections::text(path, QByteArrayLiteral(".sig_key")));
        if (key.isEmpty())
            return cannotCheck(tr("软件包没有附带签名所用的公钥"));
    }
    const QString gpgv = SystemTools::path(QStringLiteral("gpgv"));
    if (gpgv.isEmpty())
        return cannotCheck(tr("本机没有安装 gpgv"));

    QTemporaryDir work;
    if (!work.isValid())
        return cannotCheck(tr("无法创建临时文件夹：%1").arg(work.errorString()));
    // A caller's keyring is used in place and the package's own key is then never read; otherwise
    // that key becomes the only one in the keyring.
    QString keys = keyring;
    if (keys.isEmpty()) {
        keys = work.filePath(QStringLiteral("key.gpg"));
        if (!writeFile(keys, key))
            return cannotCheck(tr("无法写入 %1").arg(keys));
    }
    const QString signatureFile = work.filePath(QStringLiteral("signature.asc"));
    const QString digestFile = work.filePath(QStringLiteral("digest"));
    if (!writeFile(signatureFile, signature + '\n'))
        return cannotCheck(tr("无法写入 %1").arg(signatureFile));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Points gpgv at the temporary folder, so the user's own GnuPG home plays no part in the
    // result.
    environment.insert(QStringLiteral("GNUPGHOME"), work.path());
    const QList<QList<QByteArray>> zeroings{{".sha256_sig", ".sig_key"}, {".sha256_sig", ".upd_info"}};
    // The verdict if neither digest fits. A mismatch on the first does not end the loop, since the
    // package may have been signed with the other pair zeroed.
    PackageSignature result = invalid(tr("签名与软件包的内容不符，软件包可能在签名后被改动过"));
    for (const QList<QByteArray> &zeroed : zeroings) {
        const QByteArray digest = signedDigest(path, zeroed);
        if (digest.isEmpty())
            return cannotCheck(tr("无法读取 %1").arg(path));
        if (!writeFile(digestFile, digest))
            return cannotCheck(tr("无法写入 %1").arg(digestFile));
        // The status lines go to descriptor 2 and are therefore read from standardError. The
        // keyring path is made absolute because gpgv looks up a name without a slash in its home
        // folder, here the temporary one.
        const ShortCommand::Result run = ShortCommand::run(
            gpgv,
            {QStringLiteral("--status-fd"), QStringLiteral("2"), QStringLiteral("--keyring"),
             QDir(keys).absolutePath(), signatureFile, digestFile},
            environment);
        const QStringList fingerprints = validSignatureFingerprints(run.standardError);
        // Both are required: a run that succeeded and at least one VALIDSIG line to name the
        // signer.
        if (run.ok && !fingerprints.isEmpty()) {
            PackageSignature good;
            good.state = State::Signed;
            good.fingerprint = fingerprints.first();
            good.fingerprints = fingerprints;
            return good;
        }
        // Signed with another key than the one that is there: whether it matches cannot be told.
        if (run.standardError.contains("[GNUPG:] NO_PUBKEY"))
            return cannotCheck(keyring.isEmpty() ? tr("软件包附带的公钥不是签名所用的密钥")
                                                 : tr("签名所用的密钥不在用于核对的密钥中"));
        // BADSIG means the signature was read but does not fit, which the initial verdict already
        // says. Without it gpgv's own message is kept as the reason.
        if (!run.standardError.contains("[GNUPG:] BADSIG"))
            result = invalid(tr("签名无法读取：%1").arg(QString::fromUtf8(run.standardError.trimmed())));
    }
    return result;
}
