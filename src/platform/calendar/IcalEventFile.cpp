#include "platform/calendar/IcalEventFile.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/calendar/IcalLineEditor.h"
#include "platform/calendar/IcalReader.h"
#include "platform/calendar/IcalRule.h"
#include "platform/calendar/IcalText.h"
#include "platform/calendar/YearlyRuleWalk.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>
#include <optional>

namespace
{
using ical::text;

// The properties whose loss makes an event unusable.
bool namesKeyProperty(const QString &error)
{
    static const char *const keys[] = {" UID property",      " DTSTART property", " DTEND property",
                                       " DURATION property", " RRULE property",   " RECURRENCE-ID property"};
    for (const char *key : keys) {
        if (error.contains(QLatin1String(key)))
            return true;
    }
    return false;
}

bool overlaps(const QDateTime &start, const QDateTime &end, const QDateTime &windowStart,
              const QDateTime &windowEnd)
{
    if (start > windowEnd)
        return false;
    if (start == end)
        return start >= windowStart;
    return end > windowStart;
}

EventParticipant participant(icalproperty *property, const char *address)
{
    EventParticipant p;
    QString value = text(address);
    if (value.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        value = value.mid(7);
    p.address = value;
    if (icalparameter *cn = icalproperty_get_first_parameter(property, ICAL_CN_PARAMETER))
        p.name = text(icalparameter_get_cn(cn));
    return p;
}

icaltimetype addDays(icaltimetype wall, int days)
{
    const QDate date = QDate(wall.year, wall.month, wall.day).addDays(days);
    wall.year = date.year();
    wall.month = date.month();
    wall.day = date.day();
    return wall;
}

struct Candidate {
    icaltimetype wall;
    QDateTime instant;
    QDateTime rdateEnd; // an RDATE given as a period
};

std::atomic<quint64> lookedAt{0};

// An RELATED=END alarm is kept with its raw offset; the marker lives in a
// side list of the component's base event (see readComponent).
constexpr qint64 RelatedEndMarker = std::numeric_limits<qint64>::min();

// A plain rule repeating every few seconds, minutes or hours (no BY parts)
// on a timed start: the wall clock steps the same length each time, so its
// instances are counted out (countOutPlain) instead of walked.
bool isPlainRule(const icalrecurrencetype &rule, bool dateStart)
{
    auto noParts = [](const short *parts) { return parts[0] == ICAL_RECURRENCE_ARRAY_MAX; };
    const bool subDaily = rule.freq == ICAL_SECONDLY_RECURRENCE || rule.freq == ICAL_MINUTELY_RECURRENCE ||
                          rule.freq == ICAL_HOURLY_RECURRENCE;
    return subDaily && !dateStart && !rule.rscale && noParts(rule.by_second) && noParts(rule.by_minute) &&
           noParts(rule.by_hour) && noParts(rule.by_day) && noParts(rule.by_month_day) &&
           noParts(rule.by_year_day) && noParts(rule.by_week_no) && noParts(rule.by_month) &&
           noParts(rule.by_set_pos);
}

// Whether a counted rule that is walked instance by instance from its start
// reaches `now` within the steps a series is walked (or ends before).
bool countedRuleReaches(const icalrecurrencetype &counted, const IcalTime &start, const QDateTime &now,
                        int steps)
{
    icalrecurrencetype rule = counted;
    rule.until = icaltime_null_time();
    std::optional<YearlyRuleWalk> own;
    if (YearlyRuleWalk::handles(rule))
        own.emplace(rule, start.wall);
    std::unique_ptr<icalrecur_iterator, decltype(&icalrecur_iterator_free)> iterator(
        own ? nullptr : icalrecur_iterator_new(rule, start.wall), &icalrecur_iterator_free);
    if (!own && !iterator)
        return true;
    const qint64 target = now.toSecsSinceEpoch();
    for (int step = 0; step < steps; ++step) {
        icaltimetype wall = own ? own->next() : icalrecur_iterator_next(iterator.get());
        if (icaltime_is_null_time(wall) || !IcalTime::isValidValue(wall))
            return true;
        wall.zone = nullptr;
        if (start.utcSecondsOfWall(wall) >= target)
            return true;
    }
    return false;
}
} // namespace

IcalEventFile::~IcalEventFile()
{
    if (m_root)
        icalcomponent_free(m_root);
}

std::shared_ptr<const IcalEventFile> IcalEventFile::parse(const QByteArray &bytes, QString *error)
{
    return fromParsedText(parseText(bytes), bytes, error);
}

QByteArray IcalEventFile::withLineEnds(const QByteArray &bytes)
{
    // A CR not followed by LF (classic Mac OS files, a CR lost among LFs)
    // ends its line, as the CRs of CR CR LF do: libical ends lines at LF
    // alone and would read the next line into this one's value. An empty
    // line is dropped: some programs write one inside a folded line
    // ("VERSION", "", " :2.0"), where it would cut the fold.
    bool needed = false;
    for (qsizetype at = bytes.indexOf('\r'); at >= 0 && !needed; at = bytes.indexOf('\r', at + 1))
        needed = at + 1 >= bytes.size() || bytes[at + 1] != '\n';
    needed = needed || bytes.contains("\n\n") || bytes.contains("\n\r\n");
    if (!needed)
        return bytes;
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 16);
    qsizetype from = 0;
    while (from < bytes.size()) {
        qsizetype end = from;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        if (end > from) {
            out.append(QByteArrayView(bytes).sliced(from, end - from));
            out.append("\r\n");
        }
        // One line end: CRs, then an LF if one follows.
        qsizetype next = end;
        while (next < bytes.size() && bytes[next] == '\r')
            ++next;
        if (next < bytes.size() && bytes[next] == '\n')
            ++next;
        from = next;
    }
    return out;
}

namespace
{
// Blanks and tabs, which libical's reader takes from both ends of a value.
QString withoutOuterBlanks(const QString &value)
{
    qsizetype from = 0;
    qsizetype to = value.size();
    while (from < to && (value[from] == QLatin1Char(' ') || value[from] == QLatin1Char('\t')))
        ++from;
    while (to > from && (value[to - 1] == QLatin1Char(' ') || value[to - 1] == QLatin1Char('\t')))
        --to;
    return value.mid(from, to - from);
}

// A TEXT value as written, its escapes read.
QString unescapedText(QByteArrayView raw)
{
    QByteArray out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c != '\\' || i + 1 >= raw.size()) {
            out.append(c);
            continue;
        }
        const char next = raw[++i];
        out.append(next == 'n' || next == 'N' ? '\n' : next);
    }
    return ical::text(out.constData());
}
} // namespace

QList<IcalEventFile::WrittenTexts> IcalEventFile::writtenTextsOf(const QByteArray &text)
{
    // The VEVENTs directly in a VCALENDAR, in the order libical holds them
    // (those of a second VCALENDAR after the first's).
    QList<WrittenTexts> out;
    if (!text.contains("DESCRIPTION") && !text.contains("LOCATION") && !text.contains("escription") &&
        !text.contains("ocation"))
        return out;
    int depth = 0;
    bool inEvent = false;
    QByteArray logical;
    auto take = [&](const QByteArray &line) {
        if (line.isEmpty())
            return;
        const bool begins = qstrnicmp(line.constData(), "BEGIN:", 6) == 0;
        const bool ends = qstrnicmp(line.constData(), "END:", 4) == 0;
        if (begins) {
            ++depth;
            if (depth == 2 && line.mid(6).trimmed().compare("VEVENT", Qt::CaseInsensitive) == 0) {
                inEvent = true;
                out.append(WrittenTexts{});
            }
            return;
        }
        if (ends) {
            if (depth == 2)
                inEvent = false;
            depth = std::max(0, depth - 1);
            return;
        }
        if (!inEvent || depth != 2)
            return;
        const bool description = qstrnicmp(line.constData(), "DESCRIPTION", 11) == 0 &&
                                 (line.size() > 11 && (line[11] == ':' || line[11] == ';'));
        const bool location = qstrnicmp(line.constData(), "LOCATION", 8) == 0 &&
                              (line.size() > 8 && (line[8] == ':' || line[8] == ';'));
        if (!description && !location)
            return;
        // The value follows the first colon outside a quoted parameter.
        bool quoted = false;
        qsizetype colon = -1;
        for (qsizetype i = 0; i < line.size() && colon < 0; ++i) {
            if (line[i] == '"')
                quoted = !quoted;
            else if (line[i] == ':' && !quoted)
                colon = i;
        }
        if (colon < 0)
            return;
        QString &slot = description ? out.last().description : out.last().location;
        if (slot.isNull()) // the first one counts, as libical's getter
            slot = unescapedText(QByteArrayView(line).sliced(colon + 1));
    };
    for (const QByteArray &raw : text.split('\n')) {
        const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
        if (!line.isEmpty() && (line[0] == ' ' || line[0] == '\t')) {
            logical += line.mid(1);
            continue;
        }
        take(logical);
        logical = line;
    }
    take(logical);
    return out;
}

