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

std::optional<QByteArray> textOf(const QJsonValue &v)
{
    if (!v.isString())
        return std::nullopt;
    return QByteArray::fromBase64(v.toString().toLatin1());
}

// The files' texts are written as JSON by hand: a put-back of thousands of
// files is recorded in Undo's own event, and a JSON document of them took
// a tenth of a second to build. Read back as any JSON.
void appendString(QByteArray &out, const QString &s)
{
    out += '"';
    for (const char c : s.toUtf8()) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (uchar(c) < 0x20) {
            out += "\\u00";
            out += QByteArray::number(uchar(c), 16).rightJustified(2, '0');
        } else {
            out += c;
        }
    }
    out += '"';
}

void appendText(QByteArray &out, const std::optional<QByteArray> &text)
{
    if (!text) {
        out += "null";
        return;
    }
    out += '"';
    out += text->toBase64();
    out += '"';
}

void appendFiles(QByteArray &out, const PutBackJournal::Entry &e)
{
    out += "\"changes\":[";
    for (size_t i = 0; i < e.changes.size(); ++i) {
        const EventFileChange &c = e.changes[i];
        out += i ? ",{\"calendar\":" : "{\"calendar\":";
        appendString(out, c.calendar);
        out += ",\"file\":";
        appendString(out, c.fileName);
        out += ",\"before\":";
        appendText(out, c.before);
        out += ",\"after\":";
        appendText(out, c.after);
        out += ",\"uids\":[";
        for (qsizetype u = 0; u < c.uids.size(); ++u) {
            if (u)
                out += ',';
            appendString(out, c.uids[u]);
        }
        out += "]}";
    }
    out += "],\"planned\":[";
    for (size_t i = 0; i < e.planned.size(); ++i) {
        const EventFileWrite &w = e.planned[i];
        out += i ? ",{\"calendar\":" : "{\"calendar\":";
        appendString(out, w.calendar);
        out += ",\"file\":";
        appendString(out, w.fileName);
        out += ",\"expect\":";
        appendText(out, w.expect);
        out += ",\"text\":";
        appendText(out, w.text);
        out += '}';
    }
    out += "],";
}

// The entry's other fields, as a JSON object's text.
QByteArray restOf(const PutBackJournal::Entry &e)
{
    return QJsonDocument(
               QJsonObject{{QStringLiteral("id"), e.id},
                           {QStringLiteral("run"), e.run},
                           {QStringLiteral("toBefore"), e.toBefore},
                           {QStringLiteral("storeAfter"), QJsonObject::fromVariantMap(e.storeAfter)},
                           {QStringLiteral("waiting"), e.waiting},
                           {QStringLiteral("saved"), e.saved},
                           {QStringLiteral("write"), e.write},
                           {QStringLiteral("tasks"), QJsonArray::fromStringList(e.tasks)},
                           {QStringLiteral("link"), e.link},
                           {QStringLiteral("removal"), QJsonObject::fromVariantMap(e.removal)}})
        .toJson(QJsonDocument::Compact);
}

QByteArray toJson(const std::vector<PutBackJournal::Entry> &entries)
{
    QByteArray out = "[";
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i)
            out += ',';
        const QByteArray rest = restOf(entries[i]);
        out += '{';
        appendFiles(out, entries[i]);
        out += QByteArrayView(rest).sliced(1); // its own "{" left out
    }
    out += ']';
    return out;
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
    FileManager::makeAppFolder();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(toJson(entries)) < 0 || !file.commit()) {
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
