#include "calendar_sync/PutBackJournal.h"

#include "platform/Log.h"
#include "platform/objectstore/KeptTextToCome.h"
#include "store/DBWorker.h"
#include "store/FileManager.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <bit>
#include <cstring>
#include <memory>

namespace put_back_journal
{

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
    // A byte order mark first is kept by its escape (see appendUtf8Text).
    if (utf8.startsWith("\xef\xbb\xbf")) {
        out += "\\ufeff";
        plain = 3;
    }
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

// The length of the UTF-8 sequence at p as a JSON reader takes it (no
// overlong forms, no surrogates, nothing past U+10FFFF); 0 when it is not
// one.
qsizetype utf8Length(const uchar *p, const uchar *end)
{
    const uchar c = *p;
    qsizetype n = 0;
    uchar low = 0x80, high = 0xbf; // the second byte's range
    if (c >= 0xc2 && c <= 0xdf) {
        n = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
        n = 3;
        low = c == 0xe0 ? 0xa0 : 0x80;
        high = c == 0xed ? 0x9f : 0xbf;
    } else if (c >= 0xf0 && c <= 0xf4) {
        n = 4;
        low = c == 0xf0 ? 0x90 : 0x80;
        high = c == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    if (end - p < n || p[1] < low || p[1] > high)
        return 0;
    for (qsizetype i = 2; i < n; ++i)
        if (p[i] < 0x80 || p[i] > 0xbf)
            return 0;
    return n;
}

// The bytes of eight that a JSON string cannot hold as they are (controls,
// the quote, the backslash) or that begin or go on with a UTF-8 sequence:
// the high bit of each such byte's place (and maybe of later ones: a borrow
// runs towards them, so the first one marked is right).
inline quint64 specialIn(quint64 x)
{
    static_assert(std::endian::native == std::endian::little, "the first byte read is the lowest");
    constexpr quint64 ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    const auto zeroIn = [](quint64 v) { return (v - ones) & ~v & highs; };
    return ((x - ones * 0x20) & ~x & highs) | (x & highs) | zeroIn(x ^ (ones * '"')) |
           zeroIn(x ^ (ones * '\\'));
}

inline bool isSpecial(uchar c)
{
    return c < 0x20 || c >= 0x80 || c == '"' || c == '\\';
}

// More room at the end of out, written up to `to` (both kept in place).
void grow(QByteArray &out, char *&to, char *&limit)
{
    const qsizetype written = to - out.data();
    out.resize(out.size() + out.size() / 2 + 64);
    to = out.data() + written;
    limit = out.data() + out.size();
}

// A file's text as a JSON string, when it is UTF-8 (an event file is): a
// fifth shorter than base64, and written about as fast. False, nothing
// written, when it is not.
bool appendUtf8Text(QByteArray &out, QByteArrayView text)
{
    const auto *p = reinterpret_cast<const uchar *>(text.data());
    const uchar *const end = p + text.size();
    const qsizetype at = out.size();
    // Room for the text, its quotes, an escape of each line end and eight
    // bytes over (a whole word is copied); more made when it runs out.
    out.resize(at + text.size() + text.size() / 8 + 32);
    char *to = out.data() + at;
    char *limit = out.data() + out.size();
    *to++ = '"';
    // A byte order mark first in a string is dropped by the JSON reader;
    // escaped, it is kept.
    if (text.startsWith("\xef\xbb\xbf")) {
        std::memcpy(to, "\\ufeff", 6);
        to += 6;
        p += 3;
    }
    while (p < end) {
        if (end - p >= 8) {
            quint64 x;
            std::memcpy(&x, p, 8);
            std::memcpy(to, &x, 8);
            const quint64 special = specialIn(x);
            const int plain = special ? std::countr_zero(special) / 8 : 8;
            to += plain;
            p += plain;
            if (plain == 8) {
                if (limit - to < 16)
                    grow(out, to, limit);
                continue;
            }
        } else if (!isSpecial(*p)) {
            *to++ = char(*p++);
            continue;
        }
        if (limit - to < 16)
            grow(out, to, limit);
        const uchar c = *p;
        if (c >= 0x80) {
            const qsizetype n = utf8Length(p, end);
            if (!n) {
                out.truncate(at);
                return false;
            }
            std::memcpy(to, p, size_t(n));
            to += n;
            p += n;
            continue;
        }
        ++p;
        *to++ = '\\';
        switch (c) {
        case '"':
        case '\\':
            *to++ = char(c);
            break;
        case '\r':
            *to++ = 'r';
            break;
        case '\n':
            *to++ = 'n';
            break;
        case '\t':
            *to++ = 't';
            break;
        default:
            static constexpr char hex[] = "0123456789abcdef";
            *to++ = 'u';
            *to++ = '0';
            *to++ = '0';
            *to++ = hex[c >> 4];
            *to++ = hex[c & 15];
        }
    }
    *to++ = '"';
    out.truncate(to - out.constData());
    return true;
}

// Bytes in base64, encoded into the record as it grows.
void appendBase64(QByteArray &out, QByteArrayView bytes)
{
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto *in = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype n = bytes.size();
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

bool sameText(const std::optional<QByteArray> &a, const std::optional<QByteArray> &b)
{
    if (!a || !b)
        return !a && !b;
    return (a->constData() == b->constData() && a->size() == b->size()) || *a == *b;
}

// Where the files' texts go in the record: each in "texts" once, named by
// its place there. A planned write names the texts of its file's change
// (a put-back plans each file from its change, a change's own files are
// planned as they are told), and one that is its file's change whole is
// written as that change's place alone. Texts of different files are not
// compared (each would be read through): an equal one is written again,
// unless it is the very same array.
class RecordTexts
{
public:
    struct Places {
        qsizetype first = -1;  // before / expect; -1: no file
        qsizetype second = -1; // after / text
    };

    explicit RecordTexts(const PutBackJournal::Entry &e) : m_entry(e)
    {
        m_changes.reserve(e.changes.size());
        for (const EventFileChange &c : e.changes) {
            const qsizetype before = add(c.before);
            m_changes.push_back({before, sameText(c.after, c.before) ? before : add(c.after)});
        }
        m_planned.reserve(e.planned.size());
        m_asChange.reserve(e.planned.size());
        for (size_t i = 0; i < e.planned.size(); ++i) {
            const EventFileWrite &w = e.planned[i];
            const qsizetype k = changeOf(w, i);
            if (k < 0) {
                m_asChange.push_back(-1);
                m_planned.push_back({add(w.expect), add(w.text)});
                continue;
            }
            const EventFileChange &c = e.changes[size_t(k)];
            const bool whole = sameText(w.expect, c.before) && sameText(w.text, c.after);
            m_asChange.push_back(whole ? k : -1);
            m_planned.push_back(whole ? Places{} : Places{placeAmong(w.expect, k), placeAmong(w.text, k)});
        }
    }
    qsizetype bytes() const { return m_bytes; }
    const Places &ofChange(size_t i) const { return m_changes[i]; }
    const Places &ofPlanned(size_t i) const { return m_planned[i]; }
    // The place of the change a planned write is whole; -1: none.
    qsizetype asChange(size_t i) const { return m_asChange[i]; }

    // A text is a JSON string where it is UTF-8, else {"base64": its bytes}.
    void appendTexts(QByteArray &out) const
    {
        out += "\"texts\":[";
        for (size_t i = 0; i < m_texts.size(); ++i) {
            if (i)
                out += ',';
            if (!appendUtf8Text(out, *m_texts[i])) {
                out += "{\"base64\":";
                appendBase64(out, *m_texts[i]);
                out += '}';
            }
        }
        out += "],";
    }

private:
    qsizetype add(const std::optional<QByteArray> &text)
    {
        if (!text)
            return -1;
        // The very same array (a file moved, its text told twice).
        const std::pair array(text->constData(), text->size());
        if (const auto same = m_byArray.constFind(array); same != m_byArray.cend())
            return *same;
        m_byArray.insert(array, qsizetype(m_texts.size()));
        m_texts.push_back(&*text);
        m_bytes += text->size();
        return qsizetype(m_texts.size()) - 1;
    }
    // The change of the planned write's file: at its own place mostly.
    qsizetype changeOf(const EventFileWrite &w, size_t i)
    {
        const std::vector<EventFileChange> &changes = m_entry.changes;
        if (i < changes.size() && changes[i].fileName == w.fileName && changes[i].calendar == w.calendar)
            return qsizetype(i);
        if (m_byFile.isEmpty())
            for (size_t k = changes.size(); k-- > 0;)
                m_byFile.insert({changes[k].calendar, changes[k].fileName}, qsizetype(k));
        return m_byFile.value({w.calendar, w.fileName}, -1);
    }
    qsizetype placeAmong(const std::optional<QByteArray> &text, qsizetype k)
    {
        const EventFileChange &c = m_entry.changes[size_t(k)];
        if (text && sameText(text, c.before))
            return m_changes[size_t(k)].first;
        if (text && sameText(text, c.after))
            return m_changes[size_t(k)].second;
        return add(text);
    }

    const PutBackJournal::Entry &m_entry;
    std::vector<const QByteArray *> m_texts; // the entry's, in the order of their places
    std::vector<Places> m_changes;
    std::vector<Places> m_planned;
    std::vector<qsizetype> m_asChange;
    QHash<std::pair<QString, QString>, qsizetype> m_byFile;
    QHash<std::pair<const char *, qsizetype>, qsizetype> m_byArray; // by where its bytes are
    qsizetype m_bytes = 0;
};

void appendPlace(QByteArray &out, qsizetype place)
{
    if (place < 0)
        out += "null";
    else
        out += QByteArray::number(place);
}

// The files: their texts (RecordTexts), their changes and the writes
// planned. (The earlier form wrote each text in base64 where it stood, as
// "changes" and "planned": read still, see fromJson.)
void appendFiles(QByteArray &out, const PutBackJournal::Entry &e, const RecordTexts &texts)
{
    texts.appendTexts(out);
    out += "\"changedFiles\":[";
    for (size_t i = 0; i < e.changes.size(); ++i) {
        const EventFileChange &c = e.changes[i];
        out += i ? ",{\"calendar\":" : "{\"calendar\":";
        appendString(out, c.calendar);
        out += ",\"file\":";
        appendString(out, c.fileName);
        out += ",\"before\":";
        appendPlace(out, texts.ofChange(i).first);
        out += ",\"after\":";
        appendPlace(out, texts.ofChange(i).second);
        out += ",\"uids\":[";
        for (qsizetype u = 0; u < c.uids.size(); ++u) {
            if (u)
                out += ',';
            appendString(out, c.uids[u]);
        }
        out += ']';
        if (!c.intents.empty()) {
            QVariantList intents;
            for (const EventIntent &intent : c.intents)
                intents << intent.toVariant();
            out += ",\"intents\":";
            out += QJsonDocument(QJsonArray::fromVariantList(intents)).toJson(QJsonDocument::Compact);
        }
        if (!c.heldElsewhere.empty()) {
            out += ",\"heldElsewhere\":[";
            for (size_t h = 0; h < c.heldElsewhere.size(); ++h) {
                out += h ? ",[" : "[";
                appendString(out, c.heldElsewhere[h].first);
                out += ',';
                appendString(out, c.heldElsewhere[h].second);
                out += ']';
            }
            out += ']';
        }
        out += '}';
    }
    out += "],\"plannedFiles\":[";
    for (size_t i = 0; i < e.planned.size(); ++i) {
        if (i)
            out += ',';
        if (const qsizetype k = texts.asChange(i); k >= 0) {
            out += QByteArray::number(k);
            continue;
        }
        const EventFileWrite &w = e.planned[i];
        out += "{\"calendar\":";
        appendString(out, w.calendar);
        out += ",\"file\":";
        appendString(out, w.fileName);
        out += ",\"expect\":";
        appendPlace(out, texts.ofPlanned(i).first);
        out += ",\"text\":";
        appendPlace(out, texts.ofPlanned(i).second);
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
    const RecordTexts texts(entry);
    // The texts, a little more for their escapes, and a little around
    // each file.
    const qsizetype files = qsizetype(entry.changes.size() + entry.planned.size());
    QByteArray out;
    out.reserve(256 + texts.bytes() + texts.bytes() / 8 + files * 128 + entry.storeAfter.size() * 96);
    out += '{';
    appendFiles(out, entry, texts);
    appendRest(out, entry);
    out += '}';
    return out;
}

// A text of the earlier form: base64 where it stood; null is no file.
std::optional<QByteArray> base64TextOf(const QJsonValue &v)
{
    if (!v.isString())
        return std::nullopt;
    return QByteArray::fromBase64(v.toString().toLatin1());
}

PutBackJournal::Entry fromJson(const QJsonObject &o)
{
    PutBackJournal::Entry e;
    e.id = o.value(QStringLiteral("id")).toString();
    e.run = o.value(QStringLiteral("run")).toString();
    e.toBefore = o.value(QStringLiteral("toBefore")).toBool();
    // The earlier form: each text in base64 where it stood.
    if (!o.contains(QStringLiteral("changedFiles"))) {
        for (const QJsonValue &v : o.value(QStringLiteral("changes")).toArray()) {
            const QJsonObject c = v.toObject();
            QStringList uids;
            for (const QJsonValue &u : c.value(QStringLiteral("uids")).toArray())
                uids << u.toString();
            e.changes.push_back({c.value(QStringLiteral("calendar")).toString(),
                                 c.value(QStringLiteral("file")).toString(),
                                 base64TextOf(c.value(QStringLiteral("before"))),
                                 base64TextOf(c.value(QStringLiteral("after"))), uids});
        }
        for (const QJsonValue &v : o.value(QStringLiteral("planned")).toArray()) {
            const QJsonObject w = v.toObject();
            e.planned.push_back({w.value(QStringLiteral("calendar")).toString(),
                                 w.value(QStringLiteral("file")).toString(),
                                 base64TextOf(w.value(QStringLiteral("expect"))),
                                 base64TextOf(w.value(QStringLiteral("text")))});
        }
    }
    // Each text once, shared by the files that name its place.
    std::vector<QByteArray> texts;
    for (const QJsonValue &t : o.value(QStringLiteral("texts")).toArray())
        texts.push_back(
            t.isString()
                ? t.toString().toUtf8()
                : QByteArray::fromBase64(t.toObject().value(QStringLiteral("base64")).toString().toLatin1()));
    const auto textAt = [&texts](const QJsonValue &v) -> std::optional<QByteArray> {
        const qint64 place = v.toInteger(-1);
        if (place < 0 || size_t(place) >= texts.size())
            return std::nullopt;
        return texts[size_t(place)];
    };
    for (const QJsonValue &v : o.value(QStringLiteral("changedFiles")).toArray()) {
        const QJsonObject c = v.toObject();
        QStringList uids;
        for (const QJsonValue &u : c.value(QStringLiteral("uids")).toArray())
            uids << u.toString();
        e.changes.push_back(
            {c.value(QStringLiteral("calendar")).toString(), c.value(QStringLiteral("file")).toString(),
             textAt(c.value(QStringLiteral("before"))), textAt(c.value(QStringLiteral("after"))), uids});
        // (A record of an earlier version has none: its texts are written.)
        for (const QJsonValue &i : c.value(QStringLiteral("intents")).toArray())
            if (auto intent = EventIntent::fromVariant(i.toObject().toVariantMap()))
                e.changes.back().intents.push_back(std::move(*intent));
        for (const QJsonValue &h : c.value(QStringLiteral("heldElsewhere")).toArray())
            e.changes.back().heldElsewhere.emplace_back(h.toArray().at(0).toString(),
                                                        h.toArray().at(1).toString());
    }
    for (const QJsonValue &v : o.value(QStringLiteral("plannedFiles")).toArray()) {
        // A file's change whole, by its place.
        if (v.isDouble()) {
            const qint64 k = v.toInteger(-1);
            if (k >= 0 && size_t(k) < e.changes.size()) {
                const EventFileChange &c = e.changes[size_t(k)];
                e.planned.push_back({c.calendar, c.fileName, c.before, c.after});
            }
            continue;
        }
        const QJsonObject w = v.toObject();
        e.planned.push_back(
            {w.value(QStringLiteral("calendar")).toString(), w.value(QStringLiteral("file")).toString(),
             textAt(w.value(QStringLiteral("expect"))), textAt(w.value(QStringLiteral("text")))});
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

// A plan of this many files or bytes of texts has its record made on a
// thread apart: a few files are made here in less than handing them over
// takes.
constexpr size_t kFilesMadeApart = 64;
constexpr qsizetype kBytesMadeApart = 256 * 1024;

bool madeApart(const PutBackJournal::Entry &e)
{
    if (e.changes.size() + e.planned.size() >= kFilesMadeApart)
        return true;
    qsizetype bytes = 0;
    for (const EventFileChange &c : e.changes)
        bytes += (c.before ? c.before->size() : 0) + (c.after ? c.after->size() : 0);
    for (const EventFileWrite &w : e.planned)
        bytes += (w.expect ? w.expect->size() : 0) + (w.text ? w.text->size() : 0);
    return bytes >= kBytesMadeApart;
}

// The texts the store keeps them under: one per entry, and their ids in order.
const QString kIndexName = QStringLiteral("calendarPlans");
// The run of an entry taken from the earlier version's record begins so.
const QString kLegacyRun = QStringLiteral("record:");

QString nameOf(const QString &id)
{
    return QStringLiteral("calendarPlan:") + id;
}

// An entry as it is held: never changed, only replaced (by a put), so that
// the thread making its record may read it meanwhile. A plan of thousands
// of files copied for it took the window a good part of what it saves.
using Held = std::shared_ptr<const PutBackJournal::Entry>;

// The entry's record set in the store. A large one is made while the save
// writes the change's rows: the store waits for it where it writes it.
void keepRecord(ObjectStore &store, const Held &entry)
{
    if (madeApart(*entry))
        store.setKeptUtf8(nameOf(entry->id), KeptTextToCome::making([entry] { return toJson(*entry); }));
    else
        store.setKeptUtf8(nameOf(entry->id), toJson(*entry));
}

// The entries as the open store holds them (saved or pending), parsed once
// per load of the store: the sync asks for them once a task.
struct Cache {
    const ObjectStore *store = nullptr;
    quint64 loadId = 0;
    std::vector<Held> entries;
    // Without a store (none open yet): kept here until one is.
    std::vector<Held> loose;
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

void setIndex(ObjectStore &store, const std::vector<Held> &entries)
{
    QStringList ids;
    for (const Held &e : entries)
        ids << e->id;
    store.setKeptText(kIndexName, ids.join(QLatin1Char('\n')));
}

// The open store's entries, read at its first look after a load; a record
// left by the earlier version (and entries put before the store opened)
// taken in then, the file removed once the store has kept them.
std::vector<Held> &held(ObjectStore *store)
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
        PutBackJournal::Entry e = PutBackJournal::entryOf(store->keptUtf8(nameOf(id)));
        // Committed with the replay it puts back: the store kept that (the
        // earlier version's record says for itself).
        if (!e.run.startsWith(kLegacyRun))
            e.saved = true;
        if (!e.id.isEmpty())
            c.entries.push_back(std::make_shared<const PutBackJournal::Entry>(std::move(e)));
    }
    std::vector<Held> taken = std::exchange(c.loose, {});
    const bool legacy = QFileInfo::exists(PutBackJournal::path());
    if (legacy) {
        std::vector<Held> old;
        for (PutBackJournal::Entry &e : readLegacy()) {
            e.run = kLegacyRun + e.run;
            old.push_back(std::make_shared<const PutBackJournal::Entry>(std::move(e)));
        }
        taken.insert(taken.begin(), old.begin(), old.end());
    }
    for (Held &e : taken) {
        const bool known =
            std::any_of(c.entries.begin(), c.entries.end(), [&e](const Held &k) { return k->id == e->id; });
        if (known)
            continue;
        keepRecord(*store, e);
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

QByteArray PutBackJournal::recordOf(const Entry &entry)
{
    return toJson(entry);
}

PutBackJournal::Entry PutBackJournal::entryOf(const QByteArray &record)
{
    return fromJson(QJsonDocument::fromJson(record).object());
}

QString PutBackJournal::thisRun()
{
    static const QString run = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return run;
}

std::vector<PutBackJournal::Entry> PutBackJournal::entries()
{
    const std::vector<Held> &all = held(DBWorker::store());
    std::vector<Entry> out;
    out.reserve(all.size());
    for (const Held &e : all)
        out.push_back(*e);
    return out;
}

std::vector<std::shared_ptr<const PutBackJournal::Entry>> PutBackJournal::sharedEntries()
{
    return held(DBWorker::store());
}

bool PutBackJournal::put(Entry put, Commit commit, QString *error)
{
    ObjectStore *store = DBWorker::store();
    std::vector<Held> &all = held(store);
    auto same = std::find_if(all.begin(), all.end(), [&put](const Held &e) { return e->id == put.id; });
    const bool added = same == all.end();
    // Moved in (a plan of thousands of files copied over and over).
    Held entry = std::make_shared<const Entry>(std::move(put));
    if (added)
        all.push_back(entry);
    else
        *same = entry;
    // No store open: nothing to commit with; taken in by the next one.
    if (!store)
        return true;
    keepRecord(*store, entry);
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
    std::vector<Held> &all = held(store);
    if (!std::erase_if(all, [&id](const Held &e) { return e->id == id; }) || !store)
        return;
    store->setKeptText(nameOf(id), QString());
    setIndex(*store, all);
}
