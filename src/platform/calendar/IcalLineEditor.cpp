#include "platform/calendar/IcalLineEditor.h"

#include "platform/calendar/IcalReader.h"

#include <QList>
#include <QMultiHash>
#include <QSet>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace
{
// libical writes a TEXT value without its CR, BS and FF characters, though
// its reader takes them escaped ("\r", "\b", "\f"): a UID holding one
// would come back as another event. They are written escaped: each is
// swapped for a private-use character libical copies as it is, then the
// written text gets the escape in its place.
struct TrashedChar {
    char byte;
    const char *marker; // UTF-8 of U+E0F0..U+E0F2
    const char *escaped;
};
constexpr TrashedChar trashedChars[] = {
    {'\r', "\xEE\x83\xB0", "\\r"}, {'\b', "\xEE\x83\xB1", "\\b"}, {'\f', "\xEE\x83\xB2", "\\f"}};

QByteArray takenText(char *text)
{
    QByteArray out(text ? text : "");
    if (text)
        icalmemory_free_buffer(text);
    return out;
}

// Whether a TEXT value holds a character libical drops (and no marker
// already, which the swap would take for one).
bool needsEscape(icalproperty *p)
{
    icalvalue *v = icalproperty_get_value(p);
    if (!v || icalvalue_isa(v) != ICAL_TEXT_VALUE || !icalvalue_get_text(v))
        return false;
    const QByteArrayView text(icalvalue_get_text(v));
    bool needed = false;
    for (const TrashedChar &t : trashedChars) {
        if (text.contains(QByteArrayView(t.marker)))
            return false;
        needed = needed || text.contains(t.byte);
    }
    return needed;
}

void markTrashedChars(icalproperty *p)
{
    icalvalue *v = icalproperty_get_value(p);
    QByteArray text(icalvalue_get_text(v));
    for (const TrashedChar &t : trashedChars)
        text.replace(t.byte, t.marker);
    icalvalue_set_text(v, text.constData());
}

QByteArray withEscapes(QByteArray text)
{
    // libical folds lines between UTF-8 characters, never inside one.
    for (const TrashedChar &t : trashedChars)
        text.replace(t.marker, t.escaped);
    return text;
}

bool anyNeedsEscape(icalcomponent *c)
{
    for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_ANY_PROPERTY))
        if (needsEscape(p))
            return true;
    for (icalcomponent *child = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); child;
         child = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
        if (anyNeedsEscape(child))
            return true;
    return false;
}

void markAll(icalcomponent *c)
{
    for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_ANY_PROPERTY))
        if (needsEscape(p))
            markTrashedChars(p);
    for (icalcomponent *child = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); child;
         child = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
        markAll(child);
}

QByteArray kindName(icalcomponent *c)
{
    const icalcomponent_kind kind = icalcomponent_isa(c);
    if (kind == ICAL_XSTANDARD_COMPONENT)
        return "STANDARD";
    if (kind == ICAL_XDAYLIGHT_COMPONENT)
        return "DAYLIGHT";
    return QByteArray(icalcomponent_kind_to_string(kind));
}

QByteArray propertyName(icalproperty *p)
{
    return takenText(icalproperty_get_property_name_r(p)).toUpper();
}

bool startsWithName(QByteArrayView line, QByteArrayView name)
{
    return line.size() >= name.size() && qstrnicmp(line.data(), name.data(), name.size()) == 0;
}

// One logical line as written: its bytes (folds and line end included)
// and its text unfolded. A file holds hundreds of thousands of lines: one
// not folded is seen in the text, only a folded one has its own copy.
struct Line {
    qsizetype begin = 0;
    qsizetype end = 0;
    QByteArrayView content;           // in the text, without the line end
    std::optional<QByteArray> folded; // the text unfolded, when folded

    QByteArrayView unfolded() const { return folded ? QByteArrayView(*folded) : content; }
    // The name before the first ';' or ':'.
    QByteArrayView rawName() const
    {
        const QByteArrayView text = unfolded();
        qsizetype i = 0;
        while (i < text.size() && text[i] != ';' && text[i] != ':')
            ++i;
        return text.first(i).trimmed();
    }
    // The name, upper-cased.
    QByteArray name() const { return rawName().toByteArray().toUpper(); }
    bool isNamed(QByteArrayView upperName) const
    {
        const QByteArrayView own = rawName();
        return own.size() == upperName.size() && qstrnicmp(own.data(), upperName.data(), own.size()) == 0;
    }
    // The value after the first ':' outside a quoted parameter.
    QByteArrayView value() const
    {
        const QByteArrayView text = unfolded();
        bool quoted = false;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == '"')
                quoted = !quoted;
            else if (text[i] == ':' && !quoted)
                return text.sliced(i + 1);
        }
        return QByteArrayView();
    }
};

// A component as written: its BEGIN and END lines, and in between its
// property lines and the blocks of its components, in their order.
struct Block {
    QByteArray kind; // upper-cased
    Line beginLine;
    std::optional<Line> endLine;
    struct Item {
        bool child = false;
        qsizetype index = 0;
    };
    QList<Item> items;
    QList<Line> properties;
    QList<Block> children;