namespace
{
// A file may hold several VCALENDARs back to back (RFC 5545 allows a
// stream of them; some programs export so): libical puts them under an
// XROOT. Their components are moved into the first one, so the file reads
// and writes back as one calendar that keeps every event. What cannot be
// moved as it is (another definition under a TZID already there, anything
// else at the top) marks the file with an error: it is never written back.
icalcomponent *joinedCalendars(icalcomponent *root)
{
    if (!root || icalcomponent_isa(root) != ICAL_XROOT_COMPONENT)
        return root;
    icalcomponent *first = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT);
    if (!first)
        return root; // read as holding no calendar
    icalcomponent_remove_component(root, first);
    auto markError = [first](const char *what) {
        icalcomponent_add_property(first, icalproperty_new_xlicerror(what));
    };
    while (icalcomponent *other = icalcomponent_get_first_component(root, ICAL_ANY_COMPONENT)) {
        icalcomponent_remove_component(root, other);
        if (icalcomponent_isa(other) != ICAL_VCALENDAR_COMPONENT) {
            markError("a component outside the calendars");
            icalcomponent_free(other);
            continue;
        }
        for (icalproperty *p = icalcomponent_get_first_property(other, ICAL_XLICERROR_PROPERTY); p;
             p = icalcomponent_get_next_property(other, ICAL_XLICERROR_PROPERTY))
            icalcomponent_add_property(first, icalproperty_new_clone(p));
        while (icalcomponent *child = icalcomponent_get_first_component(other, ICAL_ANY_COMPONENT)) {
            icalcomponent_remove_component(other, child);
            if (icalcomponent_isa(child) == ICAL_VTIMEZONE_COMPONENT) {
                icalproperty *tzid = icalcomponent_get_first_property(child, ICAL_TZID_PROPERTY);
                icaltimezone *known =
                    tzid ? icalcomponent_get_timezone(first, icalproperty_get_tzid(tzid)) : nullptr;
                if (known) {
                    char *mine = icalcomponent_as_ical_string_r(child);
                    char *theirs = icalcomponent_as_ical_string_r(icaltimezone_get_component(known));
                    if (qstrcmp(mine, theirs) != 0)
                        markError("two definitions of one TZID");
                    icalmemory_free_buffer(mine);
                    icalmemory_free_buffer(theirs);
                    icalcomponent_free(child);
                    continue;
                }
            }
            icalcomponent_add_component(first, child);
        }
        icalcomponent_free(other);
    }
    icalcomponent_free(root);
    return first;
}
} // namespace

namespace
{
bool isLine(QByteArrayView line, const char *what)
{
    return line.size() == qsizetype(qstrlen(what)) && qstrnicmp(line.data(), what, line.size()) == 0;
}

void keepFirstDefinitions(icalcomponent *root, const QByteArray &text);
} // namespace

bool IcalEventFile::isCutShort(const QByteArray &bytes)
{
    // From the end back to the last line that begins or ends a calendar: a
    // whole file ends with its END:VCALENDAR, found at once.
    static constexpr char Begin[] = "BEGIN:VCALENDAR";
    qsizetype end = bytes.size();
    bool lastSeen = false;
    while (end > 0) {
        const qsizetype start = bytes.lastIndexOf('\n', end - 1) + 1;
        const QByteArrayView line = QByteArrayView(bytes).sliced(start, end - start).trimmed();
        end = start - 1;
        if (line.isEmpty())
            continue;
        if (isLine(line, "END:VCALENDAR"))
            return false;
        if (isLine(line, Begin))
            return true;
        // Cut inside the line that begins the next one ("BEGIN:VCAL").
        if (!lastSeen && line.size() < qsizetype(sizeof Begin - 1) &&
            qstrnicmp(line.data(), Begin, line.size()) == 0)
            return true;
        lastSeen = true;
    }
    return false;
}

std::vector<size_t> IcalEventFile::calendarHashes(const QByteArray &bytes)
{
    // Looked for as written by every program met (upper case, at a line's
    // start), by the library's search: a file of megabytes is read on the
    // window's thread.
    static constexpr QByteArrayView Begin("BEGIN:VCALENDAR");
    std::vector<qsizetype> starts;
    for (qsizetype at = bytes.indexOf(Begin); at >= 0; at = bytes.indexOf(Begin, at + Begin.size()))
        if (at == 0 || bytes[at - 1] == '\n' || bytes[at - 1] == '\r')
            starts.push_back(at);
    std::vector<size_t> hashes;
    hashes.reserve(starts.size());
    // Each by its length and its ends (a whole calendar exported into one
    // file is megabytes, read on the window's thread): a calendar cut or
    // rewritten differs in one of them.
    constexpr qsizetype Ends = 2048;
    for (size_t i = 0; i < starts.size(); ++i) {
        const qsizetype end = i + 1 < starts.size() ? starts[i + 1] : bytes.size();
        const QByteArrayView block = QByteArrayView(bytes).sliced(starts[i], end - starts[i]);
        const size_t head = qHash(block.first(std::min(block.size(), Ends)));
        const size_t tail = qHash(block.last(std::min(block.size(), Ends)), head);
        hashes.push_back(qHash(block.size(), tail));
    }
    return hashes;
}

icalcomponent *IcalEventFile::parseText(const QByteArray &bytes, IcalZones *zones)
{
    const QByteArray text = withLineEnds(bytes);
    icalcomponent *root = joinedCalendars(IcalReader::parse(text));
    keepFirstDefinitions(root, text);
    if (zones && root)
        *zones = IcalZones(root);
    return root;
}

std::shared_ptr<const IcalEventFile>
IcalEventFile::fromParsedText(icalcomponent *root, const QByteArray &bytes, QString *error, IcalZones *zones)
{
    std::shared_ptr<IcalEventFile> file(new IcalEventFile);
    file->m_root = root;
    if (!file->m_root) {
        *error = QStringLiteral("no calendar in the file (empty or cut short)");
        return nullptr;
    }
    file->m_zones = zones ? std::move(*zones) : IcalZones(root);
    // libical reads the text up to its first NUL byte: the components kept
    // as text come from that part alone, or writing the file back would
    // bring what follows into what libical reads.
    const QByteArray text = withLineEnds(bytes);
    const qsizetype nul = text.indexOf('\0');
    file->m_text = nul < 0 ? text : text.left(nul);
    if (isCutShort(file->m_text)) {
        *error = QStringLiteral("cut short: a VCALENDAR begun and not ended");
        return nullptr;
    }
    file->m_writtenTexts = writtenTextsOf(file->m_text);
    if (!file->load(error))
        return nullptr;
    file->keepUnknownComponents(nul < 0 ? text : text.left(nul));
    file->keepUnreadLinesOf(file->m_text);
    file->checkUnreadLines();
    return file;
}

void IcalEventFile::keepUnknownComponents(const QByteArray &bytes)
{
    // libical drops components whose names it does not know; keep the ones
    // directly in the calendar as text, refuse to rewrite deeper ones.
    QList<QByteArray> stack;
    qsizetype blockStart = -1;
    // A block that ends under another name, or holds a component libical
    // knows (which libical may have read as well), cannot be written back
    // as it was: the file is then never rewritten.
    bool blockUnsure = false;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        qsizetype next = bytes.indexOf('\n', pos);
        next = next < 0 ? bytes.size() : next + 1;
        // Only BEGIN and END lines matter: the others are passed over
        // without a copy.
        const QByteArrayView line = QByteArrayView(bytes).sliced(pos, next - pos).trimmed();
        const bool begins = line.size() >= 6 && qstrnicmp(line.data(), "BEGIN:", 6) == 0;
        const bool ends = line.size() >= 4 && qstrnicmp(line.data(), "END:", 4) == 0;
        if (!begins && !ends) {
            pos = next;
            continue;
        }
        const QByteArray upper = line.toByteArray().toUpper();
        if (upper.startsWith("BEGIN:")) {
            const QByteArray name = upper.mid(6);
            const icalcomponent_kind kind = icalcomponent_string_to_kind(name.constData());
            const bool known = kind != ICAL_NO_COMPONENT && kind != ICAL_X_COMPONENT;
            if (!known && blockStart < 0) {
                if (stack.size() == 1) {
                    blockStart = pos;
                    blockUnsure = false;
                } else {
                    m_parseErrors = true;
                }
            } else if (known && blockStart >= 0) {
                blockUnsure = true;
            }
            stack << name;
        } else if (upper.startsWith("END:") && !stack.isEmpty()) {
            const bool matches = stack.last() == upper.mid(4);
            stack.removeLast();
            if (blockStart >= 0 && !matches)
                blockUnsure = true;
            if (blockStart >= 0 && stack.size() == 1) {
                QByteArray block = bytes.mid(blockStart, next - blockStart);
                if (!block.endsWith('\n'))
                    block += "\r\n";
                if (blockUnsure)
                    m_parseErrors = true;
                else
                    m_keptBlocks << block;
                blockStart = -1;
            }
        }
        pos = next;
    }
}

