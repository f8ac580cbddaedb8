// SPDX-License-Identifier: GPL-3.0-or-later
#include "installrecord.h"

#include "desktopdatabase.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// Turns install records into JSON and back, and ties a package's SHA-1 and SHA-256 to the size and
// modification time the file had when it was hashed. The helpers here read single values strictly.
// InstallRecord::fromJson then decides what a bad value costs: a broken text field or file list
// refuses the whole record, while a broken setting, digest or handler is merely dropped. The
// digest functions trust a stored digest only while the file's stamp still matches, and otherwise
// read the file again. A key written by toJson has to be read under the same name in fromJson, or
// its value is lost at the next rewrite.
QJsonArray toArray(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}

// A missing value counts as an empty list, but null or any other type fails. Items are appended as
// they are read, so after a failure `list` may hold the ones before the bad item: for ["a", 1] it
// holds "a". Callers have to drop the list when this returns false.
bool fromArray(const QJsonValue &value, QStringList *list)
{
    if (!value.isUndefined() && !value.isArray())
        return false;
    for (const QJsonValue &item : value.toArray()) {
        if (!item.isString())
            return false;
        list->append(item.toString());
    }
    return true;
}

// A type as a mimeapps.list key can hold it.
bool isPlainType(const QString &type)
{
    // The name goes in front of "=" in a line, so a type with "=", ";" or a space in it must not
    // match: "text/x-c++" passes, "text/a=b" does not.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9][\\w.+-]*/[\\w.+-]+$"));
    return pattern.match(type).hasMatch();
}

// The size and modification time `path` has now; false when it is not a plain file.
bool fileStamp(const QString &path, qint64 *size, qint64 *modifiedMs)
{
    // QFileInfo follows links, so a link to a plain file gives the stamp of its target. On failure
    // neither output is touched.
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    *size = info.size();
    *modifiedMs = info.lastModified().toMSecsSinceEpoch();
    return true;
}

// JSON numbers are doubles, so size and time are exact only up to 2^53, the same bound wholeNumber
// enforces on reading.
QJsonObject digestToJson(const PackageDigest &digest)
{
    return QJsonObject{{QStringLiteral("sha1"), QString::fromLatin1(digest.sha1.toHex())},
                       {QStringLiteral("sha256"), QString::fromLatin1(digest.sha256.toHex())},
                       {QStringLiteral("size"), double(digest.size)},
                       {QStringLiteral("modified"), double(digest.modifiedMs)}};
}

// A hex digest of exactly `bytes` bytes, else empty.
QByteArray hexDigest(const QJsonValue &value, int bytes)
{
    // Characters outside Latin-1 turn into "?" here, which the pattern refuses. The length is
    // checked too because fromHex skips what it cannot read instead of failing; 20 bytes need 40
    // digits.
    const QByteArray text = value.toString().toLatin1();
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]*$"));
    if (text.size() != bytes * 2 || !hex.match(QString::fromLatin1(text)).hasMatch())
        return QByteArray();
    return QByteArray::fromHex(text);
}

// A whole number JSON can hold exactly, else -1.
qint64 wholeNumber(const QJsonValue &value)
{
    // Anything that is not a number becomes -1 and falls out as negative. The range is tested
    // before the cast, since casting a double that does not fit qint64 is undefined; 1.5 fails the
    // last test because the cast makes it 1.
    const double number = value.toDouble(-1);
    if (!value.isDouble() || number < 0 || number > 9007199254740992.0 || number != qint64(number))
        return -1;
    return qint64(number);
}

// All or nothing: one bad part makes the whole digest a default one, so hashes are never paired
// with a stamp that could not be read. A missing value gives an empty object and ends the same
// way.
PackageDigest digestFromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    PackageDigest digest;
    digest.sha1 = hexDigest(object.value(QStringLiteral("sha1")), 20);
    digest.sha256 = hexDigest(object.value(QStringLiteral("sha256")), 32);
    digest.size = wholeNumber(object.value(QStringLiteral("size")));
    digest.modifiedMs = wholeNumber(object.value(QStringLiteral("modified")));
    return digest.isValid() ? digest : PackageDigest();
}

} // namespace