    qsizetype begin() const { return beginLine.begin; }
    qsizetype end() const
    {
        if (endLine)
            return endLine->end;
        qsizetype out = beginLine.end;
        for (const Line &l : properties)
            out = std::max(out, l.end);
        for (const Block &b : children)
            out = std::max(out, b.end());
        return out;
    }
    const Line *firstProperty(QByteArrayView name) const
    {
        for (const Line &l : properties)
            if (l.isNamed(name))
                return &l;
        return nullptr;
    }
};

// Gives each logical line of the text in turn (a folded one whole, once
// its last fold is read): a file of tens of thousands of events is never
// held as one list of its lines beside its blocks.
template <typename Take> void forEachLogicalLine(const QByteArray &text, Take take)
{
    std::optional<Line> last;
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype next = text.indexOf('\n', pos);
        next = next < 0 ? text.size() : next + 1;
        qsizetype contentEnd = next;
        while (contentEnd > pos && (text[contentEnd - 1] == '\n' || text[contentEnd - 1] == '\r'))
            --contentEnd;
        QByteArrayView content = QByteArrayView(text).sliced(pos, contentEnd - pos);
        const bool fold = !content.isEmpty() && (content[0] == ' ' || content[0] == '\t') && last;
        if (fold) {
            last->end = next;
            if (!last->folded)
                last->folded = last->content.toByteArray();
            *last->folded += content.sliced(1);
        } else {
            if (last)
                take(std::move(*last));
            if (pos == 0 && content.startsWith("\xEF\xBB\xBF"))
                content = content.sliced(3);
            last = Line{pos, next, content, std::nullopt};
        }
        pos = next;
    }
    if (last)
        take(std::move(*last));
}

// The text as blocks: the root holds the file's top-level blocks (its
// calendars) and lines outside them.
Block blocksOf(const QByteArray &text)
{
    Block root;
    QList<Block *> stack{&root};
    forEachLogicalLine(text, [&](Line &&line) {
        Block *top = stack.last();
        if (startsWithName(line.unfolded(), "BEGIN:")) {
            Block child;
            child.kind = line.unfolded().sliced(6).trimmed().toByteArray().toUpper();
            child.beginLine = std::move(line);
            top->items.append({true, top->children.size()});
            top->children.append(std::move(child));
            stack << &top->children.last();
        } else if (startsWithName(line.unfolded(), "END:") && stack.size() > 1) {
            top->endLine = std::move(line);
            stack.removeLast();
        } else {
            top->items.append({false, top->properties.size()});
            top->properties.append(std::move(line));
        }
    });
    return root;
}

// The TZID of a zone, or the UID of any other component, as written.
QByteArray writtenIdOf(const Block &b)
{
    const Line *line = b.firstProperty(b.kind == "VTIMEZONE" ? "TZID" : "UID");
    if (!line)
        return QByteArray();
    const QByteArrayView value = line->value().trimmed();
    if (b.kind == "VTIMEZONE" || !value.contains('\\'))
        return value.toByteArray();
    QByteArray out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            ++i;
            out.append(value[i] == 'n' || value[i] == 'N' ? '\n' : value[i]);
        } else {
            out.append(value[i]);
        }
    }
    return out;
}

// The TZID of a zone, or the UID of any other component, in the tree.
QByteArrayView treeIdViewOf(icalcomponent *c)
{
    const bool zone = icalcomponent_isa(c) == ICAL_VTIMEZONE_COMPONENT;
    icalproperty *p = icalcomponent_get_first_property(c, zone ? ICAL_TZID_PROPERTY : ICAL_UID_PROPERTY);
    const char *id = p ? (zone ? icalproperty_get_tzid(p) : icalproperty_get_uid(p)) : nullptr;
    return QByteArrayView(id ? id : "").trimmed();
}

QByteArray treeIdOf(icalcomponent *c)
{
    return treeIdViewOf(c).toByteArray();
}

QList<icalcomponent *> childrenOf(icalcomponent *c)
{
    QList<icalcomponent *> out;
    for (icalcomponent *child = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); child;
         child = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
        out << child;
    return out;
}

QList<icalproperty *> propertiesOf(icalcomponent *c)
{
    QList<icalproperty *> out;
    for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_ANY_PROPERTY))
        out << p;
    return out;
}

