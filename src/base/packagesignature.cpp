#include "packagesignature.h"

#include "elfsections.h"
#include "shortcommand.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

PackageSignature invalid(const QString &why)
{
    PackageSignature result;
    result.state = PackageSignature::State::Invalid;
    result.error = why;
    return result;
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The primary key's fingerprint from gpgv's VALIDSIG status line; empty when there is none.
QString validSignatureFingerprint(const QByteArray &status)
{
    const QList<QByteArray> lines = status.split('\n');
    for (const QByteArray &line : lines) {
        if (!line.startsWith("[GNUPG:] VALIDSIG "))
            continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        // VALIDSIG <signing key> <date> <time> <expiry> <version> <reserved> <algo> <hash> <class> <primary>
        const QByteArray fingerprint = fields.size() >= 12 ? fields.at(11) : fields.value(2);
        return QString::fromLatin1(fingerprint).toUpper();
    }
    return QString();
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
    const QList<QByteArray> lines = armored.mid(start + begin.size()).split('\n');
    QByteArray base64;
    bool inBody = false;
    for (const QByteArray &raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith("-----END"))
            return QByteArray::fromBase64(base64);
        if (!inBody) {
            // Armor headers ("Comment: ...") end with a blank line.
            inBody = line.isEmpty();
            continue;
        }
        if (line.startsWith('=')) // the CRC-24 line; gpgv checks the packets themselves
            continue;
        base64 += line;
    }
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
        if (const ElfSections::Section *section = ElfSections::find(sections, name))
            holes.append(*section);
    }
    if (!file.seek(0))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 at = 0;
    while (!file.atEnd()) {
        QByteArray chunk = file.read(1 << 20);
        if (chunk.isEmpty())
            return QByteArray();
        for (const ElfSections::Section &hole : qAsConst(holes)) {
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
    const QByteArray signature = ElfSections::text(path, QByteArrayLiteral(".sha256_sig")).trimmed();
    if (signature.isEmpty())
        return PackageSignature();

    QTemporaryDir work;
    if (!work.isValid())
        return invalid(QStringLiteral("no temporary folder: %1").arg(work.errorString()));
    QString keys = keyring;
    if (keys.isEmpty()) {
        const QByteArray key = dearmor(ElfSections::text(path, QByteArrayLiteral(".sig_key")));
        if (key.isEmpty())
            return invalid(QStringLiteral("the package carries no key to check its signature with"));
        keys = work.filePath(QStringLiteral("key.gpg"));
        if (!writeFile(keys, key))
            return invalid(QStringLiteral("cannot write %1").arg(keys));
    }
    const QString signatureFile = work.filePath(QStringLiteral("signature.asc"));
    const QString digestFile = work.filePath(QStringLiteral("digest"));
    if (!writeFile(signatureFile, signature + '\n'))
        return invalid(QStringLiteral("cannot write %1").arg(signatureFile));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GNUPGHOME"), work.path());
    const QList<QList<QByteArray>> zeroings{{".sha256_sig", ".sig_key"}, {".sha256_sig", ".upd_info"}};
    QString why = QStringLiteral("the signature does not match the package");
    for (const QList<QByteArray> &zeroed : zeroings) {
        const QByteArray digest = signedDigest(path, zeroed);
        if (digest.isEmpty())
            return invalid(QStringLiteral("cannot read %1").arg(path));
        if (!writeFile(digestFile, digest))
            return invalid(QStringLiteral("cannot write %1").arg(digestFile));
        const ShortCommand::Result run = ShortCommand::run(
            QStringLiteral("gpgv"),
            {QStringLiteral("--status-fd"), QStringLiteral("2"), QStringLiteral("--keyring"),
             QDir(keys).absolutePath(), signatureFile, digestFile},
            environment);
        const QString fingerprint = validSignatureFingerprint(run.standardError);
        if (run.ok && !fingerprint.isEmpty()) {
            PackageSignature result;
            result.state = State::Signed;
            result.fingerprint = fingerprint;
            return result;
        }
        if (run.standardError.contains("[GNUPG:] NO_PUBKEY"))
            return invalid(QStringLiteral("the signing key is not among the keys to check with"));
        if (!run.standardError.contains("[GNUPG:] BADSIG"))
            why = QStringLiteral("gpgv: %1").arg(QString::fromUtf8(run.standardError.trimmed()));
    }
    return invalid(why);
}
