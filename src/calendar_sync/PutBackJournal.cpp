#include "calendar_sync/PutBackJournal.h"

#include "platform/Log.h"
#include "store/FileManager.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUuid>

namespace put_back_journal
{

QJsonValue textValue(const std::optional<QByteArray> &text)
{
    return text ? QJsonValue(QString::fromLatin1(text->toBase64())) : QJsonValue();
}

std::optional<QByteArray> textOf(const QJsonValue &v)
{
    if (!v.isString())
        return std::nullopt;
    return QByteArray::fromBase64(v.toString().toLatin1());
}

QJsonObject toJson(const PutBackJournal::Entry &e)
{
    QJsonArray changes;
    for (const EventFileChange &c : e.changes)
        changes.append(QJsonObject{{QStringLiteral("calendar"), c.calendar},
                                   {QStringLiteral("file"), c.fileName},
                                   {QStringLiteral("before"), textValue(c.before)},
                                   {QStringLiteral("after"), textValue(c.after)},
                                   {QStringLiteral("uids"), QJsonArray::fromStringList(c.uids)}});
    QJsonArray planned;
    for (const EventFileWrite &w : e.planned)
        planned.append(QJsonObject{{QStringLiteral("calendar"), w.calendar},
                                   {QStringLiteral("file"), w.fileName},
                                   {QStringLiteral("expect"), textValue(w.expect)},
                                   {QStringLiteral("text"), textValue(w.text)}});
    return QJsonObject{{QStringLiteral("id"), e.id},
                       {QStringLiteral("run"), e.run},
                       {QStringLiteral("toBefore"), e.toBefore},
                       {QStringLiteral("changes"), changes},
                       {QStringLiteral("planned"), planned},
                       {QStringLiteral("storeAfter"), QJsonObject::fromVariantMap(e.storeAfter)},
                       {QStringLiteral("waiting"), e.waiting},
                       {QStringLiteral("saved"), e.saved},
                       {QStringLiteral("write"), e.write},
                       {QStringLiteral("tasks"), QJsonArray::fromStringList(e.tasks)},
                       {QStringLiteral("link"), e.link},
                       {QStringLiteral("removal"), QJsonObject::fromVariantMap(e.removal)}};
}

PutBackJournal::Entry fromJson(const QJsonObject &o)
{
    PutBackJournal::Entry e;
    e.id = o.value(QStringLiteral("id")).toString();
    e.run = o.value(QStringLiteral("run")).toString();
    e.toBefore = o.value(QStringLiteral("toBefore")).toBool();
    for (const QJsonValue &v : o.value(QStringLiteral("changes")).toArray()) {
        const QJsonObject c = v.toObject();
        QStringList uids;
        for (const QJsonValue &u : c.value(QStringLiteral("uids")).toArray())
            uids << u.toString();
        e.changes.push_back(
            {c.value(QStringLiteral("calendar")).toString(), c.value(QStringLiteral("file")).toString(),
             textOf(c.value(QStringLiteral("before"))), textOf(c.value(QStringLiteral("after"))), uids});
    }
    for (const QJsonValue &v : o.value(QStringLiteral("planned")).toArray()) {
        const QJsonObject w = v.toObject();
        e.planned.push_back(
            {w.value(QStringLiteral("calendar")).toString(), w.value(QStringLiteral("file")).toString(),
             textOf(w.value(QStringLiteral("expect"))), textOf(w.value(QStringLiteral("text")))});
    }
    e.storeAfter = o.value(QStringLiteral("storeAfter")).toObject().toVariantMap();
    e.waiting = o.value(QStringLiteral("waiting")).toBool();
    e.saved = o.value(QStringLiteral("saved")).toBool();
    e.write = o.value(QStringLiteral("write")).toBool();
    for (const QJsonValue &t : o.value(QStringLiteral("tasks")).toArray())
        e.tasks << t.toString();
    e.link = o.value(QStringLiteral("link")).toString();
    e.removal = o.value(QStringLiteral("removal")).toObject().toVariantMap();
    return e;
}

// The entries as last read or written, with the stat they were read at: the
// sync asks for them once a task, and the file changes only by our hand
// (or goes with the application folder).
struct Cache {
    QString path;
    QDateTime modified;
    qint64 size = -1;
    std::vector<PutBackJournal::Entry> entries;
    // The entries could not be written: these are the journal until they are.
    bool unrecorded = false;
};

Cache &cache()
{
    static Cache c;
    return c;
}

bool write(const std::vector<PutBackJournal::Entry> &entries)
{
    const QString path = PutBackJournal::path();
    if (entries.empty()) {
        QFile::remove(path);
        cache() = Cache{};
        return true;
    }
    QJsonArray all;
    for (const PutBackJournal::Entry &e : entries)
        all.append(toJson(e));
    FileManager::makeAppFolder();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(all).toJson(QJsonDocument::Compact)) < 0 || !file.commit()) {
        Log::line(QStringLiteral("calendar: the record of the calendar's files being written could not be "
                                 "written: %@"),
                  file.errorString());
        Cache &c = cache();
        c.path = path;
        c.entries = entries;
        c.unrecorded = true;
        return false;
    }
    const QFileInfo info(path);
    cache() = Cache{path, info.lastModified(), info.size(), entries};
    return true;
}

} // namespace put_back_journal

using namespace put_back_journal;

QString PutBackJournal::path()
{
    return FileManager::appFolderURL() + QStringLiteral("/calendar-put-backs.json");
}

QString PutBackJournal::thisRun()
{
    static const QString run = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return run;
}

std::vector<PutBackJournal::Entry> PutBackJournal::entries()
{
    const QString p = path();
    Cache &c = cache();
    // Entries not yet written are written now if they can be, and stand
    // as they are if not.
    if (c.unrecorded && c.path == p) {
        const std::vector<Entry> held = c.entries;
        write(held);
        return held;
    }
    const QFileInfo info(p);
    if (!info.exists())
        return {};
    if (c.path == p && c.modified == info.lastModified() && c.size == info.size())
        return c.entries;
    QFile file(p);
    std::vector<Entry> out;
    if (file.open(QIODevice::ReadOnly)) {
        for (const QJsonValue &v : QJsonDocument::fromJson(file.readAll()).array())
            out.push_back(fromJson(v.toObject()));
    }
    c = Cache{p, info.lastModified(), info.size(), out};
    return out;
}

bool PutBackJournal::put(const Entry &entry)
{
    std::vector<Entry> all = entries();
    auto same = std::find_if(all.begin(), all.end(), [&entry](const Entry &e) { return e.id == entry.id; });
    if (same != all.end())
        *same = entry;
    else
        all.push_back(entry);
    return write(all);
}

bool PutBackJournal::isUnrecorded()
{
    const Cache &c = cache();
    return c.unrecorded && c.path == path();
}

void PutBackJournal::remove(const QString &id)
{
    std::vector<Entry> all = entries();
    if (std::erase_if(all, [&id](const Entry &e) { return e.id == id; }))
        write(all);
}