// Compares only the stamp and never reads the contents, which keeps it cheap even for a large
// package. A change that leaves both size and modification time as they were goes unnoticed.
bool PackageDigest::describes(const QString &path) const
{
    qint64 nowSize = -1;
    qint64 nowModified = -1;
    return isValid() && fileStamp(path, &nowSize, &nowModified) && nowSize == size &&
           nowModified == modifiedMs;
}

// Reads the file once for both hashes. The result is filled in only at the very end, so each early
// return gives a default digest, never a half-filled one.
PackageDigest PackageDigest::of(const QString &path)
{
    PackageDigest digest;
    qint64 size = -1;
    qint64 modified = -1;
    QFile file(path);
    if (!fileStamp(path, &size, &modified) || !file.open(QIODevice::ReadOnly))
        return digest;
    QCryptographicHash sha1(QCryptographicHash::Sha1);
    QCryptographicHash sha256(QCryptographicHash::Sha256);
    // Reading in pieces of 1 MiB keeps memory use flat whatever the package's size, and lets the
    // byte count fit the int that addData takes.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 read = file.read(buffer.data(), buffer.size());
        if (read < 0)
            return digest;
        if (read == 0)
            break;
        sha1.addData(buffer.constData(), int(read));
        sha256.addData(buffer.constData(), int(read));
        total += read;
    }
    qint64 sizeAfter = -1;
    qint64 modifiedAfter = -1;
    // Written to while it was read: the digests are of no version of it.
    if (!fileStamp(path, &sizeAfter, &modifiedAfter) || sizeAfter != size || modifiedAfter != modified ||
        total != size)
        return digest;
    digest.sha1 = sha1.result();
    digest.sha256 = sha256.result();
    digest.size = size;
    digest.modifiedMs = modified;
    return digest;
}

// Carries known hashes over to a copy without reading it: only the stamp is taken anew, as a copy
// may have its own modification time. The caller vouches that the bytes are the same, since the
// size is the one thing compared. With a known size of 5000, a copy of 4999 bytes gives a default
// digest; a negative size means unknown and skips the comparison.
PackageDigest PackageDigest::forCopy(const PackageDigest &digest, const QString &path)
{
    PackageDigest copy = digest;
    if (digest.sha1.size() != 20 || digest.sha256.size() != 32 ||
        !fileStamp(path, &copy.size, &copy.modifiedMs) || (digest.size >= 0 && copy.size != digest.size))
        return PackageDigest();
    return copy;
}

// Costs one stat when the record's digest still fits, and a full read of the package when it does
// not. The record is not updated with the new digest, so a caller that wants to spare the next
// read has to store it; `fromRecord` tells which case it was and may be null.
PackageDigest installedPackageDigest(const InstallRecord &record, bool *fromRecord)
{
    const bool kept = record.packageDigest.describes(record.package);
    if (fromRecord)
        *fromRecord = kept;
    return kept ? record.packageDigest : PackageDigest::of(record.package);
}

// When the record's digest no longer fits, this and installedPackageSha256 each hash the whole
// package. Code that needs both should call installedPackageDigest once.
QByteArray installedPackageSha1(const InstallRecord &record)
{
    return installedPackageDigest(record).sha1;
}

QByteArray installedPackageSha256(const InstallRecord &record)
{
    return installedPackageDigest(record).sha256;
}

// These are variables the dynamic loader itself acts on before the program's own code runs. Names
// are compared exactly, as the environment is case-sensitive.
bool LaunchSettings::changesLoadedLibraries(const QString &name)
{
    return name == QLatin1String("LD_PRELOAD") || name == QLatin1String("LD_LIBRARY_PATH") ||
           name == QLatin1String("LD_AUDIT");
}

// Does not test `name` itself; changesLoadedLibraries answers whether the warning applies. The
// source text is the key translations are looked up by, so editing it detaches them, and each
// translation has to keep %1 because the name is filled in afterwards.
QString LaunchSettings::loaderWarning(const QString &name)
{
    return QCoreApplication::translate("LaunchSettings",
                                       "注意：%1 让程序启动时载入它指定的库，这些库能改变程序的一切行为；"
                                       "请只填写你信任的库或文件夹。")
        .arg(name);
}