// Which block of the text each of the tree's components was read from.
// libical holds zones in no order of the file (each one added goes first):
// a zone is found by its TZID, any other component by its place among
// those of its kind, checked by its UID (else found by it).
QHash<icalcomponent *, const Block *> blocksOfTree(const QList<const Block *> &blocks, icalcomponent *parent)
{
    QHash<icalcomponent *, const Block *> out;
    // The components by kind name, in the order the kinds are first met; a
    // name is looked up once for each of libical's kinds, not for each of
    // thousands of components.
    QList<QByteArray> kinds;
    QList<QList<icalcomponent *>> treeByKind;
    QHash<int, qsizetype> kindAt;
    for (icalcomponent *c : childrenOf(parent)) {
        auto at = kindAt.constFind(int(icalcomponent_isa(c)));
        if (at == kindAt.cend()) {
            const QByteArray kind = kindName(c);
            qsizetype index = kinds.indexOf(kind);
            if (index < 0) {
                index = kinds.size();
                kinds << kind;
                treeByKind.append(QList<icalcomponent *>());
            }
            at = kindAt.insert(int(icalcomponent_isa(c)), index);
        }
        treeByKind[*at] << c;
    }
    for (qsizetype kindIndex = 0; kindIndex < kinds.size(); ++kindIndex) {
        const QByteArray &kind = kinds[kindIndex];
        const QList<icalcomponent *> &tree = treeByKind[kindIndex];
        // libical reads a component of an X- name as one named "X".
        auto ofKind = [&](const Block *b) {
            if (kind != "X")
                return b->kind == kind;
            const icalcomponent_kind k = icalcomponent_string_to_kind(b->kind.constData());
            return k == ICAL_X_COMPONENT || k == ICAL_NO_COMPONENT;
        };
        QList<const Block *> written;
        for (const Block *b : blocks)
            if (ofKind(b))
                written << b;
        const bool hasIds = kind == "VTIMEZONE" || kind == "VEVENT" || kind == "VTODO" || kind == "VJOURNAL";
        bool inOrder = kind != "VTIMEZONE" && written.size() == tree.size();
        for (qsizetype i = 0; inOrder && hasIds && i < tree.size(); ++i)
            inOrder = writtenIdOf(*written[i]) == treeIdOf(tree[i]);
        if (inOrder) {
            for (qsizetype i = 0; i < tree.size(); ++i)
                out.insert(tree[i], written[i]);
            continue;
        }
        if (!hasIds)
            continue; // not told apart: written anew
        // Of several blocks of one id, each component takes the first free one.
        QHash<QByteArray, QList<const Block *>> byId;
        for (const Block *b : written)
            byId[writtenIdOf(*b)] << b;
        for (icalcomponent *c : tree) {
            const auto it = byId.find(treeIdOf(c));
            if (it != byId.end() && !it->isEmpty())
                out.insert(c, it->takeFirst());
        }
    }
    return out;
}

// What names a component among its kind beyond its text: an event by its
// UID and the instance it overrides, a zone by its TZID.
QByteArray identityOf(icalcomponent *c)
{
    QByteArray out = kindName(c) + ' ' + treeIdOf(c);
    if (icalproperty *rid = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY))
        out += ' ' + takenText(icalproperty_as_ical_string_r(rid));
    return out;
}

// identityOf(a) == identityOf(b), without writing either: a file's
// components are each held against the one in its place.
bool sameIdentity(icalcomponent *a, icalcomponent *b)
{
    if (icalcomponent_isa(a) != icalcomponent_isa(b) && kindName(a) != kindName(b))
        return false;
    if (treeIdViewOf(a) != treeIdViewOf(b))
        return false;
    icalproperty *ridA = icalcomponent_get_first_property(a, ICAL_RECURRENCEID_PROPERTY);
    icalproperty *ridB = icalcomponent_get_first_property(b, ICAL_RECURRENCEID_PROPERTY);
    if (!ridA || !ridB)
        return !ridA && !ridB;
    return takenText(icalproperty_as_ical_string_r(ridA)) == takenText(icalproperty_as_ical_string_r(ridB));
}

// Each edited component's component in the base (or null: it is new): the
// same text first, then the same identity, the same UID, the same kind.
using KeyOf = std::function<QByteArray(icalcomponent *)>;

// keptAsIs: whether an edited component the edit cannot have changed
// (given in its place with the same identity) is known to be as it was,
// without writing either (null: none is).
QHash<icalcomponent *, icalcomponent *> pairedWithBase(const QList<icalcomponent *> &base,
                                                       const QList<icalcomponent *> &edited,
                                                       const KeyOf &writtenText, QSet<icalcomponent *> *same,
                                                       const std::function<bool(icalcomponent *)> &keptAsIs)
{
    QHash<icalcomponent *, icalcomponent *> out;
    QSet<icalcomponent *> used;
    auto pass = [&](const KeyOf &baseKey, const KeyOf &editedKey) {
        QHash<QByteArray, QList<icalcomponent *>> free;
        for (icalcomponent *b : base)
            if (!used.contains(b))
                free[baseKey(b)] << b;
        QList<std::pair<icalcomponent *, icalcomponent *>> found;
        for (icalcomponent *e : edited) {
            if (out.contains(e))
                continue;
            auto it = free.find(editedKey(e));
            if (it == free.end() || it->isEmpty())
                continue;
            icalcomponent *b = it->takeFirst();
            used.insert(b);
            out.insert(e, b);
            found << std::pair{e, b};
        }
        return found;
    };
    QHash<icalcomponent *, QByteArray> editedTexts;
    const KeyOf editedText = [&](icalcomponent *c) {
        auto it = editedTexts.find(c);
        if (it == editedTexts.end())
            it = editedTexts.insert(c, IcalLineEditor::textOf(c));
        return *it;
    };
    const KeyOf text = [](icalcomponent *c) { return IcalLineEditor::textOf(c); };
    // Each in its place first, where it names the same: of two alike (a
    // second master libical keeps, which readers ignore) the first stays
    // the first. The same text: a block written as libical writes the
    // edited component (most files), else the base's own text.
    for (qsizetype i = 0; i < std::min(base.size(), edited.size()); ++i) {
        icalcomponent *b = base[i];
        icalcomponent *e = edited[i];
        if (!sameIdentity(b, e))
            continue;
        used.insert(b);
        out.insert(e, b);
        if (keptAsIs && keptAsIs(e)) {
            same->insert(e);
            continue;
        }
        const QByteArray wanted = editedText(e);
        if (writtenText(b) == wanted || text(b) == wanted)
            same->insert(e);
    }
    // Each edited one in its place (an edit of one event among thousands):
    // no pass below could pair another.
    if (out.size() == edited.size())
        return out;
    for (const auto &[e, b] : pass(writtenText, editedText))
        same->insert(e);
    for (const auto &[e, b] : pass(text, editedText))
        same->insert(e);
    pass(identityOf, identityOf);
    const KeyOf ofUid = [](icalcomponent *c) { return kindName(c) + ' ' + treeIdOf(c); };
    pass(ofUid, ofUid);
    pass(kindName, kindName);
    return out;
}