std::shared_ptr<const IcalEventFile>
IcalEventFile::fromComponent(icalcomponent *root, QString *error, const IcalEventFile *keptFrom,
                             const std::optional<QSet<QByteArray>> &changedUids)
{
    std::shared_ptr<IcalEventFile> file(new IcalEventFile);
    file->m_root = root;
    file->m_zones = IcalZones(root);
    if (keptFrom) {
        file->m_keptBlocks = keptFrom->m_keptBlocks;
        file->m_unreadLines = keptFrom->m_unreadLines;
        // The text it was made from, changed where the tree changed.
        auto text =
            IcalLineEditor::write(keptFrom->m_text, keptFrom->m_root, root, file->m_unreadLines, changedUids);
        if (!text) {
            *error =
                QStringLiteral("The file's lines do not hold its events where they are seen (a malformed "
                               "line begins or ends one); it was left as it is.");
            return nullptr;
        }
        file->m_text = std::move(*text);
        // The events read as the text they are written as.
        file->m_writtenTexts = writtenTextsOf(file->m_text);
    } else {
        file->m_text = IcalLineEditor::wholeText(root, file->m_unreadLines);
    }
    if (!file->load(error))
        return nullptr;
    file->checkUnreadLines();
    return file;
}

namespace
{
// The blocks of the component `name` directly inside the outer one, each as
// written, in order. A line that starts with a blank goes on the line before
// (a fold), so it begins or ends nothing.
QList<QByteArray> childBlocksOf(const QByteArray &text, QByteArrayView name)
{
    QList<QByteArray> out;
    int depth = 0;
    qsizetype blockStart = -1;
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype next = text.indexOf('\n', pos);
        next = next < 0 ? text.size() : next + 1;
        const QByteArrayView line = QByteArrayView(text).sliced(pos, next - pos);
        if (line.size() >= 6 && qstrnicmp(line.data(), "BEGIN:", 6) == 0) {
            ++depth;
            if (depth == 2 && line.sliced(6).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                blockStart = pos;
        } else if (line.size() >= 4 && qstrnicmp(line.data(), "END:", 4) == 0) {
            if (depth == 2 && blockStart >= 0) {
                out << text.mid(blockStart, next - blockStart);
                blockStart = -1;
            }
            depth = std::max(0, depth - 1);
        }
        pos = next;
    }
    return out;
}

// A calendar that defines one TZID twice is read by its first definition,
// as other readers read it. libical holds a calendar's zones in the reverse
// of their order (each one added goes first, in a copy of the tree too), so
// the later definitions leave the tree: every copy reads the first, and an
// edit keeps their lines as written.
void keepFirstDefinitions(icalcomponent *root, const QByteArray &text)
{
    if (!root || icalcomponent_isa(root) != ICAL_VCALENDAR_COMPONENT)
        return;
    QHash<QByteArray, QList<icalcomponent *>> byTzid;
    QList<QByteArray> twice;
    for (icalcomponent *c = icalcomponent_get_first_component(root, ICAL_VTIMEZONE_COMPONENT); c;
         c = icalcomponent_get_next_component(root, ICAL_VTIMEZONE_COMPONENT)) {
        icalproperty *p = icalcomponent_get_first_property(c, ICAL_TZID_PROPERTY);
        const QByteArray tzid(p && icalproperty_get_tzid(p) ? icalproperty_get_tzid(p) : "");
        QList<icalcomponent *> &definitions = byTzid[tzid];
        definitions << c;
        if (definitions.size() == 2)
            twice << tzid;
    }
    if (twice.isEmpty())
        return;
    auto textOf = [](icalcomponent *c) {
        char *t = icalcomponent_as_ical_string_r(c);
        QByteArray out(t);
        icalmemory_free_buffer(t);
        return out;
    };
    // The definitions in the file's order, as libical reads each.
    QList<std::pair<QByteArray, QByteArray>> written; // TZID, text
    for (QByteArray block : childBlocksOf(text, "VTIMEZONE")) {
        block.replace("\r\n", "\n").replace("\n", "\r\n");
        icalcomponent *alone = IcalReader::parse("BEGIN:VCALENDAR\r\n" + block + "END:VCALENDAR\r\n");
        icalcomponent *zone =
            alone ? icalcomponent_get_first_component(alone, ICAL_VTIMEZONE_COMPONENT) : nullptr;
        icalproperty *p = zone ? icalcomponent_get_first_property(zone, ICAL_TZID_PROPERTY) : nullptr;
        if (p && icalproperty_get_tzid(p))
            written.append({QByteArray(icalproperty_get_tzid(p)), textOf(zone)});
        if (alone)
            icalcomponent_free(alone);
    }
    for (const QByteArray &tzid : twice) {
        const QList<icalcomponent *> &definitions = byTzid[tzid];
        icalcomponent *first = definitions.last(); // libical's order, if the text does not tell
        for (const auto &[name, definition] : written) {
            if (name != tzid)
                continue;
            for (icalcomponent *c : definitions)
                if (textOf(c) == definition)
                    first = c;
            break;
        }
        for (icalcomponent *c : definitions) {
            if (c == first)
                continue;
            icalcomponent_remove_component(root, c);
            icalcomponent_free(c);
        }
    }
}

// The VEVENT blocks directly in a VCALENDAR, each as written with CR LF
// line ends, in the order libical holds them.
QList<QByteArray> eventBlocksOf(const QByteArray &text)
{
    QList<QByteArray> out = childBlocksOf(text, "VEVENT");
    for (QByteArray &block : out) {
        if (!block.endsWith('\n'))
            block += "\r\n";
        // As libical writes line ends: a file of LF line ends gets no CR LF mix.
        if (block.count('\n') != block.count("\r\n"))
            block.replace("\r\n", "\n").replace("\n", "\r\n");
    }
    return out;
}
} // namespace

QByteArray IcalEventFile::serialize() const
{
    return m_text;
}

namespace
{
QByteArray propertyText(icalproperty *p)
{
    char *text = icalproperty_as_ical_string_r(p);
    QByteArray out(text);
    icalmemory_free_buffer(text);
    return out;
}
} // namespace

void IcalEventFile::keepUnreadLinesOf(const QByteArray &text)
{
    if (m_unread.isEmpty())
        return;
    // Each line of an event that libical cannot read alone, by the text of
    // the X-LIC-ERROR it reads it as.
    for (const QByteArray &block : eventBlocksOf(text)) {
        int depth = 0;
        qsizetype pos = 0;
        while (pos < block.size()) {
            qsizetype end = block.indexOf("\r\n", pos);
            end = end < 0 ? block.size() : end + 2;
            // The logical line with its folds.
            while (end < block.size() && (block[end] == ' ' || block[end] == '\t')) {
                const qsizetype after = block.indexOf("\r\n", end);
                end = after < 0 ? block.size() : after + 2;
            }
            const QByteArray line = block.mid(pos, end - pos);
            pos = end;
            if (qstrnicmp(line.constData(), "BEGIN:", 6) == 0) {
                ++depth;
                continue;
            }
            if (qstrnicmp(line.constData(), "END:", 4) == 0) {
                --depth;
                continue;
            }
            if (depth != 1)
                continue;
            icalcomponent *alone =
                IcalReader::parse("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n" + line +
                                  (line.endsWith("\r\n") ? "" : "\r\n") + "END:VEVENT\r\nEND:VCALENDAR\r\n");
            icalcomponent *event =
                alone ? icalcomponent_get_first_component(alone, ICAL_VEVENT_COMPONENT) : nullptr;
            icalproperty *error =
                event ? icalcomponent_get_first_property(event, ICAL_XLICERROR_PROPERTY) : nullptr;
            // One line, one error: anything else is not told apart.
            if (error && !icalcomponent_get_next_property(event, ICAL_XLICERROR_PROPERTY)) {
                const QByteArray key = propertyText(error);
                const QByteArray written = line.endsWith("\r\n") ? line : line + "\r\n";
                if (!m_unreadLines.contains(key) || m_unreadLines.value(key) == written)
                    m_unreadLines.insert(key, written);
                else
                    m_unreadLines.insert(key, QByteArray()); // two lines read alike
            }
            if (alone)
                icalcomponent_free(alone);
        }
    }
}

