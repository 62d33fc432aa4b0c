#include "calendar_sync/PutBackJournal.h"

#include "platform/Log.h"
#include "store/DBWorker.h"
#include "store/FileManager.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace put_back_journal
{

std::optional<QByteArray> textOf(const QJsonValue &v)
{
    if (!v.isString())
        return std::nullopt;
    return QByteArray::fromBase64(v.toString().toLatin1());
}

// The record is written as JSON by hand: a put-back of thousands of files
// and tasks is recorded in Undo's own event, and a JSON document of them
// took a tenth of a second to build. Read back as any JSON (so also what
// the store holds from before, built as a QJsonDocument).
void appendString(QByteArray &out, const QString &s)
{
    out += '"';
    // Names, UIDs and field keys are plain ASCII mostly: copied as they
    // are, without a UTF-8 copy of each.
    const qsizetype at = out.size();
    out.resize(at + s.size());
    char *to = out.data() + at;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u >= 0x80 || u == u'"' || u == u'\\') {
            out.truncate(at);
            break;
        }
        *to++ = char(u);
    }
    if (out.size() == at + s.size()) {
        out += '"';
        return;
    }
    const QByteArray utf8 = s.toUtf8();
    qsizetype plain = 0; // from here on nothing is escaped yet
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (c != '"' && c != '\\' && uchar(c) >= 0x20)
            continue;
        out += QByteArrayView(utf8).sliced(plain, i - plain);
        plain = i + 1;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else {
            out += "\\u00";
            out += QByteArray::number(uchar(c), 16).rightJustified(2, '0');
        }
    }
    out += QByteArrayView(utf8).sliced(plain);
    out += '"';
}

// A file's text in base64, encoded into the record as it grows.
void appendText(QByteArray &out, const std::optional<QByteArray> &text)
{
    if (!text) {
        out += "null";
        return;
    }
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto *in = reinterpret_cast<const uchar *>(text->constData());
    const qsizetype n = text->size();
    const qsizetype at = out.size();
    out.resize(at + 2 + (n + 2) / 3 * 4);
    char *to = out.data() + at;
    *to++ = '"';
    qsizetype i = 0;
    for (; i + 2 < n; i += 3) {
        const uint v = uint(in[i]) << 16 | uint(in[i + 1]) << 8 | in[i + 2];
        *to++ = digits[v >> 18];
        *to++ = digits[(v >> 12) & 63];
        *to++ = digits[(v >> 6) & 63];
        *to++ = digits[v & 63];
    }
    if (i < n) {
        const uint v = uint(in[i]) << 16 | (i + 1 < n ? uint(in[i + 1]) << 8 : 0);
        *to++ = digits[v >> 18];
        *to++ = digits[(v >> 12) & 63];
        *to++ = i + 1 < n ? digits[(v >> 6) & 63] : '=';
        *to++ = '=';
    }
    *to = '"';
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

// A value of the record's maps: a flag or a text as they hold (a field's
// value kept as text, an event's UID); anything else as JSON has it.
void appendValue(QByteArray &out, const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        out += v.toBool() ? "true" : "false";
        return;
    case QMetaType::QString:
        appendString(out, v.toString());
        return;
    default:
        out += QJsonDocument(QJsonArray{QJsonValue::fromVariant(v)})
                   .toJson(QJsonDocument::Compact)
                   .sliced(1)
                   .chopped(1);
    }
}

void appendMap(QByteArray &out, const QVariantMap &map)
{
    out += '{';
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (it != map.constBegin())
            out += ',';
        appendString(out, it.key());
        out += ':';
        appendValue(out, it.value());
    }
    out += '}';
}

// The entry's other fields.
void appendRest(QByteArray &out, const PutBackJournal::Entry &e)
{
    out += "\"id\":";
    appendString(out, e.id);
    out += ",\"run\":";
    appendString(out, e.run);
    out += e.toBefore ? ",\"toBefore\":true" : ",\"toBefore\":false";
    // Only a record of the earlier version has them (see Entry).
    if (!e.storeAfter.isEmpty()) {
        out += ",\"storeAfter\":";
        appendMap(out, e.storeAfter);
    }
    out += e.waiting ? ",\"waiting\":true" : ",\"waiting\":false";
    out += e.saved ? ",\"saved\":true" : ",\"saved\":false";
    out += e.write ? ",\"write\":true" : ",\"write\":false";
    out += ",\"tasks\":[";
    for (qsizetype i = 0; i < e.tasks.size(); ++i) {
        if (i)
            out += ',';
        appendString(out, e.tasks[i]);
    }
    out += "],\"link\":";
    appendString(out, e.link);
    out += ",\"removal\":";
    appendMap(out, e.removal);
}