// Which of b each item of a is (its index, or -1): the longest common
// subsequence, so that of two alike lines the one in the changed one's
// place is the one changed (Myers' diff, its edits bounded). Past the
// bound (an edit of most of a component) each item takes the first free
// alike one.
std::vector<qsizetype> matched(const std::vector<int> &a, const std::vector<int> &b)
{
    const qsizetype n = qsizetype(a.size());
    const qsizetype m = qsizetype(b.size());
    std::vector<qsizetype> out(size_t(n), -1);
    constexpr qsizetype MaxEdits = 1000;
    std::vector<std::vector<qsizetype>> trace; // trace[d][k + d]: the furthest x on diagonal k
    qsizetype found = -1;
    for (qsizetype d = 0; d <= std::min(n + m, MaxEdits) && found < 0; ++d) {
        std::vector<qsizetype> v(size_t(2 * d + 1));
        for (qsizetype k = -d; k <= d; k += 2) {
            qsizetype x = 0;
            if (d > 0) {
                const std::vector<qsizetype> &prev = trace.back();
                auto at = [&](qsizetype kk) { return prev[size_t(kk + d - 1)]; };
                x = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? at(k + 1) : at(k - 1) + 1;
            }
            qsizetype y = x - k;
            while (x < n && y < m && a[size_t(x)] == b[size_t(y)]) {
                ++x;
                ++y;
            }
            v[size_t(k + d)] = x;
            if (x >= n && y >= m)
                found = d;
        }
        trace.push_back(std::move(v));
    }
    if (found < 0) {
        QHash<int, QList<qsizetype>> free;
        for (qsizetype j = 0; j < m; ++j)
            free[b[size_t(j)]] << j;
        for (qsizetype i = 0; i < n; ++i) {
            QList<qsizetype> &alike = free[a[size_t(i)]];
            if (!alike.isEmpty())
                out[size_t(i)] = alike.takeFirst();
        }
        return out;
    }
    qsizetype x = n;
    qsizetype y = m;
    for (qsizetype d = found; d > 0; --d) {
        const std::vector<qsizetype> &prev = trace[size_t(d - 1)];
        auto at = [&](qsizetype kk) { return prev[size_t(kk + d - 1)]; };
        const qsizetype k = x - y;
        const bool down = k == -d || (k != d && at(k - 1) < at(k + 1));
        const qsizetype pk = down ? k + 1 : k - 1;
        const qsizetype px = at(pk);
        const qsizetype py = px - pk;
        // The snake after the edit: matched pairs.
        const qsizetype sx = down ? px : px + 1;
        const qsizetype sy = down ? py + 1 : py;
        while (x > sx && y > sy) {
            --x;
            --y;
            out[size_t(x)] = y;
        }
        x = px;
        y = py;
    }
    while (x > 0 && y > 0) {
        --x;
        --y;
        out[size_t(x)] = y;
    }
    return out;
}

class Writer
{
public:
    Writer(const QByteArray &baseText, const QHash<QByteArray, QByteArray> &unreadLines,
           const std::optional<QSet<QByteArray>> &changedUids = std::nullopt)
        : m_text(baseText), m_unreadLines(unreadLines),
          m_crlf(baseText.isEmpty() || baseText.contains("\r\n")), m_changedUids(changedUids)
    {
    }

    std::optional<QByteArray> write(icalcomponent *baseRoot, icalcomponent *edited)
    {
        m_out.reserve(m_text.size());
        const Block root = blocksOf(m_text);
        QList<const Block *> calendars;
        for (const Block &b : root.children)
            if (b.kind == "VCALENDAR")
                calendars << &b;
        if (calendars.isEmpty() || !baseRoot)
            return std::nullopt;
        // Several calendars in one file are read as the first: their
        // components are the tree's, their own lines stay as written.
        QList<const Block *> components;
        for (const Block *calendar : calendars)
            for (const Block &child : calendar->children)
                components << &child;
        Plan plan = planFor(components, baseRoot, edited, {"VCALENDAR"}, true);
        for (const Block::Item &item : root.items) {
            if (!item.child) {
                append(root.properties[item.index]);
                continue;
            }
            const Block &b = root.children[item.index];
            if (&b == calendars.first())
                writePatched(b, baseRoot, edited, plan, {"VCALENDAR"}, true);
            else if (b.kind == "VCALENDAR")
                writePatched(b, nullptr, nullptr, plan, {"VCALENDAR"}, false);
            else
                append(b.begin(), b.end());
        }
        if (m_unmapped)
            return std::nullopt;
        return m_out;
    }