void IcalEventFile::checkUnreadLines()
{
    for (icalproperty *p : std::as_const(m_unread))
        if (m_unreadLines.value(propertyText(p)).isEmpty())
            m_parseErrors = true;
    m_unread.clear();
}

bool IcalEventFile::isLaterRevision(icalcomponent *a, icalcomponent *b)
{
    const auto sequence = [](icalcomponent *c) {
        icalproperty *p = icalcomponent_get_first_property(c, ICAL_SEQUENCE_PROPERTY);
        return p ? icalproperty_get_sequence(p) : 0;
    };
    const auto stamp = [](icalcomponent *c) -> qint64 {
        icalproperty *p = icalcomponent_get_first_property(c, ICAL_DTSTAMP_PROPERTY);
        return p ? qint64(icaltime_as_timet(icalproperty_get_dtstamp(p))) : 0;
    };
    if (sequence(a) != sequence(b))
        return sequence(a) > sequence(b);
    return stamp(a) > stamp(b);
}

const IcalEventFile::Series *IcalEventFile::seriesOf(const QString &uid) const
{
    const auto at = m_seriesOfUid.constFind(uid);
    return at == m_seriesOfUid.cend() ? nullptr : &m_series.at(*at);
}

bool IcalEventFile::hasInstances(const QString &uid) const
{
    const Series *found = seriesOf(uid);
    if (!found)
        return false;
    const Series &series = *found;
    if (!series.overrides.isEmpty())
        return true;
    if (!series.master)
        return false;
    if (icalproperty *p = icalcomponent_get_first_property(series.master->component, ICAL_RRULE_PROPERTY)) {
        const icalrecurrencetype rule = icalproperty_get_rrule(p);
        if (rule.count == 0 && icaltime_is_null_time(rule.until))
            return true; // open-ended
    }
    QList<Event> out;
    const QDeadlineTimer never(QDeadlineTimer::Forever);
    expand(series, QDateTime(QDate(1900, 1, 1), QTime(0, 0)), QDateTime(QDate(2400, 1, 1), QTime(0, 0)), &out,
           never)
        .resume();
    return !out.isEmpty();
}

bool IcalEventFile::load(QString *error)
{
    if (icalcomponent_isa(m_root) != ICAL_VCALENDAR_COMPONENT) {
        *error = QStringLiteral("the file holds no VCALENDAR");
        return false;
    }
    // Errors libical recorded anywhere in the tree; an event that lost a
    // key property cannot be used.
    QHash<icalcomponent *, QString> unusable;
    QList<icalcomponent *> pending{m_root};
    while (!pending.isEmpty()) {
        icalcomponent *c = pending.takeLast();
        for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_XLICERROR_PROPERTY)) {
            const QString message = text(icalproperty_get_xlicerror(p));
            const bool event = icalcomponent_isa(c) == ICAL_VEVENT_COMPONENT;
            // A line of an event that names no key property can be kept as
            // it was written (see checkUnreadLines).
            if (event && !namesKeyProperty(message)) {
                m_unread << p;
                continue;
            }
            m_parseErrors = true;
            if (event && !unusable.contains(c))
                unusable.insert(c, message);
        }
        for (icalcomponent *child = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); child;
             child = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
            pending << child;
    }

    // One unusable component makes its whole series unusable (a bad
    // override would otherwise let the master give the instance it moved);
    // the file's other events are read. A file of unusable events alone, or
    // one whose events cannot all be told apart, is unreadable.
    QString firstProblem;
    // Each component goes straight into its series (a file of tens of
    // thousands of events spent a good part of its read on a list of them
    // all made first); the series of a UID found unusable later on are
    // taken out at the end, the others keeping their order.
    const qsizetype eventCount = icalcomponent_count_components(m_root, ICAL_VEVENT_COMPONENT);
    QHash<QString, qsizetype> &seriesOfUid = m_seriesOfUid;
    seriesOfUid.reserve(eventCount);
    m_series.reserve(eventCount);
    QStringList secondMasters;
    qsizetype eventIndex = -1;
    for (icalcomponent *c = icalcomponent_get_first_component(m_root, ICAL_VEVENT_COMPONENT); c;
         c = icalcomponent_get_next_component(m_root, ICAL_VEVENT_COMPONENT)) {
        ++eventIndex;
        const QString uid = text(icalcomponent_get_uid(c));
        if (uid.isEmpty()) {
            // No other event can stand for it: it alone is left out.
            ++m_eventsWithoutUid;
            if (firstProblem.isEmpty())
                firstProblem =
                    unusable.contains(c) ? unusable.value(c) : QStringLiteral("an event without UID");
            continue;
        }
        Component component;
        QString problem = unusable.value(c);
        if (problem.isEmpty()) {
            QString why;
            if (!readComponent(c, &component, &why))
                problem = why.isEmpty() ? QStringLiteral("cannot be read") : why;
        }
        if (!problem.isEmpty()) {
            if (firstProblem.isEmpty())
                firstProblem = QStringLiteral("%1: %2").arg(uid, problem);
            if (!m_unusableUids.contains(uid))
                m_unusableUids << uid;
            continue;
        }
        // libical takes the blanks from both ends of a value; the notes and
        // the location keep them as written (the title alone is trimmed, by
        // the sync). Taken only where the text says what libical read.
        if (eventIndex < m_writtenTexts.size()) {
            const WrittenTexts &written = m_writtenTexts.at(eventIndex);
            Event &base = component.base;
            if (!written.description.isNull() && withoutOuterBlanks(written.description) == base.notes)
                base.notes = written.description;
            if (!written.location.isNull() && withoutOuterBlanks(written.location) == base.location)
                base.location = written.location;
        }
        auto found = seriesOfUid.constFind(uid);
        if (found == seriesOfUid.cend()) {
            Series &series = m_series.emplaceBack();
            series.uid = uid;
            found = seriesOfUid.insert(uid, m_series.size() - 1);
        }
        Series &series = m_series[*found];
        if (component.recurrenceId) {
            series.overrides << std::move(component);
        } else if (series.master) {
            secondMasters << uid;
        } else {
            series.master = std::move(component);
        }
    }
    m_writtenTexts.clear();
    const QSet<QString> unusableUids(m_unusableUids.begin(), m_unusableUids.end());
    if (!unusableUids.isEmpty()) {
        m_series.removeIf([&](const Series &series) { return unusableUids.contains(series.uid); });
        seriesOfUid.clear();
        for (qsizetype i = 0; i < m_series.size(); ++i)
            seriesOfUid.insert(m_series.at(i).uid, i);
    }
    for (const QString &uid : std::as_const(secondMasters))
        if (!unusableUids.contains(uid))
            Log::line("calendar: a second event %@ in one file is ignored", uid);
    if (hasLeftOutEvents()) {
        // Never written back: the tree no longer holds what the other
        // program wrote for those events.
        m_parseErrors = true;
        if (m_series.isEmpty()) {
            *error = firstProblem;
            return false;
        }
    }
    for (Series &series : m_series) {
        if (series.master)
            for (Component &o : series.overrides)
                o.recurrenceId = o.recurrenceId->namingInstanceOf(series.master->start);
        // Two revisions of one override (servers that append updates write
        // both): one occurrence, the later revision.
        for (qsizetype i = 0; i < series.overrides.size(); ++i) {
            for (qsizetype j = series.overrides.size() - 1; j > i; --j) {
                if (series.overrides[i].recurrenceId->toInstant() !=
                    series.overrides[j].recurrenceId->toInstant())
                    continue;
                if (isLaterRevision(series.overrides[j].component, series.overrides[i].component))
                    std::swap(series.overrides[i], series.overrides[j]);
                Log::line("calendar: an older revision of %@ at %@ in one file is ignored", series.uid,
                          series.overrides[j].recurrenceId->toInstant().toUTC().toString(Qt::ISODate));
                series.overrides.removeAt(j);
            }
        }
        if (!series.master)
            continue;
        icalcomponent *c = series.master->component;
        if (icalproperty *rrule = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY)) {
            series.repeats = true;
            if (auto rule = IcalRule::toSystemRule(icalproperty_get_rrule(rrule), series.master->start))
                series.rule = std::make_shared<const SystemRecurrenceRule>(*rule);
        }
        if (icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY))
            series.repeats = true;
    }
    // Counted once (a delete of thousands asked for each file).
    m_eventsAndZonesOnly = icalcomponent_count_components(m_root, ICAL_ANY_COMPONENT) ==
                           icalcomponent_count_components(m_root, ICAL_VEVENT_COMPONENT) +
                               icalcomponent_count_components(m_root, ICAL_VTIMEZONE_COMPONENT);
    return true;
}

