/*
 * Turns the calendar settings file, one JSON object in the calendar root, into typed fields, and
 * changes single keys of it. A read goes from bytes to object to fields: readObject keeps a file
 * that is not there apart from one that cannot be used, fromObject fills the fields, and read adds
 * the outcome. writeKey starts from the raw object rather than the typed fields, so keys unknown
 * to this code survive a write. Nothing is cached here: each read or write loads the file again.
 */
#include "platform/calendar/SystemCalendarSettings.h"

#include "platform/Log.h"
#include "platform/calendar/VdirFileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace
{
constexpr qint64 MaxSize = 16 * 1024 * 1024;

// Tells nothing: a caller reads the file at every activation, and tells a
// run of failures once (why).
QJsonObject readObject(const QString &path, bool *ok, bool *missing = nullptr, QString *why = nullptr)
{
    *ok = true;
    if (missing)
        *missing = false;
    // exists() follows links, so it is false both for no file and for a link whose target is gone.
    if (!QFileInfo::exists(path)) {
        // A link to nothing is a file that cannot be read, not no file.
        if (QFileInfo(path).isSymLink()) {
            *ok = false;
            if (why)
                *why = QStringLiteral("a link to nothing");
        } else if (missing) {
            *missing = true;
        }
        // With no file, *ok is still true: writeKey starts a new file from this empty object.
        return QJsonObject();
    }
    // Read as the calendar files are: a named pipe of that name never holds
    // the caller.
    QString error;
    VdirFileSystem::FileStat stat;
    const auto bytes = VdirFileSystem::standard().read(path, MaxSize, &stat, &error);
    if (!bytes) {
        if (why)
            *why = error;
        *ok = false;
        return QJsonObject();
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &parseError);
    // Also catches valid JSON of another shape: "[1]" parses without error, hence the second
    // wording below.
    if (!doc.isObject()) {
        if (why)
            *why = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                : QStringLiteral("not an object");
        *ok = false;
        return QJsonObject();
    }
    return doc.object();
}

// A value that is not an array gives an empty list, and other elements are skipped: ["a", 1, "b"]
// gives a and b.
QStringList stringList(const QJsonValue &value)
{
    QStringList out;
    for (const QJsonValue &v : value.toArray()) {
        if (v.isString())
            out << v.toString();
    }
    return out;
}

// The match is exact and case-sensitive: "CalDAV", like a missing kind, gives Local.
CalendarSource::Kind kindFromText(const QString &text)
{
    if (text == QLatin1String("exchange"))
        return CalendarSource::Kind::Exchange;
    if (text == QLatin1String("caldav"))
        return CalendarSource::Kind::CalDAV;
    return CalendarSource::Kind::Local;
}
} // namespace

SystemCalendarSettings SystemCalendarSettings::read(const QString &root)
{
    bool ok = true;
    bool missing = false;
    QString why;
    SystemCalendarSettings settings =
        fromObject(readObject(QDir(root).filePath(fileName()), &ok, &missing, &why));
    // Set after fromObject, which returns a fresh struct whose fileState is the default, Missing.
    settings.readError = why;
    settings.fileState = !ok ? FileState::Unreadable : missing ? FileState::Missing : FileState::Read;
    return settings;
}

SystemCalendarSettings SystemCalendarSettings::fromObject(const QJsonObject &object)
{
    SystemCalendarSettings settings;
    settings.object = object;
    // An unknown text leaves the field unset, as if the key were absent, but is logged.
    if (object.contains(QLatin1String("authorization"))) {
        settings.authorization =
            calendarAuthorizationFromText(object.value(QLatin1String("authorization")).toString());
        if (!settings.authorization)
            Log::line("system calendar settings: unknown authorization %@",
                      object.value(QLatin1String("authorization")).toVariant().toString());
    }
    // Only a JSON false turns this off; "no" or 0 falls back to true.
    if (object.contains(QLatin1String("requestGrants")))
        settings.requestGrants = object.value(QLatin1String("requestGrants")).toBool(true);
    // An empty array still sets the field, to no sources, whereas an absent key leaves it unset
    // and VdirEventStore falls back to the root as one source.
    if (object.value(QLatin1String("sources")).isArray()) {
        QList<Source> sources;
        for (const QJsonValue &v : object.value(QLatin1String("sources")).toArray()) {
            const QJsonObject o = v.toObject();
            Source source;
            source.path = o.value(QLatin1String("path")).toString();
            source.title = o.value(QLatin1String("title")).toString();
            source.kind = kindFromText(o.value(QLatin1String("kind")).toString());
            sources << source;
        }
        settings.sources = sources;
    }
    settings.readOnly = stringList(object.value(QLatin1String("readOnly")));
    settings.ownAddresses = stringList(object.value(QLatin1String("ownAddresses")));
    if (object.value(QLatin1String("defaultCalendar")).isString())
        settings.defaultCalendar = object.value(QLatin1String("defaultCalendar")).toString();
    return settings;
}

bool SystemCalendarSettings::writeKey(const QString &root, const QString &key, const QJsonValue &value,
                                      QString *error)
{
    if (!QDir().mkpath(root)) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(root);
        return false;
    }
    const QString path = QDir(root).filePath(fileName());
    bool ok = true;
    QJsonObject object = readObject(path, &ok);
    if (!ok) {
        // Never replace a file we could not read with one key of our own.
        if (error)
            *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    object.insert(key, value);
    // QSaveFile writes beside the target and replaces it at commit(), so a failure before that
    // leaves the old settings whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(object).toJson()) < 0 ||
        !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