    QByteArray wholeText(icalcomponent *c)
    {
        writeFresh(c, nullptr);
        return m_out;
    }

private:
    // What becomes of each block of a component's components, and where
    // the new ones go.
    struct Plan {
        struct Action {
            icalcomponent *base = nullptr;
            icalcomponent *edited = nullptr; // null: removed by the edit
            bool same = false;
        };
        QHash<const Block *, Action> actions; // blocks not named stay as written
        QHash<const Block *, QList<icalcomponent *>> before, after;
        QList<icalcomponent *> atEnd;
    };

    // top: the calendar's own components (an event's UID names them).
    Plan planFor(const QList<const Block *> &blocks, icalcomponent *base, icalcomponent *edited,
                 const QList<QByteArray> &kinds, bool top = false)
    {
        Plan plan;
        const QHash<icalcomponent *, const Block *> written = blocksOfTree(blocks, base);
        // A component read from no block the text is seen to hold: the text
        // is not understood as libical read it (a malformed line that begins
        // or ends a component), and no line of it can be told kept.
        m_unmapped = m_unmapped || written.size() != icalcomponent_count_components(base, ICAL_ANY_COMPONENT);
        const QList<icalcomponent *> baseChildren = childrenOf(base);
        const QList<icalcomponent *> editedChildren = childrenOf(edited);
        QSet<icalcomponent *> same;
        // A block as written, with CR LF line ends (none for a component
        // the text does not hold).
        const KeyOf writtenTextOf = [&](icalcomponent *b) {
            const Block *block = written.value(b);
            if (!block)
                return QByteArray();
            QByteArray raw = m_text.mid(block->begin(), block->end() - block->begin());
            if (!m_crlf)
                raw.replace("\n", "\r\n");
            return raw;
        };
        // An event of a UID the edit did not change is the same as its
        // base: no text is written to tell (thousands in one file).
        std::function<bool(icalcomponent *)> keptAsIs;
        if (top && m_changedUids)
            keptAsIs = [this](icalcomponent *e) {
                if (icalcomponent_isa(e) != ICAL_VEVENT_COMPONENT)
                    return false;
                const QByteArrayView uid = treeIdViewOf(e);
                return !uid.isEmpty() && !m_changedUids->contains(uid.toByteArray());
            };
        const QHash<icalcomponent *, icalcomponent *> paired =
            pairedWithBase(baseChildren, editedChildren, writtenTextOf, &same, keptAsIs);
        for (icalcomponent *b : baseChildren)
            if (const Block *block = written.value(b))
                plan.actions.insert(block, Plan::Action{b, nullptr, false});
        for (icalcomponent *e : editedChildren) {
            icalcomponent *b = paired.value(e);
            if (const Block *block = b ? written.value(b) : nullptr)
                plan.actions[block] = Plan::Action{b, e, same.contains(e)};
        }
        // New components go after the block of the one before them in the
        // tree, else before the block of the one after them.
        auto blockOf = [&](icalcomponent *e) -> const Block * {
            icalcomponent *b = paired.value(e);
            return b ? written.value(b) : nullptr;
        };
        for (qsizetype j = 0; j < editedChildren.size(); ++j) {
            icalcomponent *e = editedChildren[j];
            if (blockOf(e))
                continue;
            m_kindsOf.insert(e, kinds);
            const Block *anchor = nullptr;
            for (qsizetype k = j - 1; k >= 0 && !anchor; --k)
                anchor = blockOf(editedChildren[k]);
            if (anchor) {
                plan.after[anchor] << e;
                continue;
            }
            for (qsizetype k = j + 1; k < editedChildren.size() && !anchor; ++k)
                anchor = blockOf(editedChildren[k]);
            if (anchor)
                plan.before[anchor] << e;
            else
                plan.atEnd << e;
        }
        for (icalcomponent *b : baseChildren)
            m_baseBlocks.insert(b, written.value(b));
        return plan;
    }

    void append(qsizetype begin, qsizetype end)
    {
        m_out.append(QByteArrayView(m_text).sliced(begin, end - begin));
    }
    void append(const Line &line) { append(line.begin, line.end); }
    // A line taken from elsewhere in the file ends as the lines around it.
    void appendLine(const Line &line)
    {
        QByteArray text = m_text.mid(line.begin, line.end - line.begin);
        if (!text.endsWith('\n'))
            text += "\r\n";
        appendFresh(text);
    }
    void appendFresh(QByteArray text)
    {
        text.replace("\r\n", "\n");
        if (m_crlf)
            text.replace("\n", "\r\n");
        if (!m_out.isEmpty() && !m_out.endsWith('\n'))
            m_out.append(m_crlf ? "\r\n" : "\n");
        m_out.append(text);
    }