bool IcalEventFile::readComponent(icalcomponent *c, Component *out, QString *error) const
{
    out->component = c;
    const auto start =
        IcalTime::fromProperty(icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY), m_zones, error);
    if (!start) {
        *error = QStringLiteral("DTSTART: %1").arg(*error);
        return false;
    }
    out->start = *start;
    if (icalproperty *dtend = icalcomponent_get_first_property(c, ICAL_DTEND_PROPERTY)) {
        const auto end = IcalTime::fromProperty(dtend, m_zones, error);
        if (!end) {
            *error = QStringLiteral("DTEND: %1").arg(*error);
            return false;
        }
        if (start->isDate() && end->isDate()) {
            out->duration.nominalDays =
                int(QDate(start->wall.year, start->wall.month, start->wall.day)
                        .daysTo(QDate(end->wall.year, end->wall.month, end->wall.day)));
        } else {
            out->duration.exactSeconds = start->toInstant().secsTo(end->toInstant());
        }
    } else if (icalproperty *duration = icalcomponent_get_first_property(c, ICAL_DURATION_PROPERTY)) {
        const icaldurationtype d = icalproperty_get_duration(duration);
        const qint64 sign = d.is_neg ? -1 : 1;
        const qint64 days = qint64(d.weeks) * 7 + d.days;
        // Beyond every date there is: the end check below tells it.
        constexpr qint64 MaxDays = 4000000;
        out->duration.nominalDays = int(sign * std::min(days, MaxDays));
        out->duration.exactSeconds = sign * (qint64(d.hours) * 3600 + qint64(d.minutes) * 60 + d.seconds);
    } else if (start->isDate()) {
        out->duration.nominalDays = 1;
    }
    if (out->duration.nominalDays < 0 || out->duration.exactSeconds < 0 ||
        (out->duration.nominalDays == 0 && out->duration.exactSeconds < 0)) {
        Log::line("calendar: an event ending before its start lasts no time");
        out->duration = Duration{};
    }
    // A date event that lasts no time (DTEND equal to DTSTART, DURATION:PT0S)
    // is the one-day event calendar programs show.
    if (start->isDate() && out->duration.nominalDays == 0 && out->duration.exactSeconds == 0)
        out->duration.nominalDays = 1;
    {
        const QDate first(start->wall.year, start->wall.month, start->wall.day);
        const QDate last = first.addDays(out->duration.nominalDays + out->duration.exactSeconds / 86400);
        if (!last.isValid() || last.year() > 9999) {
            *error = QStringLiteral("the event ends past the year 9999");
            return false;
        }
    }
    if (icalproperty *rid = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY)) {
        const auto value = IcalTime::fromProperty(rid, m_zones, error);
        if (!value) {
            *error = QStringLiteral("RECURRENCE-ID: %1").arg(*error);
            return false;
        }
        out->recurrenceId = *value;
        icalparameter *range = icalproperty_get_first_parameter(rid, ICAL_RANGE_PARAMETER);
        out->thisAndFuture = range && icalparameter_get_range(range) == ICAL_RANGE_THISANDFUTURE;
    }
    if (icalproperty *rrule = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY)) {
        const icalrecurrencetype rule = icalproperty_get_rrule(rrule);
        if (rule.freq == ICAL_NO_RECURRENCE ||
            (!icaltime_is_null_time(rule.until) && !IcalTime::isValidValue(rule.until))) {
            *error = QStringLiteral("RRULE does not parse");
            return false;
        }
        // A COUNT is counted from DTSTART; past the steps a series is walked
        // (a rule finer than a day counted from long ago) its current
        // instances cannot be told, unless counted out (a plain rule).
        if (!out->recurrenceId && rule.count > MaxRecurrenceSteps && !isPlainRule(rule, start->isDate()) &&
            !countedRuleReaches(rule, *start, Clock::now(), MaxRecurrenceSteps)) {
            *error = QStringLiteral("RRULE with COUNT=%1 from %2 reaches beyond the %3 instances a series is "
                                    "walked")
                         .arg(rule.count)
                         .arg(start->toInstant().toString(Qt::ISODate))
                         .arg(MaxRecurrenceSteps);
            return false;
        }
    }

    out->cancelled = icalcomponent_get_status(c) == ICAL_STATUS_CANCELLED;

    Event &e = out->base;
    e.uid = text(icalcomponent_get_uid(c));
    e.allDay = start->isDate();
    if (icalproperty *p = icalcomponent_get_first_property(c, ICAL_SUMMARY_PROPERTY))
        e.title = text(icalproperty_get_summary(p));
    if (icalproperty *p = icalcomponent_get_first_property(c, ICAL_DESCRIPTION_PROPERTY))
        e.notes = text(icalproperty_get_description(p));
    if (icalproperty *p = icalcomponent_get_first_property(c, ICAL_LOCATION_PROPERTY))
        e.location = text(icalproperty_get_location(p));
    if (icalproperty *p = icalcomponent_get_first_property(c, ICAL_GEO_PROPERTY)) {
        const icalgeotype geo = icalproperty_get_geo(p);
        e.latitude = geo.lat;
        e.longitude = geo.lon;
    }
    for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_ATTENDEE_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_ATTENDEE_PROPERTY))
        e.attendees << participant(p, icalproperty_get_attendee(p));
    if (icalproperty *p = icalcomponent_get_first_property(c, ICAL_ORGANIZER_PROPERTY))
        e.organizer = participant(p, icalproperty_get_organizer(p));
    for (icalcomponent *alarm = icalcomponent_get_first_component(c, ICAL_VALARM_COMPONENT); alarm;
         alarm = icalcomponent_get_next_component(c, ICAL_VALARM_COMPONENT)) {
        icalproperty *trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
        if (!trigger || IcalEventFile::isPlaceholderAlarm(alarm))
            continue;
        const icaltriggertype t = icalproperty_get_trigger(trigger);
        if (!icaltime_is_null_time(t.time)) {
            QString ignored;
            if (const auto when = IcalTime::fromValue(t.time, nullptr, m_zones, &ignored))
                e.alarms << EventAlarm::absolute(when->toInstant());
            continue;
        }
        qint64 offset = icaldurationtype_as_int(t.duration);
        icalparameter *related = icalproperty_get_first_parameter(trigger, ICAL_RELATED_PARAMETER);
        if (related && icalparameter_get_related(related) == ICAL_RELATED_END) {
            // Kept as a pair: the marker alarm, then the raw offset.
            e.alarms << EventAlarm::relative(RelatedEndMarker);
        }
        e.alarms << EventAlarm::relative(offset);
    }
    return true;
}

bool IcalEventFile::isPlaceholderAlarm(icalcomponent *valarm)
{
    icalproperty *action = icalcomponent_get_first_property(valarm, ICAL_ACTION_PROPERTY);
    if (!action)
        return false;
    if (icalproperty_get_action(action) == ICAL_ACTION_NONE)
        return true;
    // libical reads NONE as an unknown action.
    const char *written = icalproperty_get_value_as_string(action);
    return written && qstricmp(written, "NONE") == 0;
}

QDateTime IcalEventFile::endOf(const IcalTime &start, const icaltimetype &wall, const QDateTime &startInstant,
                               const Duration &duration)
{
    QDateTime end = startInstant;
    if (duration.nominalDays)
        end = start.instantOfWall(addDays(wall, duration.nominalDays));
    return end.addSecs(duration.exactSeconds);
}

Event IcalEventFile::eventAt(const Series &series, const Component &component, const QDateTime &start,
                             const QDateTime &end) const
{
    Event e = component.base;
    e.start = start;
    e.end = end;
    e.repeats = series.repeats;
    e.recurrenceRule = series.rule;
    QList<EventAlarm> alarms;
    bool relatedEnd = false;
    for (const EventAlarm &alarm : std::as_const(e.alarms)) {
        if (alarm.offsetSeconds && *alarm.offsetSeconds == RelatedEndMarker) {
            relatedEnd = true;
            continue;
        }
        if (relatedEnd && alarm.offsetSeconds)
            alarms << EventAlarm::relative(*alarm.offsetSeconds + start.secsTo(end));
        else
            alarms << alarm;
        relatedEnd = false;
    }
    e.alarms = alarms;
    return e;
}

