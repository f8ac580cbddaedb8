/*
 * Converts an InstallRecord to indented JSON and back. toJson() stamps the text with the format
 * number, and fromJson() accepts only that number, then checks the type of each text and list. The
 * result of reading is all or nothing: one bad field gives an empty record. Settings are the
 * exception, since they fall back one by one.
 */
#include "installrecord.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QJsonArray toArray(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}

// A missing key succeeds and leaves the list empty; any other non-array value, null included,
// fails, as does an element that is no string. Elements before a bad one are already appended, so
// a caller must drop the list on failure, as fromJson() does with the whole record.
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

} // namespace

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
    object.insert(QStringLiteral("version"), version);
    object.insert(QStringLiteral("originalFileName"), originalFileName);
    object.insert(QStringLiteral("updateInformation"), updateInformation);
    object.insert(QStringLiteral("signingKey"), signingKey);
    // Converting to UTC first puts a "Z" at the end of the text, so it names the same instant in
    // whatever time zone it is read. Fractions of a second are lost.
    object.insert(QStringLiteral("installedAt"), installedAt.toUTC().toString(Qt::ISODate));
    object.insert(QStringLiteral("settings"),
                  QJsonObject{{QStringLiteral("learnWindowClass"), settings.learnWindowClass},
                              {QStringLiteral("realHome"), settings.realHome},
                              {QStringLiteral("noSandbox"), settings.noSandbox}});
    // The two keys are written together or not at all; when they are absent, fromJson() reads both
    // as empty texts.
    if (!windowClass.isEmpty()) {
        object.insert(QStringLiteral("windowClass"), windowClass);
        object.insert(QStringLiteral("windowClassLearnedFor"), windowClassLearnedFor);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

InstallRecord InstallRecord::fromJson(const QByteArray &json, bool *ok)
{
    InstallRecord record;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // After a failed parse this is an empty object, so the reads below run harmlessly and `valid`
    // is already false.
    const QJsonObject object = document.object();
    bool valid = error.error == QJsonParseError::NoError && document.isObject() &&
                 object.value(QStringLiteral("format")).toInt() == kFormat;
    // Besides fetching the text, this lowers `valid` when the value has another type. It never
    // raises it again, so one wrong field spoils the record however many good ones follow.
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
    record.originalFileName = text("originalFileName");
    record.updateInformation = text("updateInformation");
    // The presence of the key counts, not its content: "" is known to be empty, while a missing
    // key means not known.
    record.updateInformationKnown = object.contains(QStringLiteral("updateInformation"));
    record.signingKey = text("signingKey");
    // A text that is no ISO date gives an invalid QDateTime but does not make the record invalid.
    record.installedAt = QDateTime::fromString(text("installedAt"), Qt::ISODate);
    record.windowClass = text("windowClass");
    record.windowClassLearnedFor = text("windowClassLearnedFor");
    // Settings are the user's wishes, not what the install made: one that cannot be read keeps its
    // default rather than making the whole record unreadable.
    const QJsonObject settings = object.value(QStringLiteral("settings")).toObject();
    const auto flag = [&settings](const char *key, bool fallback) {
        const QJsonValue value = settings.value(QLatin1String(key));
        return value.isBool() ? value.toBool() : fallback;
    };
    record.settings.learnWindowClass = flag("learnWindowClass", true);
    record.settings.realHome = flag("realHome", false);
    record.settings.noSandbox = flag("noSandbox", false);
    // The package path is the one text that must not be empty: it ties the record to its package
    // copy.
    valid = valid && fromArray(object.value(QStringLiteral("files")), &record.files) &&
            fromArray(object.value(QStringLiteral("mimeTypes")), &record.mimeTypes) &&
            !record.package.isEmpty();
    if (ok)
        *ok = valid;
    return valid ? record : InstallRecord();
}