QByteArray toJson(const PutBackJournal::Entry &entry)
{
    // Its files' texts in base64, and a little around each.
    qsizetype size = 256;
    const auto sizeOf = [](const std::optional<QByteArray> &t) { return t ? t->size() / 3 * 4 + 8 : 4; };
    for (const EventFileChange &c : entry.changes)
        size += sizeOf(c.before) + sizeOf(c.after) + 128;
    for (const EventFileWrite &w : entry.planned)
        size += sizeOf(w.expect) + sizeOf(w.text) + 128;
    QByteArray out;
    out.reserve(size + entry.storeAfter.size() * 96);
    out += '{';
    appendFiles(out, entry);
    appendRest(out, entry);
    out += '}';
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

// The texts the store keeps them under: one per entry, and their ids in order.
const QString kIndexName = QStringLiteral("calendarPlans");
// The run of an entry taken from the earlier version's record begins so.
const QString kLegacyRun = QStringLiteral("record:");

QString nameOf(const QString &id)
{
    return QStringLiteral("calendarPlan:") + id;
}

// The entries as the open store holds them (saved or pending), parsed once
// per load of the store: the sync asks for them once a task.
struct Cache {
    const ObjectStore *store = nullptr;
    quint64 loadId = 0;
    std::vector<PutBackJournal::Entry> entries;
    // Without a store (none open yet): kept here until one is.
    std::vector<PutBackJournal::Entry> loose;
    bool unrecorded = false;
};

Cache &cache()
{
    static Cache c;
    return c;
}

std::vector<PutBackJournal::Entry> readLegacy()
{
    std::vector<PutBackJournal::Entry> out;
    QFile file(PutBackJournal::path());
    if (file.open(QIODevice::ReadOnly)) {
        for (const QJsonValue &v : QJsonDocument::fromJson(file.readAll()).array())
            if (PutBackJournal::Entry e = fromJson(v.toObject()); !e.id.isEmpty())
                out.push_back(std::move(e));
    }
    return out;
}

void setIndex(ObjectStore &store, const std::vector<PutBackJournal::Entry> &entries)
{
    QStringList ids;
    for (const PutBackJournal::Entry &e : entries)
        ids << e.id;
    store.setKeptText(kIndexName, ids.join(QLatin1Char('\n')));
}

// The open store's entries, read at its first look after a load; a record
// left by the earlier version (and entries put before the store opened)
// taken in then, the file removed once the store has kept them.
std::vector<PutBackJournal::Entry> &held(ObjectStore *store)
{
    Cache &c = cache();
    if (!store)
        return c.loose;
    if (c.store == store && c.loadId == store->loadId())
        return c.entries;
    c.store = store;
    c.loadId = store->loadId();
    c.entries.clear();
    c.unrecorded = false;
    for (const QString &id : store->keptText(kIndexName).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        PutBackJournal::Entry e = fromJson(QJsonDocument::fromJson(store->keptUtf8(nameOf(id))).object());
        // Committed with the replay it puts back: the store kept that (the
        // earlier version's record says for itself).
        if (!e.run.startsWith(kLegacyRun))
            e.saved = true;
        if (!e.id.isEmpty())
            c.entries.push_back(std::move(e));
    }
    std::vector<PutBackJournal::Entry> taken = std::exchange(c.loose, {});
    const bool legacy = QFileInfo::exists(PutBackJournal::path());
    if (legacy) {
        std::vector<PutBackJournal::Entry> old = readLegacy();
        for (PutBackJournal::Entry &e : old)
            e.run = kLegacyRun + e.run;
        taken.insert(taken.begin(), old.begin(), old.end());
    }
    for (PutBackJournal::Entry &e : taken) {
        const bool known = std::any_of(c.entries.begin(), c.entries.end(),
                                       [&e](const PutBackJournal::Entry &k) { return k.id == e.id; });
        if (known)
            continue;
        store->setKeptUtf8(nameOf(e.id), toJson(e));
        c.entries.push_back(std::move(e));
    }
    if (!taken.empty())
        setIndex(*store, c.entries);
    if (legacy) {
        // Kept by the store first: only then is the old record let go of.
        if (store->save().ok()) {
            QFile::remove(PutBackJournal::path());
            Log::line(
                QStringLiteral("calendar: the record of the calendar's writes was taken into the store"));
        } else {
            Log::line(QStringLiteral("calendar: the record of the calendar's writes could not be taken into "
                                     "the store yet"));
        }
    }
    return c.entries;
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
    return held(DBWorker::store());
}

bool PutBackJournal::put(Entry put, Commit commit, QString *error)
{
    ObjectStore *store = DBWorker::store();
    std::vector<Entry> &all = held(store);
    auto same = std::find_if(all.begin(), all.end(), [&put](const Entry &e) { return e.id == put.id; });
    const bool added = same == all.end();
    // Moved in (a plan of thousands of files copied over and over).
    if (added)
        all.push_back(std::move(put));
    else
        *same = std::move(put);
    const Entry &entry = added ? all.back() : *same;
    // No store open: nothing to commit with; taken in by the next one.
    if (!store)
        return true;
    store->setKeptUtf8(nameOf(entry.id), toJson(entry));
    if (added)
        setIndex(*store, all);
    if (commit == Commit::WithChange)
        return true;
    // With the change pending beside it, in one transaction.
    const StoreError saved = commit == Commit::Soon ? DBWorker::saveContextSoon()
                                                    : DBWorker::saveContext(DBWorker::FailureNotice::Tell);
    cache().unrecorded = !saved.ok();
    if (saved.ok())
        return true;
    Log::line(QStringLiteral("calendar: the plan of a change could not be kept by the store: %@"),
              saved.message);
    if (error)
        *error = saved.message;
    return false;
}

bool PutBackJournal::isUnrecorded()
{
    ObjectStore *store = DBWorker::store();
    const Cache &c = cache();
    return store && c.unrecorded && c.store == store && c.loadId == store->loadId();
}

void PutBackJournal::remove(const QString &id)
{
    ObjectStore *store = DBWorker::store();
    std::vector<Entry> &all = held(store);
    if (!std::erase_if(all, [&id](const Entry &e) { return e.id == id; }) || !store)
        return;
    store->setKeptText(nameOf(id), QString());
    setIndex(*store, all);
}