void IcalEventFile::storedEventsOf(const Series &series, QList<Event> *out) const
{
    QList<const Component *> components;
    if (series.master)
        components << &*series.master;
    for (const Component &c : series.overrides)
        components << &c;
    for (const Component *c : components) {
        const QDateTime start = c->start.toInstant();
        Event e = eventAt(series, *c, start, endOf(c->start, c->start.wall, start, c->duration));
        if (c->recurrenceId) {
            e.recurrenceId = c->recurrenceId->recurrenceId();
            e.isDetached = true;
        }
        *out << e;
    }
}

QList<Event> IcalEventFile::storedEvents() const
{
    QList<Event> out;
    for (const Series &series : m_series)
        storedEventsOf(series, &out);
    return out;
}

QList<Event> IcalEventFile::storedEventsOf(const QString &uid) const
{
    QList<Event> out;
    if (const Series *series = seriesOf(uid))
        storedEventsOf(*series, &out);
    return out;
}

std::optional<Event> IcalEventFile::instanceOf(const QString &uid,
                                               const std::optional<QDateTime> &originalStart) const
{
    for (const Series &series : m_series) {
        if (series.uid != uid)
            continue;
        if (!originalStart) {
            if (!series.master || series.master->cancelled)
                return std::nullopt;
            const Component &m = *series.master;
            const QDateTime start = m.start.toInstant();
            return eventAt(series, m, start, endOf(m.start, m.start.wall, start, m.duration));
        }
        const qint64 named = originalStart->toSecsSinceEpoch();
        for (const Component &o : series.overrides) {
            if (o.recurrenceId->toInstant().toSecsSinceEpoch() != named)
                continue;
            if (o.cancelled)
                return std::nullopt;
            const QDateTime start = o.start.toInstant();
            Event e = eventAt(series, o, start, endOf(o.start, o.start.wall, start, o.duration));
            e.recurrenceId = o.recurrenceId->recurrenceId();
            e.isDetached = true;
            return e;
        }
        // A computed instance (or one a "this and future" override moved):
        // looked for around the day it names.
        QList<Event> around;
        const QDeadlineTimer never(QDeadlineTimer::Forever);
        expand(series, originalStart->addDays(-2), originalStart->addDays(2), &around, never).resume();
        for (const Event &e : std::as_const(around))
            if (e.recurrenceId && e.recurrenceId->originalStart.toSecsSinceEpoch() == named)
                return e;
        return std::nullopt;
    }
    return std::nullopt;
}

qsizetype IcalEventFile::storedCountOf(const QString &uid, bool *lone) const
{
    const Series *series = seriesOf(uid);
    *lone = false;
    if (!series)
        return 0;
    const qsizetype count = (series->master ? 1 : 0) + series->overrides.size();
    *lone = count == 1 && series->master && !series->repeats && !series->rule;
    return count;
}

QString IcalEventFile::leftOutText() const
{
    QStringList parts = m_unusableUids;
    if (m_eventsWithoutUid == 1)
        parts << QStringLiteral("an event without UID");
    else if (m_eventsWithoutUid > 1)
        parts << QStringLiteral("%1 events without UID").arg(m_eventsWithoutUid);
    return parts.join(QStringLiteral(", "));
}

QStringList IcalEventFile::uids() const
{
    QStringList out;
    for (const Series &series : m_series)
        out << series.uid;
    return out;
}

quint64 IcalEventFile::instancesLookedAt()
{
    return lookedAt.load(std::memory_order_relaxed);
}

QList<Event> IcalEventFile::occurrences(const QDateTime &start, const QDateTime &end) const
{
    QList<Event> out;
    const QDeadlineTimer never(QDeadlineTimer::Forever);
    expandAll(start, end, &out, never).resume();
    return out;
}

QList<Event> IcalEventFile::occurrencesOf(const QString &uid, const QDateTime &start,
                                          const QDateTime &end) const
{
    QList<Event> out;
    if (const Series *series = seriesOf(uid)) {
        const QDeadlineTimer never(QDeadlineTimer::Forever);
        expand(*series, start, end, &out, never).resume();
    }
    return out;
}

IcalEventFile::Expansion::Expansion(std::shared_ptr<const IcalEventFile> file, const QDateTime &start,
                                    const QDateTime &end)
    : m_file(std::move(file)), m_work(m_file->expandAll(start, end, &m_out, m_deadline))
{
}

bool IcalEventFile::Expansion::run(QDeadlineTimer deadline)
{
    m_deadline = deadline;
    return m_work.resume();
}

Resumable IcalEventFile::expandAll(QDateTime start, QDateTime end, QList<Event> *out,
                                   const QDeadlineTimer &deadline) const
{
    for (const Series &series : m_series) {
        for (Resumable work = expand(series, start, end, out, deadline); !work.resume();)
            co_await std::suspend_always{};
        // Many small series in one file: the deadline looked at between them.
        if (deadline.hasExpired())
            co_await std::suspend_always{};
    }
}