// Letters and digits are compared by range because QChar's own tests also accept those of other
// scripts. "GTK_THEME" and "_x1" pass; "1X", "A-B" and "A=B" do not.
bool LaunchSettings::isVariableName(const QString &name)
{
    if (name.isEmpty() || name.size() > 255 || name.at(0).isDigit())
        return false;
    for (const QChar c : name) {
        if (!(c == QLatin1Char('_') || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
              (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
              (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
            return false;
    }
    return true;
}

// Optional keys are left out when they hold nothing, and fromJson reads a missing key as empty or
// as its default.
QByteArray InstallRecord::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("format"), kFormat);
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("entry"), entry);
    object.insert(QStringLiteral("package"), package);
    object.insert(QStringLiteral("icon"), icon);
    object.insert(QStringLiteral("home"), home);
    object.insert(QStringLiteral("files"), toArray(files));
    object.insert(QStringLiteral("mimeTypes"), toArray(mimeTypes));
    if (!declinedMimeTypes.isEmpty())
        object.insert(QStringLiteral("declinedMimeTypes"), toArray(declinedMimeTypes));
    if (!keptHandlers.isEmpty()) {
        QJsonObject handlers;
        for (auto it = keptHandlers.cbegin(); it != keptHandlers.cend(); ++it)
            handlers.insert(it.key(), it.value());
        object.insert(QStringLiteral("keptHandlers"), handlers);
    }
    object.insert(QStringLiteral("version"), version);
    object.insert(QStringLiteral("homepage"), homepage);
    if (!command.isEmpty())
        object.insert(QStringLiteral("command"), command);
    object.insert(QStringLiteral("originalFileName"), originalFileName);
    // A record that never kept it stays so: the package is read for it, not taken to name none.
    if (updateInformationKnown || !updateInformation.isEmpty())
        object.insert(QStringLiteral("updateInformation"), updateInformation);
    if (!updateSource.isEmpty()) {
        object.insert(QStringLiteral("updateSource"), updateSource);
        object.insert(QStringLiteral("updateSourcePreferred"), updateSourcePreferred);
    }
    if (!previous.isEmpty())
        object.insert(QStringLiteral("previous"), previous);
    object.insert(QStringLiteral("signingKey"), signingKey);
    // Written in UTC, so the text does not depend on the time zone of the machine, and without
    // fractions of a second.
    object.insert(QStringLiteral("installedAt"), installedAt.toUTC().toString(Qt::ISODate));
    QJsonObject environment;
    for (auto it = settings.environment.cbegin(); it != settings.environment.cend(); ++it)
        environment.insert(it.key(), it.value());
    object.insert(QStringLiteral("settings"),
                  QJsonObject{{QStringLiteral("learnWindowClass"), settings.learnWindowClass},
                              {QStringLiteral("realHome"), settings.realHome},
                              {QStringLiteral("noSandbox"), settings.noSandbox},
                              {QStringLiteral("preferNonDefaultGpu"), settings.preferNonDefaultGpu},
                              {QStringLiteral("arguments"), toArray(settings.arguments)},
                              {QStringLiteral("environment"), environment}});
    // What another tool left of the pair is kept as it was.
    if (!windowClass.isEmpty() || !windowClassLearnedFor.isEmpty()) {
        object.insert(QStringLiteral("windowClass"), windowClass);
        object.insert(QStringLiteral("windowClassLearnedFor"), windowClassLearnedFor);
    }
    if (packageDigest.isValid())
        object.insert(QStringLiteral("packageDigest"), digestToJson(packageDigest));
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// Reads every field even after one has failed and decides only at the end. When parsing fails the
// object is empty, so the reads in between are harmless.
InstallRecord InstallRecord::fromJson(const QByteArray &json, bool *ok)
{
    InstallRecord record;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    const QJsonObject object = document.object();
    bool valid = error.error == QJsonParseError::NoError && document.isObject() &&
                 object.value(QStringLiteral("format")).toInt() == kFormat;
    // A missing key reads as an empty string, but a value of another type, null included, makes
    // the record invalid. Once `valid` is false, no later field can set it back.
    const auto text = [&object, &valid](const char *key) {
        const QJsonValue value = object.value(QLatin1String(key));
        valid = valid && (value.isString() || value.isUndefined());
        return value.toString();
    };
    record.name = text("name");
    record.entry = text("entry");
    record.package = text("package");
    record.icon = text("icon");
    record.home = text("home");
    record.version = text("version");
    record.homepage = text("homepage");
    record.command = text("command");
    record.originalFileName = text("originalFileName");
    record.updateInformation = text("updateInformation");
    // Presence of the key counts, not its text: an empty string means the package is known to name
    // none, a missing key that nobody has looked yet.
    record.updateInformationKnown = object.contains(QStringLiteral("updateInformation"));
    record.updateSource = text("updateSource");
    // Preferring a source that is not there means nothing, and is not written either.
    record.updateSourcePreferred =
        !record.updateSource.isEmpty() && object.value(QStringLiteral("updateSourcePreferred")).toBool();
    record.previous = text("previous");
    record.signingKey = text("signingKey");
    // Kept to the second, as written: a time another tool gave to the millisecond would otherwise
    // change when the record is next written.
    record.installedAt = QDateTime::fromString(text("installedAt"), Qt::ISODate);
    record.installedAt = record.installedAt.addMSecs(-record.installedAt.time().msec());
    record.windowClass = text("windowClass");
    record.windowClassLearnedFor = text("windowClassLearnedFor");
    // Only a shortcut: one that cannot be read is computed again, and the record stays readable.
    record.packageDigest = digestFromJson(object.value(QStringLiteral("packageDigest")));
    // Settings are the user's wishes, not what the install made: one that cannot be read keeps its
    // default rather than making the whole record unreadable.
    const QJsonObject settings = object.value(QStringLiteral("settings")).toObject();
    // A value that is no boolean, such as the string "true", counts as missing and gives the
    // fallback.
    const auto flag = [&settings](const char *key, bool fallback) {
        const QJsonValue value = settings.value(QLatin1String(key));
        return value.isBool() ? value.toBool() : fallback;
    };
    record.settings.learnWindowClass = flag("learnWindowClass", true);
    record.settings.realHome = flag("realHome", false);
    record.settings.noSandbox = flag("noSandbox", false);
    record.settings.preferNonDefaultGpu = flag("preferNonDefaultGpu", false);
    // Read into a list of its own because fromArray may fail halfway, and half of the arguments
    // could start the program in a way the user never asked for.
    QStringList arguments;
    if (fromArray(settings.value(QStringLiteral("arguments")), &arguments))
        record.settings.arguments = arguments;
    const QJsonObject environment = settings.value(QStringLiteral("environment")).toObject();
    for (auto it = environment.constBegin(); it != environment.constEnd(); ++it) {
        // Checked one by one, so a bad name or value costs only that variable and the others stay.
        if (it.value().isString() && LaunchSettings::isVariableName(it.key()))
            record.settings.environment.insert(it.key(), it.value().toString());
    }
    // Only what could stand in a mimeapps.list line: anything else was never written by an install.
    const QJsonObject handlers = object.value(QStringLiteral("keptHandlers")).toObject();
    for (auto it = handlers.constBegin(); it != handlers.constEnd(); ++it) {
        const QString id = it.value().toString();
        if (DesktopDatabase::isPlainId(id) && isPlainType(it.key()))
            record.keptHandlers.insert(it.key(), id);
    }
    // A wish like the settings: what cannot be read is no wish, never an unreadable record.
    QStringList declined;
    // One item that is no string drops the whole list, whereas a string that is no plain type is
    // skipped alone. Of duplicates the first stays, which keeps the order.
    if (fromArray(object.value(QStringLiteral("declinedMimeTypes")), &declined)) {
        for (const QString &type : qAsConst(declined)) {
            if (isPlainType(type) && !record.declinedMimeTypes.contains(type))
                record.declinedMimeTypes << type;
        }
    }
    // These lists can be filled in directly, since a failure discards the record as a whole. A
    // record without a package path is refused because it would belong to no package copy.
    valid = valid && fromArray(object.value(QStringLiteral("files")), &record.files) &&
            fromArray(object.value(QStringLiteral("mimeTypes")), &record.mimeTypes) &&
            !record.package.isEmpty();
    if (ok)
        *ok = valid;
    // A refused record comes back as a default one, so a caller that ignores `ok` sees no partly
    // read fields.
    return valid ? record : InstallRecord();
}