    // The texts of the properties libical reads a line as, alone in a
    // component of its kind (inside those around it).
    // A line written as libical writes one of the component's properties
    // (most are) is read as that one, without a parse.
    QList<QByteArray> readAlone(const Line &line, const QList<QByteArray> &kinds,
                                const QSet<QByteArray> &known)
    {
        QByteArray raw = m_text.mid(line.begin, line.end - line.begin);
        raw.replace("\r\n", "\n");
        raw.replace("\n", "\r\n");
        if (!raw.endsWith("\r\n"))
            raw += "\r\n";
        if (known.contains(raw))
            return {raw};
        QByteArray text;
        for (const QByteArray &kind : kinds)
            text += "BEGIN:" + kind + "\r\n";
        text += raw;
        for (qsizetype i = kinds.size(); i-- > 0;)
            text += "END:" + kinds[i] + "\r\n";
        QList<QByteArray> out;
        std::unique_ptr<icalcomponent, decltype(&icalcomponent_free)> root(IcalReader::parse(text),
                                                                           &icalcomponent_free);
        icalcomponent *c = root.get();
        for (qsizetype depth = 1; c && depth < kinds.size(); ++depth)
            c = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT);
        if (!c)
            return out;
        for (icalproperty *p : propertiesOf(c))
            out << IcalLineEditor::textOf(p);
        return out;
    }

    void writeFreshProperty(icalproperty *p)
    {
        if (icalproperty_isa(p) == ICAL_XLICERROR_PROPERTY) {
            // A line libical could not read, as it was written; none such
            // is known: the file is never written (see IcalEventFile).
            const QByteArray written = m_unreadLines.value(takenText(icalproperty_as_ical_string_r(p)));
            if (!written.isEmpty())
                appendFresh(written);
            return;
        }
        appendFresh(withEscapes(IcalLineEditor::textOf(p)));
    }

    // A line as written and the properties libical reads it as, in order.
    struct Borrowable {
        const Line *line = nullptr;
        QList<QByteArray> read;
    };
    using BorrowedLines = QHash<QByteArray, Borrowable>; // by the first property read

    // A component the base has no block for: libical's text, but lines and
    // blocks the file writes for the same properties and components of its
    // series (its UID as written, the alarms it copied) are taken as written.
    void writeFresh(icalcomponent *c, const BorrowedLines *lines,
                    const QHash<QByteArray, const Block *> *blocks = nullptr)
    {
        Borrowed borrowed;
        if (!lines) {
            borrowed = borrowedFor(c);
            lines = &borrowed.lines;
            blocks = &borrowed.blocks;
        }
        appendFresh("BEGIN:" + kindName(c) + "\r\n");
        const QList<icalproperty *> properties = propertiesOf(c);
        QList<QByteArray> texts;
        for (icalproperty *p : properties)
            texts << IcalLineEditor::textOf(p);
        for (qsizetype i = 0; i < properties.size();) {
            // A line read as several properties (EXDATE:a,b) stands for them
            // where they follow one another.
            const auto it = lines->constFind(texts[i]);
            if (it != lines->cend() && texts.mid(i, it->read.size()) == it->read) {
                appendLine(*it->line);
                i += it->read.size();
                continue;
            }
            writeFreshProperty(properties[i]);
            ++i;
        }
        for (icalcomponent *child : childrenOf(c)) {
            if (const Block *block = blocks ? blocks->value(IcalLineEditor::textOf(child)) : nullptr) {
                appendFresh(m_text.mid(block->begin(), block->end() - block->begin()));
                continue;
            }
            const BorrowedLines none;
            writeFresh(child, &none, nullptr);
        }
        appendFresh("END:" + kindName(c) + "\r\n");
    }

    struct Borrowed {
        BorrowedLines lines;
        QHash<QByteArray, const Block *> blocks;
    };
    Borrowed borrowedFor(icalcomponent *c)
    {
        Borrowed out;
        const QByteArray id = treeIdOf(c);
        if (id.isEmpty() || icalcomponent_isa(c) == ICAL_VTIMEZONE_COMPONENT)
            return out;
        const QList<QByteArray> kinds = m_kindsOf.value(c) + QList<QByteArray>{kindName(c)};
        for (auto it = m_baseBlocks.cbegin(); it != m_baseBlocks.cend(); ++it) {
            const Block *block = it.value();
            if (!block || kindName(it.key()) != kindName(c) || treeIdOf(it.key()) != id)
                continue;
            const QSet<QByteArray> known = textsOf(it.key());
            for (const Line &line : block->properties) {
                const QList<QByteArray> read = readAlone(line, kinds, known);
                if (!read.isEmpty() && !out.lines.contains(read.first()))
                    out.lines.insert(read.first(), Borrowable{&line, read});
            }
            const QHash<icalcomponent *, const Block *> children =
                blocksOfTree(listOf(block->children), it.key());
            for (auto child = children.cbegin(); child != children.cend(); ++child)
                out.blocks.insert(IcalLineEditor::textOf(child.key()), child.value());
        }
        return out;
    }

    static QSet<QByteArray> textsOf(icalcomponent *c)
    {
        QSet<QByteArray> out;
        for (icalproperty *p : propertiesOf(c))
            out.insert(IcalLineEditor::textOf(p));
        return out;
    }

    static QList<const Block *> listOf(const QList<Block> &blocks)
    {
        QList<const Block *> out;
        for (const Block &b : blocks)
            out << &b;
        return out;
    }

    // A block whose component the edit changed: its lines the edit kept as
    // written, the lines of what it changed replaced in their place, new
    // lines after the last property line.
    void writePatched(const Block &block, icalcomponent *base, icalcomponent *edited, const Plan &plan,
                      const QList<QByteArray> &kinds, bool patchProperties)
    {
        append(block.beginLine);
        // The property lines: kept, or replaced by the new lines of the same name.
        QList<bool> kept(block.properties.size(), true);
        QHash<qsizetype, QList<icalproperty *>> replacing;
        QList<icalproperty *> added;
        if (patchProperties && edited) {
            const QList<icalproperty *> properties = propertiesOf(edited);
            // The properties each line is read as, in the file's order,
            // against the edited component's, in its order.
            QHash<QByteArray, int> ids;
            auto idOf = [&](const QByteArray &text) {
                auto it = ids.constFind(text);
                return it != ids.cend() ? *it : *ids.insert(text, int(ids.size()));
            };
            std::vector<int> editedIds;
            QSet<QByteArray> known;
            for (icalproperty *p : properties) {
                const QByteArray text = IcalLineEditor::textOf(p);
                editedIds.push_back(idOf(text));
                known.insert(text);
            }
            std::vector<int> lineIds;
            std::vector<qsizetype> lineOf;
            QList<QList<QByteArray>> lineTexts;
            for (qsizetype i = 0; i < block.properties.size(); ++i) {
                // A line libical reads nothing of stays.
                lineTexts << readAlone(block.properties[i], kinds, known);
                for (const QByteArray &text : std::as_const(lineTexts.last())) {
                    lineIds.push_back(idOf(text));
                    lineOf.push_back(i);
                }
            }
            const std::vector<qsizetype> match = matched(lineIds, editedIds);
            // A line stays when the edit kept every property it is read as.
            QList<bool> written(properties.size(), false);
            for (size_t a = 0; a < lineIds.size(); ++a)
                if (match[a] < 0)
                    kept[lineOf[a]] = false;
            for (size_t a = 0; a < lineIds.size(); ++a)
                if (kept[lineOf[a]])
                    written[match[a]] = true;
            QList<qsizetype> removed;
            for (qsizetype i = 0; i < block.properties.size(); ++i)
                if (!kept[i])
                    removed << i;
            for (qsizetype i = 0; i < properties.size(); ++i) {
                if (written[i])
                    continue;
                const QByteArray name = propertyName(properties[i]);
                qsizetype place = -1;
                for (qsizetype r : std::as_const(removed)) {
                    if (block.properties[r].name() == name) {
                        place = r;
                        break;
                    }
                }
                if (place >= 0) {
                    removed.removeOne(place);
                    replacing[place] << properties[i];
                } else {
                    added << properties[i];
                }
            }
            firstLinesFirst(block, lineTexts, properties, kept, replacing, added);
        }
        const Plan childPlan = edited && base && block.kind != "VCALENDAR"
                                   ? planFor(listOf(block.children), base, edited, kinds)
                                   : Plan{};
        const Plan &children = block.kind == "VCALENDAR" ? plan : childPlan;
        qsizetype lastProperty = -1;
        for (qsizetype i = 0; i < block.items.size(); ++i)
            if (!block.items[i].child)
                lastProperty = i;
        auto writeAdded = [&] {
            for (icalproperty *p : std::as_const(added))
                writeFreshProperty(p);
            added.clear();
        };
        if (lastProperty < 0)
            writeAdded();
        for (qsizetype i = 0; i < block.items.size(); ++i) {
            const Block::Item &item = block.items[i];
            if (!item.child) {
                if (kept[item.index])
                    append(block.properties[item.index]);
                for (icalproperty *p : replacing.value(item.index))
                    writeFreshProperty(p);
                if (i == lastProperty)
                    writeAdded();
                continue;
            }
            const Block &child = block.children[item.index];
            for (icalcomponent *c : children.before.value(&child))
                writeFresh(c, nullptr);
            writeChild(child, children, kinds);
            for (icalcomponent *c : children.after.value(&child))
                writeFresh(c, nullptr);
        }
        if (patchProperties)
            for (icalcomponent *c : children.atEnd)
                writeFresh(c, nullptr);
        if (block.endLine)
            append(*block.endLine);
    }

    // A property a component holds once (RFC 5545 3.6.1) written on several
    // lines is read by its first, by every reader: the edit's first of that
    // name goes on the first of those lines, its second on the second, ...
    // (the matching may have paired an unchanged later line with the first).
    static void firstLinesFirst(const Block &block, const QList<QList<QByteArray>> &lineTexts,
                                const QList<icalproperty *> &properties, QList<bool> &kept,
                                QHash<qsizetype, QList<icalproperty *>> &replacing,
                                QList<icalproperty *> &added)
    {
        static const QSet<QByteArray> once = {
            "DTSTAMP",       "UID",      "CLASS",         "CREATED",  "DESCRIPTION", "DTSTART", "GEO",
            "LAST-MODIFIED", "LOCATION", "ORGANIZER",     "PRIORITY", "SEQUENCE",    "STATUS",  "SUMMARY",
            "TRANSP",        "URL",      "RECURRENCE-ID", "DTEND",    "DURATION",    "RRULE"};
        QHash<QByteArray, QList<qsizetype>> linesOf;
        for (qsizetype i = 0; i < block.properties.size(); ++i) {
            const QByteArray name = block.properties[i].name();
            if (once.contains(name))
                linesOf[name] << i;
        }
        for (auto it = linesOf.cbegin(); it != linesOf.cend(); ++it) {
            const QList<qsizetype> &lines = it.value();
            if (lines.size() < 2)
                continue;
            // Only lines each read as that one property.
            if (std::any_of(lines.begin(), lines.end(),
                            [&](qsizetype i) { return lineTexts[i].size() != 1; }))
                continue;
            QList<icalproperty *> wanted;
            for (icalproperty *p : properties)
                if (propertyName(p) == it.key())
                    wanted << p;
            QList<qsizetype> places;
            for (qsizetype i : lines) {
                QList<icalproperty *> &at = replacing[i];
                const bool replaced = std::any_of(
                    at.begin(), at.end(), [&](icalproperty *p) { return propertyName(p) == it.key(); });
                at.removeIf([&](icalproperty *p) { return wanted.contains(p); });
                if (kept[i] || replaced)
                    places << i;
            }
            added.removeIf([&](icalproperty *p) { return wanted.contains(p); });
            for (qsizetype j = 0; j < std::max(places.size(), wanted.size()); ++j) {
                if (j >= places.size()) {
                    added << wanted[j];
                    continue;
                }
                const qsizetype line = places[j];
                kept[line] =
                    j < wanted.size() && IcalLineEditor::textOf(wanted[j]) == lineTexts[line].first();
                if (j < wanted.size() && !kept[line])
                    replacing[line] << wanted[j];
            }
        }
    }

    void writeChild(const Block &child, const Plan &plan, const QList<QByteArray> &kinds)
    {
        const auto action = plan.actions.constFind(&child);
        if (action == plan.actions.cend()) {
            append(child.begin(), child.end()); // not the tree's: as written
            return;
        }
        if (!action->edited)
            return; // removed
        if (action->same) {
            append(child.begin(), child.end());
            return;
        }
        writePatched(child, action->base, action->edited, plan, kinds + QList<QByteArray>{child.kind}, true);
    }

    const QByteArray &m_text;
    const QHash<QByteArray, QByteArray> &m_unreadLines;
    const bool m_crlf;
    QByteArray m_out;
    bool m_unmapped = false;
    std::optional<QSet<QByteArray>> m_changedUids;
    // The kinds around a new component, and the block of each base component.
    QHash<icalcomponent *, QList<QByteArray>> m_kindsOf;
    QHash<icalcomponent *, const Block *> m_baseBlocks;
};
} // namespace