namespace
{
// Inside an expansion: whether to stop where it stands, the deadline looked
// at every few instances (the clock costs more than an instance).
class Looks
{
public:
    explicit Looks(const QDeadlineTimer &deadline) : m_deadline(deadline) {}
    bool expired() { return ++m_count % Every == 0 && m_deadline.hasExpired(); }

private:
    static constexpr int Every = 32;
    const QDeadlineTimer &m_deadline;
    int m_count = 0;
};

qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
qint64 ceilDiv(qint64 a, qint64 b)
{
    return -floorDiv(-a, b);
}

// How many instances the series' exceptions (its overrides and EXDATEs) may
// take away; a whole excluded date could take any number.
qint64 exceptionMargin(icalcomponent *master, qint64 overrides, bool *wholeDates)
{
    qint64 margin = overrides;
    *wholeDates = false;
    for (icalproperty *p = icalcomponent_get_first_property(master, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(master, ICAL_EXDATE_PROPERTY)) {
        ++margin;
        *wholeDates = *wholeDates || icalproperty_get_exdate(p).is_date;
    }
    return margin;
}

// The instances of a plain rule repeating every step seconds (a few seconds,
// minutes or hours, no BY parts): the wall-clock times DTSTART + k * step in
// the series' zone, as libical's iterator steps them, each at the instant RFC
// 5545 §3.3.5 gives it (in a gap the offset before it, in a fold its first
// pass). They are counted out instead of walked one by one through the
// iterator: a runaway rule would take it its whole step cap, a large part of
// a second for every such file.
Resumable countOutPlain(const IcalTime &dtstart, icalcomponent *master, qint64 overrides, qint64 longest,
                        const QString &uid, qint64 step, int count, QDateTime untilInstant,
                        QDateTime windowStart, QDateTime windowEnd, QList<Candidate> *candidates,
                        const QDeadlineTimer &deadline)
{
    constexpr qint64 MaxRecurrenceSteps = IcalEventFile::MaxRecurrenceSteps;
    constexpr qint64 MaxPastInstances = IcalEventFile::MaxPastInstances;
    constexpr qint64 MaxFutureInstances = IcalEventFile::MaxFutureInstances;
    const qint64 w0 = IcalTime::wallSeconds(dtstart.wall);
    auto instantAt = [&](qint64 k) { return dtstart.utcSecondsOfWallSeconds(w0 + k * step); };
    // Instants grow with k except across a gap, where an hour of wall times
    // falls on instants taken again after it: near a bound the zone shifts,
    // the steps within that shift are looked at one by one.
    auto shiftSteps = [&](qint64 utc) {
        const qint64 shift = std::abs(IcalTime::offsetAt(dtstart.zone, utc - 86400) -
                                      IcalTime::offsetAt(dtstart.zone, utc + 86400));
        return dtstart.valueType == EventRecurrenceId::ValueType::Utc ? 0 : ceilDiv(shift, step) + 1;
    };
    // The first k whose instant lies after utc (the iterator stops there),
    // into *found. Every second near a shift of an hour is thousands of
    // steps to look at: a few at a time.
    auto firstAfter = [&](qint64 utc, qint64 *found) -> Resumable {
        const qint64 guess = floorDiv(dtstart.wallSecondsOfUtc(utc) - w0, step) + 1;
        const qint64 margin = shiftSteps(utc);
        Looks looks(deadline);
        for (qint64 k = std::max<qint64>(0, guess - margin); k < guess + margin; ++k) {
            if (looks.expired())
                co_await std::suspend_always{};
            if (instantAt(k) > utc) {
                *found = k;
                co_return;
            }
        }
        *found = std::max<qint64>(0, guess + margin);
    };
    // The first k at or after utc's wall-clock time.
    auto firstFrom = [&](qint64 utc) { return ceilDiv(dtstart.wallSecondsOfUtc(utc) - w0, step); };

    // Which instances are looked at: from the first one at or after the
    // window's reach (a COUNT counts them from the start all the same: the
    // k-th instance is the k-th step, whatever lies before); at most
    // MaxRecurrenceSteps of them, up to COUNT, UNTIL and the window's end.
    const qint64 t0 = instantAt(0);
    const qint64 skipTo = windowStart.toSecsSinceEpoch() - longest;
    const qint64 from = skipTo > t0 ? std::max<qint64>(0, firstFrom(skipTo)) : 0;
    qint64 end = from + MaxRecurrenceSteps; // exclusive
    bool capped = true;
    auto limit = [&](qint64 k) {
        if (k < end) {
            end = k;
            capped = false;
        }
    };
    if (count > 0)
        limit(count);
    const QDateTime bounds[] = {untilInstant, windowEnd};
    for (const QDateTime &bound : bounds) {
        if (!bound.isValid())
            continue;
        qint64 k = 0;
        for (Resumable work = firstAfter(bound.toSecsSinceEpoch(), &k); !work.resume();)
            co_await std::suspend_always{};
        limit(k);
    }
    if (capped)
        Log::line("calendar: series %@ stopped after %@ steps", uid, MaxRecurrenceSteps);
    // Only those near the window are kept; of them only the latest before
    // tomorrow and the first after it make events (see expand), so no more
    // are made here, with room for the instances that exceptions take away
    // (a whole excluded date could take any number: then all are made) and
    // for a shift of the zone.
    const qint64 low = std::max(from, firstFrom(skipTo) - shiftSteps(skipTo));
    if (end <= low)
        co_return;
    bool wholeDates = false;
    qint64 margin = exceptionMargin(master, overrides, &wholeDates);
    qint64 first = low;
    qint64 last = end;
    if (!wholeDates) {
        const qint64 tomorrow = QDateTime(Clock::now().date().addDays(1), QTime(0, 0)).toSecsSinceEpoch();
        const qint64 split = std::clamp(firstFrom(tomorrow), low, end);
        margin += shiftSteps(tomorrow);
        first = std::max(low, split - (MaxPastInstances + margin));
        last = std::min(end, split + MaxFutureInstances + margin);
    }
    candidates->reserve(candidates->size() + qsizetype(last - first));
    lookedAt.fetch_add(quint64(last - first), std::memory_order_relaxed);
    Looks looks(deadline);
    for (qint64 k = first; k < last; ++k) {
        if (looks.expired())
            co_await std::suspend_always{};
        const qint64 instant = instantAt(k);
        if (instant < skipTo)
            continue;
        *candidates << Candidate{IcalTime::wallFromSeconds(w0 + k * step, false),
                                 QDateTime::fromSecsSinceEpoch(instant, Qt::UTC), QDateTime()};
    }
}
} // namespace

Resumable IcalEventFile::expand(const Series &series, QDateTime localWindowStart, QDateTime localWindowEnd,
                                QList<Event> *out, const QDeadlineTimer &deadline) const
{
    Looks looks(deadline);
    // Instants are UTC while the series is expanded: comparing local ones
    // converts them at every step, most of the cost of a long series. The
    // events made at the end are local again.
    const QDateTime windowStart = localWindowStart.toUTC();
    const QDateTime windowEnd = localWindowEnd.toUTC();
    // A cancelled series has no instance.
    if (series.master && series.master->cancelled)
        co_return;
    // Overrides stand for the instance they name, wherever they moved to; a
    // cancelled one takes its instance away, as an EXDATE does (calendar
    // servers cancel one meeting of a series so).
    QHash<qint64, const Component *> overrideOf;
    for (const Component &o : series.overrides) {
        overrideOf.insert(o.recurrenceId->toInstant().toSecsSinceEpoch(), &o);
        if (o.cancelled)
            continue;
        const QDateTime s = o.start.toInstant();
        const QDateTime e = endOf(o.start, o.start.wall, s, o.duration);
        if (overlaps(s, e, windowStart, windowEnd)) {
            Event event = eventAt(series, o, s, e);
            event.recurrenceId = o.recurrenceId->recurrenceId();
            event.isDetached = true;
            *out << event;
        }
    }
    if (!series.master)
        co_return;
    const Component &master = *series.master;
    icalcomponent *c = master.component;
    const IcalTime &dtstart = master.start;
    const QDateTime firstStart = dtstart.toInstant();
    // The "this and future" overrides by the instance they name, and how far
    // they may move an instance into the window from outside it.
    std::vector<std::pair<qint64, const Component *>> future;
    qint64 futureReach = 0;
    for (const Component &o : series.overrides) {
        if (!o.thisAndFuture)
            continue;
        const qint64 id = o.recurrenceId->toInstant().toSecsSinceEpoch();
        future.emplace_back(id, &o);
        futureReach = std::max(futureReach, std::abs(o.start.toInstant().toSecsSinceEpoch() - id) +
                                                o.duration.exactSeconds +
                                                qint64(o.duration.nominalDays) * 86400 + 2 * 86400);
    }
    std::sort(future.begin(), future.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    const QDateTime reachEnd = windowEnd.addSecs(futureReach);

    QList<Candidate> candidates;
    icalproperty *rruleProperty = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY);
    if (!rruleProperty) {
        candidates << Candidate{dtstart.wall, firstStart, QDateTime()};
    } else {
        icalrecurrencetype rule = icalproperty_get_rrule(rruleProperty);
        // UNTIL is compared on instants here: the iterator runs on the floating
        // wall clock and would compare a UTC UNTIL as if it were local.
        QDateTime untilInstant;
        if (!icaltime_is_null_time(rule.until)) {
            icaltimetype until = rule.until;
            if (dtstart.isDate() && !until.is_date && icaltime_is_utc(until))
                until = IcalTime::untilOfDates(until);
            if (until.is_date) {
                // Through the last second of that date in the series' zone.
                icaltimetype next = addDays(until, 1);
                next.is_date = 0;
                next.zone = nullptr;
                untilInstant = dtstart.instantOfWall(next).addSecs(-1);
            } else if (icaltime_is_utc(until)) {
                untilInstant = QDateTime::fromSecsSinceEpoch(icaltime_as_timet(until), Qt::UTC);
            } else {
                IcalTime value = dtstart;
                if (value.isDate())
                    value.valueType = EventRecurrenceId::ValueType::Floating;
                until.zone = nullptr;
                untilInstant = value.instantOfWall(until);
            }
            rule.until = icaltime_null_time();
        }
        untilInstant = untilInstant.toUTC();
        const int count = rule.count;
        icaltimetype first = dtstart.wall;
        // A plain rule repeating every few seconds, minutes or hours steps
        // the wall clock the same length each time: see countOutPlain.
        const qint64 unit = rule.freq == ICAL_SECONDLY_RECURRENCE   ? 1
                            : rule.freq == ICAL_MINUTELY_RECURRENCE ? 60
                            : rule.freq == ICAL_HOURLY_RECURRENCE   ? 3600
                                                                    : 0;
        const bool plain = isPlainRule(rule, dtstart.isDate());
        // The yearly rules libical's iterator gets wrong are walked by our own.
        std::optional<YearlyRuleWalk> own;
        if (!plain && YearlyRuleWalk::handles(rule))
            own.emplace(rule, first);
        // Freed however the expansion ends, dropped where it stood included.
        std::unique_ptr<icalrecur_iterator, decltype(&icalrecur_iterator_free)> iterator(
            plain || own ? nullptr : icalrecur_iterator_new(rule, first), &icalrecur_iterator_free);
        if (plain) {
            const qint64 longest = master.duration.exactSeconds +
                                   qint64(master.duration.nominalDays) * 86400 + 2 * 86400 + futureReach;
            for (Resumable work = countOutPlain(dtstart, c, qint64(series.overrides.size()), longest,
                                                series.uid, unit * std::max<qint64>(rule.interval, 1), count,
                                                untilInstant, windowStart, reachEnd, &candidates, deadline);
                 !work.resume();)
                co_await std::suspend_always{};
        } else if (!iterator && !own) {
            candidates << Candidate{dtstart.wall, firstStart, QDateTime()};
        } else {
            const qint64 longest = master.duration.exactSeconds +
                                   qint64(master.duration.nominalDays) * 86400 + 2 * 86400 + futureReach;
            bool fromStart = true;
            const QDateTime skipTo = windowStart.addSecs(-longest);
            const QDateTime firstStartUtc = firstStart.toUTC();
            if (count == 0 && skipTo > firstStart) {
                icaltimetype from = dtstart.wallOfInstant(skipTo);
                from.is_date = dtstart.isDate() ? 1 : 0;
                if (own) {
                    own->setStart(from);
                    fromStart = false;
                } else if (icalrecur_iterator_set_start(iterator.get(), from)) {
                    fromStart = false;
                } else {
                    iterator.reset(icalrecur_iterator_new(rule, first));
                }
            }
            int produced = 0;
            int steps = 0;
            bool sawFirst = false;
            // Only the first MaxFutureInstances after today make events (see
            // below): once they are found, with room for what exceptions
            // take away and a zone's shift, later steps are not taken.
            bool wholeDates = false;
            qint64 futureLeft = exceptionMargin(c, qint64(series.overrides.size()), &wholeDates) +
                                MaxFutureInstances + 64 + (unit > 0 ? 7200 / unit : 0);
            const QDateTime tomorrow = QDateTime(Clock::now().date().addDays(1), QTime(0, 0)).toUTC();
            for (;;) {
                if (++steps > MaxRecurrenceSteps) {
                    Log::line("calendar: series %@ stopped after %@ steps", series.uid, MaxRecurrenceSteps);
                    break;
                }
                if (looks.expired())
                    co_await std::suspend_always{};
                icaltimetype wall = own ? own->next() : icalrecur_iterator_next(iterator.get());
                // An iterator run off the calendar (a year past 9999, ...) is over.
                if (icaltime_is_null_time(wall) || !IcalTime::isValidValue(wall))
                    break;
                wall.zone = nullptr;
                const QDateTime instant =
                    QDateTime::fromSecsSinceEpoch(dtstart.utcSecondsOfWall(wall), Qt::UTC);
                if (fromStart && steps == 1) {
                    // DTSTART is always the first instance, matching the rule or not.
                    sawFirst = instant == firstStartUtc;
                    if (!sawFirst) {
                        candidates << Candidate{dtstart.wall, firstStart, QDateTime()};
                        ++produced;
                    }
                }
                if (count > 0 && produced >= count)
                    break;
                if (untilInstant.isValid() && instant > untilInstant)
                    break;
                if (instant > reachEnd)
                    break;
                ++produced;
                // An instance that ends before the window counts, but is not kept.
                if (instant < skipTo)
                    continue;
                candidates << Candidate{wall, instant, QDateTime()};
                if (!wholeDates && instant >= tomorrow && --futureLeft <= 0)
                    break;
            }
            iterator.reset();
            lookedAt.fetch_add(quint64(steps), std::memory_order_relaxed);
            if (fromStart && steps == 1 && !sawFirst)
                candidates << Candidate{dtstart.wall, firstStart, QDateTime()};
        }
    }
    for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_RDATE_PROPERTY)) {
        const icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
        icalparameter *tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
        const char *zone = tzid ? icalparameter_get_tzid(tzid) : nullptr;
        QString error;
        // A date-time of another zone than DTSTART's stands at DTSTART's
        // wall clock of its instant: its RECURRENCE-ID is written so.
        auto wallOf = [&](const IcalTime &value) {
            return value.isDate() || dtstart.isDate() ||
                           (value.valueType == dtstart.valueType && value.tzid == dtstart.tzid)
                       ? value.wall
                       : dtstart.wallOfInstant(value.toInstant());
        };
        if (!icaltime_is_null_time(rdate.time)) {
            if (const auto value = IcalTime::fromValue(rdate.time, zone, m_zones, &error))
                candidates << Candidate{wallOf(*value), value->toInstant(), QDateTime()};
            else
                Log::line("calendar: RDATE of %@ ignored: %@", series.uid, error);
        } else if (!icaltime_is_null_time(rdate.period.start)) {
            const auto s = IcalTime::fromValue(rdate.period.start, zone, m_zones, &error);
            if (!s) {
                Log::line("calendar: RDATE of %@ ignored: %@", series.uid, error);
                continue;
            }
            QDateTime e;
            if (!icaltime_is_null_time(rdate.period.end)) {
                if (const auto value = IcalTime::fromValue(rdate.period.end, zone, m_zones, &error))
                    e = value->toInstant();
            } else {
                e = s->toInstant().addSecs(icaldurationtype_as_int(rdate.period.duration));
            }
            candidates << Candidate{wallOf(*s), s->toInstant(), e};
        }
    }
    QSet<qint64> excludedInstants;
    QSet<qint64> excludedDates;
    for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_EXDATE_PROPERTY)) {
        icalparameter *tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
        QString error;
        const auto value = IcalTime::fromValue(
            icalproperty_get_exdate(p), tzid ? icalparameter_get_tzid(tzid) : nullptr, m_zones, &error);
        if (!value) {
            Log::line("calendar: EXDATE of %@ ignored: %@", series.uid, error);
            continue;
        }
        if (value->isDate() && !dtstart.isDate())
            excludedDates.insert(QDate(value->wall.year, value->wall.month, value->wall.day).toJulianDay());
        else
            excludedInstants.insert(value->namingInstanceOf(dtstart).toInstant().toSecsSinceEpoch());
    }

    // The instances inside the window, before any is made an event.
    struct Kept {
        const Candidate *candidate;
        const Component *from; // the master, or the "this and future" override governing it
        QDateTime start;
        QDateTime end;
    };
    std::vector<Kept> kept;
    QSet<qint64> seen;
    for (const Candidate &candidate : std::as_const(candidates)) {
        if (looks.expired())
            co_await std::suspend_always{};
        const qint64 key = candidate.instant.toSecsSinceEpoch();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        if (excludedInstants.contains(key) ||
            excludedDates.contains(
                QDate(candidate.wall.year, candidate.wall.month, candidate.wall.day).toJulianDay()))
            continue;
        if (overrideOf.contains(key))
            continue;
        const Component *from = &master;
        QDateTime start = candidate.instant;
        QDateTime end;
        const auto governing = std::lower_bound(
            future.begin(), future.end(), key,
            [](const std::pair<qint64, const Component *> &f, qint64 k) { return f.first < k; });
        if (governing != future.begin()) {
            from = std::prev(governing)->second;
            if (from->cancelled)
                continue;
            // Moved as the override moved its own instance: by wall-clock
            // time where both are of one zone, else by the instants.
            const IcalTime &id = *from->recurrenceId;
            if (from->start.valueType == id.valueType && from->start.tzid == id.tzid) {
                const qint64 wall = IcalTime::wallSeconds(candidate.wall) +
                                    IcalTime::wallSeconds(from->start.wall) - IcalTime::wallSeconds(id.wall);
                const icaltimetype moved = IcalTime::wallFromSeconds(wall, from->start.isDate());
                start = from->start.instantOfWall(moved);
                end = endOf(from->start, moved, start, from->duration);
            } else {
                start = candidate.instant.addSecs(id.toInstant().secsTo(from->start.toInstant()));
                end = endOf(from->start, from->start.wallOfInstant(start), start, from->duration);
            }
            start = start.toUTC();
            end = end.toUTC();
        } else {
            end = candidate.rdateEnd.isValid()
                      ? candidate.rdateEnd
                      : endOf(dtstart, candidate.wall, candidate.instant, master.duration);
        }
        if (!overlaps(start, end, windowStart, windowEnd))
            continue;
        kept.push_back({&candidate, from, start, end});
    }
    // A series yields its latest MaxPastInstances up to the end of today and
    // its first MaxFutureInstances after: a rule repeating every second would
    // otherwise make an event of every instance in the window. (The sync
    // logs a series it cuts, once per file.)
    if (kept.size() > size_t(MaxPastInstances)) {
        std::stable_sort(kept.begin(), kept.end(), [](const Kept &a, const Kept &b) {
            return a.candidate->instant < b.candidate->instant;
        });
        const QDateTime tomorrow = QDateTime(Clock::now().date().addDays(1), QTime(0, 0)).toUTC();
        const auto split = std::partition_point(
            kept.begin(), kept.end(), [&](const Kept &k) { return k.candidate->instant < tomorrow; });
        const auto from = split - std::min<qsizetype>(split - kept.begin(), MaxPastInstances);
        const auto to = split + std::min<qsizetype>(kept.end() - split, MaxFutureInstances);
        kept = std::vector<Kept>(from, to);
    }
    for (const Kept &k : kept) {
        if (looks.expired())
            co_await std::suspend_always{};
        Event event = eventAt(series, *k.from, k.start.toLocalTime(), k.end.toLocalTime());
        if (series.repeats)
            event.recurrenceId = dtstart.withWall(k.candidate->wall).recurrenceId();
        *out << event;
    }
}