// A property's text is that of a copy: libical writes some values of a
// tree it read otherwise than the same values copied (an X- value's
// escaped comma), and an edit works on a copy. A component's is not (a
// file of thousands would be copied whole): one told apart so is written
// line by line, its lines kept all the same.
QByteArray IcalLineEditor::textOf(icalproperty *p)
{
    icalvalue *value = icalproperty_get_value(p);
    if (!needsEscape(p) && !(value && icalvalue_isa(value) == ICAL_X_VALUE))
        return takenText(icalproperty_as_ical_string_r(p));
    icalproperty *copy = icalproperty_new_clone(p);
    if (needsEscape(copy))
        markTrashedChars(copy);
    QByteArray out = takenText(icalproperty_as_ical_string_r(copy));
    icalproperty_free(copy);
    return out;
}

QByteArray IcalLineEditor::textOf(icalcomponent *c)
{
    if (!anyNeedsEscape(c))
        return takenText(icalcomponent_as_ical_string_r(c));
    icalcomponent *copy = icalcomponent_new_clone(c);
    markAll(copy);
    QByteArray out = takenText(icalcomponent_as_ical_string_r(copy));
    icalcomponent_free(copy);
    return out;
}

std::optional<QByteArray> IcalLineEditor::write(const QByteArray &baseText, icalcomponent *baseRoot,
                                                icalcomponent *edited,
                                                const QHash<QByteArray, QByteArray> &unreadLines,
                                                const std::optional<QSet<QByteArray>> &changedUids)
{
    Writer writer(baseText, unreadLines, changedUids);
    return writer.write(baseRoot, edited);
}

QByteArray IcalLineEditor::wholeText(icalcomponent *root, const QHash<QByteArray, QByteArray> &unreadLines)
{
    const QByteArray none;
    Writer writer(none, unreadLines);
    return writer.wholeText(root);
}
