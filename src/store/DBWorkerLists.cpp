// The task lists, their sort orders and the hidden-task filter of DBWorker.

#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/ThreadPriority.h"
#include "platform/UserDefaults.h"
#include "platform/objectstore/ColumnScan.h"
#include "store/DBWorker.h"
#include "store/DatedKey.h"
#include "store/DayBounds.h"
#include "store/EntityCategory.h"
#include "store/EntityContacts.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "store/SavedRecordLog.h"
#include "store/StoreHooks.h"
#include "store/StoreStacks.h"
#include "store/TaskCalendarVisibility.h"
#include "store/TaskValues.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTimer>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <system_error>

std::vector<EntityTask *> DBWorker::tasksWhere(const std::function<bool(const EntityTask *)> &keep)
{
    std::vector<EntityTask *> out;
    ObjectStore *s = DBWorker::store();
    if (!s)
        return out;
    for (EntityTask *t : s->all<EntityTask>())
        if (keep(t))
            out.push_back(t);
    return out;
}

namespace
{

// Stable sort on keys computed once per element.
template <class T, class Key, class Less>
void sortByKey(std::vector<T *> &items, const std::function<Key(const T *)> &keyOf, Less less)
{
    std::vector<std::pair<Key, T *>> keyed;
    keyed.reserve(items.size());
    for (T *t : items)
        keyed.emplace_back(keyOf(t), t);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [&](const auto &a, const auto &b) { return less(a.first, b.first); });
    for (size_t i = 0; i < items.size(); ++i)
        items[i] = keyed[i].second;
}

// The task fields the lists read, straight from the store's columns: a list
// tests every task, but touches a task's record only when it keeps it.
struct TaskColumns {
    using A = EntityTask::Attr;
    using R = EntityTask::Rel;
    ColumnScan scan;
    NumberColumn::Values status, type, someday, start, due, expiration, position, priority;
    TextColumn::Values title, calendar;
    Record *const *category;
    Record *const *project;
    Record *const *delegate;

    const ObjectStore &store;

    explicit TaskColumns(const ObjectStore &s)
        : scan(s, EntityTask::EntityIndex), status(scan.numbers(A::status)), type(scan.numbers(A::type)),
          someday(scan.numbers(A::dueSomeDay)), start(scan.numbers(A::startDate)),
          due(scan.numbers(A::dueDate)), expiration(scan.numbers(A::expirationDate)),
          position(scan.numbers(A::position)), priority(scan.numbers(A::priority)),
          title(scan.texts(A::title)), calendar(scan.texts(A::typeCalendarID)),
          category(scan.links(R::category)), project(scan.links(R::project)),
          delegate(scan.links(R::delegateToUser)), store(s)
    {
    }
    EntityTask *task(quint32 slot) const { return static_cast<EntityTask *>(scan.record(slot)); }
    static std::optional<qint64> date(const NumberColumn::Values &column, quint32 slot)
    {
        const qint64 v = column[slot];
        return v == AttributeColumns::Absent ? std::nullopt : std::optional<qint64>(v);
    }
    bool done(quint32 i) const
    {
        return taskStatusFromNumber(ColumnScan::whole(status[i])) == TaskStatus::Done;
    }
    bool isSomeday(quint32 i) const { return ColumnScan::whole(someday[i]) != 0; }
    TaskType typeOf(quint32 i) const { return taskTypeFromNumber(ColumnScan::whole(type[i])); }
    // The title order as a number per slot (see TitleRanks), made on demand;
    // nullptr while the ranks prepared at open are still being made, so
    // that a list never waits for them (it compares the titles instead,
    // which gives the same order).
    const quint32 *titleRanks() const;

private:
    mutable const quint32 *m_ranks = nullptr;
    mutable bool m_ranksAsked = false;
};

// The keys of the sorts, read either from the columns (rows are picked, in
// store order) or from a given list of records (rows are its indexes).
struct SlotSource {
    static constexpr bool RowsInStoreOrder = true;
    const TaskColumns &c;
    const std::vector<quint32> &picked;
    const quint32 *ranks = c.titleRanks();
    bool ranked() const { return ranks != nullptr; }
    // Orders as the titles do (compareTitles), equal for equal titles.
    quint32 titleRank(size_t r) const { return ranks[picked[r]]; }
    size_t size() const { return picked.size(); }
    std::optional<qint64> due(size_t r) const { return TaskColumns::date(c.due, picked[r]); }
    std::optional<qint64> start(size_t r) const { return TaskColumns::date(c.start, picked[r]); }
    TaskType type(size_t r) const { return c.typeOf(picked[r]); }
    bool someday(size_t r) const { return c.isSomeday(picked[r]); }
    const QString &title(size_t r) const { return c.title[picked[r]]; }
    // Primary-key order: picked are in it.
    qint64 order(size_t r) const { return picked[r]; }
    EntityTask *task(size_t r) const { return c.task(picked[r]); }
};

// What a list's order reads of its picked rows, copied with their title
// ranks: the order is made on another thread while the store goes on.
struct CopiedSource {
    static constexpr bool RowsInStoreOrder = true;
    std::vector<quint32> picked;
    std::vector<qint64> dues;
    std::vector<quint8> marks; // Due, ToDo, Someday
    std::vector<quint32> ranks;
    enum : quint8 { Due = 1, ToDo = 2, Someday = 4 };
    static constexpr bool ranked() { return true; }
    quint32 titleRank(size_t r) const { return ranks[r]; }
    size_t size() const { return picked.size(); }
    std::optional<qint64> due(size_t r) const
    {
        return marks[r] & Due ? std::optional<qint64>(dues[r]) : std::nullopt;
    }
    // Only whether it is a to-do is kept: the due order asks no more.
    TaskType type(size_t r) const { return marks[r] & ToDo ? TaskType::ToDo : TaskType::Appointment; }
    bool someday(size_t r) const { return marks[r] & Someday; }
    // Never read: ranked.
    const QString &title(size_t) const
    {
        static const QString none;
        return none;
    }
    qint64 order(size_t r) const { return picked[r]; }
};

struct RecordSource {
    static constexpr bool RowsInStoreOrder = false;
    const std::vector<EntityTask *> &tasks;
    static constexpr bool ranked() { return false; }
    quint32 titleRank(size_t) const { return 0; }
    size_t size() const { return tasks.size(); }
    std::optional<qint64> due(size_t r) const { return tasks[r]->dateMSecs(EntityTask::Attr::dueDate); }
    std::optional<qint64> start(size_t r) const { return tasks[r]->dateMSecs(EntityTask::Attr::startDate); }
    TaskType type(size_t r) const { return tasks[r]->type(); }
    bool someday(size_t r) const { return tasks[r]->dueSomeDay(); }
    const QString &title(size_t r) const { return tasks[r]->textRef(EntityTask::Attr::title); }
    qint64 order(size_t r) const { return tasks[r]->primaryKey(); }
    EntityTask *task(size_t r) const { return tasks[r]; }
};

// A title order: absent first, then the plain comparison; 0 for equal.
int compareTitles(const QString &a, const QString &b)
{
    if (a.isNull() || b.isNull())
        return int(b.isNull()) - int(a.isNull());
    return QString::compare(a, b);
}

// The first eight UTF-16 units of a title packed into two numbers: where
// they differ they decide the title order, so a sort whose keys tie often
// reads the full texts only for titles that share their start.
struct TitleHead {
    quint64 head = 0, tail = 0;
    quint8 state = 0; // 0: not taken, 1: absent, 2: present

    static TitleHead of(const QString &t)
    {
        TitleHead h;
        h.state = t.isNull() ? 1 : 2;
        const qsizetype n = t.size();
        const QChar *c = t.constData();
        for (int i = 0; i < 4; ++i)
            h.head = (h.head << 16) | (i < n ? c[i].unicode() : 0u);
        for (int i = 4; i < 8; ++i)
            h.tail = (h.tail << 16) | (i < n ? c[i].unicode() : 0u);
        return h;
    }
    // Negative, 0 or positive like compareTitles; 0 also when undecided.
    static int compare(const TitleHead &a, const TitleHead &b)
    {
        if (!a.state || !b.state)
            return 0;
        if (a.state != b.state)
            return a.state < b.state ? -1 : 1;
        if (a.head != b.head)
            return a.head < b.head ? -1 : 1;
        if (a.tail != b.tail)
            return a.tail < b.tail ? -1 : 1;
        return 0;
    }
};

// A title's next eight UTF-16 units (from unit `from` on) packed into two
// numbers, missing units as 0, and how the title goes on (rest(from)): 0
// absent, 1-9 it ends after 0-8 of these units, 10 it goes on past them.
// Titles that agree on their first `from` units order as these keys do
// where the keys differ (a title that is the start of another first, as
// compareTitles has it); equal keys that do not go on mean equal titles.
// Ties are broken by tag. 32 bytes: a sort of a million titles keeps its
// keys in one array of less than 32 MB.
struct TitleChunk {
    static constexpr quint32 GoesOn = 10;
    // Left uninitialised until start(): large arrays of them are made at
    // once and filled in one pass.
    quint64 head, tail;
    const QChar *data; // the title's units (nullptr: absent)
    quint32 size;
    quint32 tag;

    void start(const QString &title, quint32 t, quint32 from = 0)
    {
        tag = t;
        size = quint32(title.size());
        data = title.isNull() ? nullptr : title.constData();
        take(from);
    }
    void take(quint32 from)
    {
        if (!data) {
            head = tail = 0;
            return;
        }
        quint64 h = 0, t = 0;
        for (quint32 i = from; i < from + 4; ++i)
            h = (h << 16) | (i < size ? data[i].unicode() : 0u);
        for (quint32 i = from + 4; i < from + 8; ++i)
            t = (t << 16) | (i < size ? data[i].unicode() : 0u);
        head = h;
        tail = t;
    }
    quint32 rest(quint32 from) const { return data ? std::min<quint32>(size - from, 9) + 1 : 0; }
    bool sameStart(const TitleChunk &o, quint32 from) const
    {
        return head == o.head && tail == o.tail && rest(from) == o.rest(from);
    }
    // The order of keys taken at `from`.
    struct Less {
        quint32 from;
        bool operator()(const TitleChunk &a, const TitleChunk &b) const
        {
            if (a.head != b.head)
                return a.head < b.head;
            if (a.tail != b.tail)
                return a.tail < b.tail;
            const quint32 x = a.rest(from), y = b.rest(from);
            if (x != y)
                return x < y;
            return a.tag < b.tag;
        }
    };
};
static_assert(sizeof(TitleChunk) == 32);

// Sorts keys made by start() into title order, equal titles by tag: eight
// units at a time, each run of titles that agree so far ordered by their
// next eight (a comparison of whole texts reads each one from its start
// again and jumps between distant texts for every pair). starts[k], if
// given (zeroed), tells whether keys[k] begins a new title. The titles may
// be known to agree on their first `from` units (start() took from there).
void sortByTitle(TitleChunk *keys, quint32 n, char *starts = nullptr, quint32 from = 0)
{
    if (!n)
        return;
    if (starts)
        starts[0] = 1;
    struct Run {
        quint32 begin, end, from;
    };
    // Most sorts (a few rows of one instant) need no run beyond the first.
    std::vector<Run> runs;
    for (Run run{0, n, from};;) {
        if (run.from > from) {
            // The texts lie apart: each is asked for a few keys ahead.
            constexpr quint32 Ahead = 8;
            for (quint32 k = run.begin; k < run.end; ++k) {
                if (k + Ahead < run.end)
                    __builtin_prefetch(keys[k + Ahead].data + run.from);
                keys[k].take(run.from);
            }
        }
        std::sort(keys + run.begin, keys + run.end, TitleChunk::Less{run.from});
        for (quint32 k = run.begin; k < run.end;) {
            quint32 j = k + 1;
            while (j < run.end && keys[j].sameStart(keys[k], run.from))
                ++j;
            if (k > run.begin && starts)
                starts[k] = 1;
            if (j - k > 1 && keys[k].rest(run.from) == TitleChunk::GoesOn)
                runs.push_back({k, j, run.from + 8});
            k = j;
        }
        if (runs.empty())
            return;
        run = runs.back();
        runs.pop_back();
    }
}

// The title order of every task slot of one load of a store, kept between
// list queries: equal titles have equal ranks, a smaller rank orders first
// (compareTitles). A query renews only the slots whose title changed since
// the last one, each placed between its neighbours' ranks; the titles are
// held, so unchanged text data means an unchanged title. The ranks are 4
// bytes, spread evenly over their range: a renewed title finds room.
class TitleRanks
{
public:
    // Ranks every title of the store's tasks on a thread of its own, from
    // copies of the titles (a title set meanwhile keeps the copy's text
    // alive); the next query takes them and renews what changed since.
    void prepare(const TaskColumns &c)
    {
        m_copying.reset();
        if (m_prepared.valid())
            m_prepared.wait();
        rankBeside(held(c));
    }

    // The same, the titles copied a part at a time between the loop's
    // events (a million of them hold the loop a long moment): pending()
    // meanwhile. A title set meanwhile is renewed by the next query, as one
    // set while the ranks are made; a store closed or reloaded meanwhile
    // ends the copy.
    void prepareInSteps(ObjectStore *store)
    {
        if (m_prepared.valid())
            m_prepared.wait();
        const TaskColumns c(*store);
        auto copy = std::make_shared<Copy>();
        copy->store = store;
        copy->ranking.load = store->loadId();
        copy->ranking.version = c.title.version();
        m_copying = copy;
        copyStep(copy);
    }

    // Whether the ranks begun by prepare() are still being made.
    bool pending() const
    {
        return m_copying || (m_prepared.valid() &&
                             m_prepared.wait_for(std::chrono::seconds(0)) != std::future_status::ready);
    }

    const quint32 *of(const TaskColumns &c)
    {
        const quint32 n = c.scan.size();
        if (m_prepared.valid()) {
            Ranking r = m_prepared.get();
            if (r.load == c.store.loadId() && r.held.size() <= n && m_load != r.load)
                install(std::move(r));
        }
        if (c.store.loadId() != m_load || n < m_held.size()) {
            rebuild(c);
            return m_rank.data();
        }
        renewSome(c, std::numeric_limits<size_t>::max());
        return m_rank.data();
    }

    // Renews the ranks of at most `most` of the titles set since the last
    // query (the first ones, by slot); true when none is left. A query
    // renews the rest.
    bool renewSome(const TaskColumns &c, size_t most)
    {
        const quint32 n = c.scan.size();
        if (m_load != c.store.loadId() || n < m_held.size() || m_prepared.valid() || m_copying)
            return true; // made afresh or taken in by the next query
        // No title set since the last query (a new version otherwise): the
        // ranks hold without reading the titles.
        if (n == m_held.size() && c.title.version() == m_version)
            return true;
        std::vector<quint32> changed;
        for (quint32 i = 0; i < n; ++i) {
            if (i < m_held.size() && sameText(m_held[i], c.title[i]))
                continue;
            // The same words in another text (the store shares equal
            // titles once it indexes them): the rank holds, and the held
            // copy is let go.
            if (i < m_held.size() && sameWords(m_held[i], c.title[i]))
                m_held[i] = c.title[i];
            else
                changed.push_back(i);
        }
        if (changed.size() <= most) {
            renew(c, changed, n);
            m_version = c.title.version();
            return true;
        }
        // The first ones: every slot below the last of them that changed
        // is among them, new slots included.
        changed.resize(most);
        renew(c, changed, std::max(quint32(m_held.size()), changed.back() + 1));
        return false;
    }

private:
    static bool sameText(const QString &held, const QString &now)
    {
        return held.constData() == now.constData() && held.size() == now.size() &&
               held.isNull() == now.isNull();
    }
    static bool sameWords(const QString &held, const QString &now)
    {
        return held.isNull() == now.isNull() && held == now;
    }

    // The room the per-slot vectors keep for slots to come: grown by a few
    // thousand new tasks, a full one moves to fresh memory whose pages the
    // window's thread then faults in, a long moment in a virtual machine.
    // Room never written takes no memory.
    static size_t withRoom(size_t n) { return n + n / 2 + 4096; }

    // The ranks of every held title, made from nothing else.
    struct Ranking {
        quint64 load = 0;
        quint64 version = 0;
        std::vector<QString> held;
        std::vector<quint32> rank;
        std::vector<quint32> sorted;
    };

    struct Copy {
        ObjectStore *store; // compared only, until found open
        Ranking ranking;
        quint32 next = 0;
    };

    // Ranks them on a thread of its own.
    void rankBeside(Ranking r)
    {
        try {
            m_prepared = std::async(std::launch::async, [r = std::move(r)]() mutable {
                // A list asked for meanwhile orders its own rows.
                ThreadPriority::lowerForBackgroundWork();
                rankAll(r);
                return std::move(r);
            });
        } catch (const std::system_error &) {
            // No thread: the first query ranks them.
        }
    }

    void copyStep(const std::shared_ptr<Copy> &copy)
    {
        if (m_copying != copy)
            return; // another open began meanwhile
        ObjectStore *s = DBWorker::store();
        if (s != copy->store || !s->isOpen() || s->loadId() != copy->ranking.load) {
            m_copying.reset();
            return;
        }
        constexpr quint32 Step = 65536; // some milliseconds
        const TaskColumns c(*s);
        const quint32 n = c.scan.size();
        std::vector<QString> &held = copy->ranking.held;
        if (held.capacity() < n)
            held.reserve(withRoom(n));
        held.resize(n);
        const quint32 end = std::min(n, copy->next + Step);
        for (quint32 i = copy->next; i < end; ++i)
            held[i] = c.title[i];
        copy->next = end;
        if (end < n) {
            QTimer::singleShot(0, QCoreApplication::instance(), [this, copy] { copyStep(copy); });
            return;
        }
        m_copying.reset();
        rankBeside(std::move(copy->ranking));
    }

    static Ranking held(const TaskColumns &c)
    {
        Ranking r;
        r.load = c.store.loadId();
        r.version = c.title.version();
        r.held.reserve(withRoom(c.scan.size()));
        r.held.resize(c.scan.size());
        for (quint32 i = 0; i < c.scan.size(); ++i)
            r.held[i] = c.title[i];
        return r;
    }

    // A title's bucket by its first unit: absent, empty, then each unit.
    static constexpr quint32 Buckets = 2 + 0x10000;
    static quint32 bucketOf(const QString &title)
    {
        return title.isNull() ? 0 : title.isEmpty() ? 1 : 2 + title.front().unicode();
    }

    // The ranks of every held title: the slots put in buckets by their
    // first unit (in slot order), then each bucket sorted on the units after
    // it (see sortByTitle): only one bucket's keys are made at a time, so
    // ranking takes little more memory than it keeps.
    static void rankAll(Ranking &r)
    {
        const auto n = quint32(r.held.size());
        // begin[b]: where bucket b begins in sorted; begin[b + 1] where it ends.
        std::vector<quint32> begin(Buckets + 1, 0);
        for (const QString &t : r.held)
            ++begin[bucketOf(t) + 1];
        quint32 largest = 0;
        for (quint32 b = 0; b < Buckets; ++b) {
            largest = std::max(largest, begin[b + 1]);
            begin[b + 1] += begin[b];
        }
        r.sorted.reserve(withRoom(n));
        r.rank.reserve(withRoom(n));
        r.sorted.resize(n);
        r.rank.resize(n);
        {
            std::vector<quint32> next(begin.begin(), begin.end() - 1);
            for (quint32 i = 0; i < n; ++i)
                r.sorted[next[bucketOf(r.held[i])]++] = i;
        }
        const auto keys = std::make_unique_for_overwrite<TitleChunk[]>(largest);
        std::vector<char> starts;
        quint32 distinct = 0; // ranks 1, 2, ... first; spread at the end
        for (quint32 b = 0; b < Buckets; ++b) {
            const quint32 from = begin[b], to = begin[b + 1];
            if (from == to)
                continue;
            if (b < 2) { // all absent or all empty: one title
                ++distinct;
                for (quint32 k = from; k < to; ++k)
                    r.rank[r.sorted[k]] = distinct;
                continue;
            }
            const quint32 m = to - from;
            for (quint32 k = 0; k < m; ++k)
                keys[k].start(r.held[r.sorted[from + k]], r.sorted[from + k], 1);
            starts.assign(m, 0);
            sortByTitle(keys.get(), m, starts.data(), 1);
            for (quint32 k = 0; k < m; ++k) {
                distinct += quint32(starts[k]);
                r.sorted[from + k] = keys[k].tag;
                r.rank[keys[k].tag] = distinct;
            }
        }
        const auto gap = quint32(std::numeric_limits<quint32>::max() / (quint64(distinct) + 1));
        for (quint32 &rank : r.rank)
            rank *= gap;
    }

    void install(Ranking &&r)
    {
        m_load = r.load;
        m_version = r.version;
        m_held = std::move(r.held);
        m_rank = std::move(r.rank);
        m_sorted = std::move(r.sorted);
    }

    void rebuild(const TaskColumns &c)
    {
        Ranking r = held(c);
        rankAll(r);
        install(std::move(r));
    }

    // Gives the changed slots (ascending; those past m_held new) the ranks
    // of their titles without ranking the others again, reading only a few
    // of their titles: the changed ones are taken out of m_sorted, sorted
    // by title, each found in it by a search from the last one's place and
    // given its equal's rank or one between its neighbours, and merged back
    // in. Where a gap has too few free ranks, every rank is spread afresh
    // from the merged order (as rankAll spreads them), no title compared.
    // The slots from m_held's size to n are new; every changed one below n
    // is in changed.
    void renew(const TaskColumns &c, const std::vector<quint32> &changed, quint32 n)
    {
        if (changed.empty())
            return;
        const auto old = quint32(m_held.size());
        if (changed.front() < old)
            takeOut(changed, old);
        if (m_held.capacity() < n) {
            m_held.reserve(withRoom(n));
            m_rank.reserve(withRoom(n));
            m_sorted.reserve(withRoom(n));
        }
        m_held.resize(n);
        m_rank.resize(n, 0);
        const auto m = quint32(changed.size());
        const auto keys = std::make_unique_for_overwrite<TitleChunk[]>(m);
        for (quint32 k = 0; k < m; ++k) {
            m_held[changed[k]] = c.title[changed[k]];
            keys[k].start(m_held[changed[k]], changed[k]);
        }
        std::vector<char> starts(m, 0);
        sortByTitle(keys.get(), m, starts.data());

        // Each changed title's place: its equal's rank, or its gap (the
        // first held title after it, at) and its number among the new
        // titles of that gap (1, 2, ...). As one number, ordered as the
        // titles are: the rank of the title before the gap above, the
        // number below (an equal's rank above, nothing below).
        std::vector<quint64> place(m);
        struct Gap {
            quint32 at;    // in m_sorted
            quint32 count; // new titles in it
            quint32 first; // the first of them in keys
        };
        std::vector<Gap> gaps;
        const quint32 held = quint32(m_sorted.size());
        bool roomy = true;
        quint32 at = 0;
        for (quint32 k = 0; k < m; ++k) {
            if (!starts[k]) {
                place[k] = place[k - 1];
                continue;
            }
            const QString &title = m_held[keys[k].tag];
            at = firstNotBefore(at, title);
            if (at < held && compareTitles(m_held[m_sorted[at]], title) == 0) {
                place[k] = quint64(m_rank[m_sorted[at]]) << 32;
                continue;
            }
            if (gaps.empty() || gaps.back().at != at)
                gaps.push_back({at, 0, k});
            Gap &gap = gaps.back();
            ++gap.count;
            const quint64 before = at == 0 ? 0 : m_rank[m_sorted[at - 1]];
            const quint64 after = at == held ? quint64(1) << 32 : m_rank[m_sorted[at]];
            roomy = roomy && after - before > gap.count;
            place[k] = (before << 32) | gap.count;
        }
        if (roomy) {
            // Each gap's new titles spread evenly between its neighbours.
            for (const Gap &gap : gaps) {
                const quint64 before = gap.at == 0 ? 0 : m_rank[m_sorted[gap.at - 1]];
                const quint64 after = gap.at == held ? quint64(1) << 32 : m_rank[m_sorted[gap.at]];
                for (quint32 k = gap.first; k < m && (place[k] >> 32) == before && quint32(place[k]); ++k)
                    place[k] = (before + (after - before) * quint32(place[k]) / (gap.count + 1)) << 32;
            }
        }
        // The changed slots merged in, from the back: by place (an
        // unchanged slot's is its rank above), then slot. Each one's place
        // among the unchanged is searched for back from the last one's, so
        // that a few changed slots cost little more than moving those after
        // them.
        const auto goesAfter = [&](quint32 slot, quint32 k) {
            const quint64 q = quint64(m_rank[slot]) << 32;
            return q > place[k] || (q == place[k] && slot > keys[k].tag);
        };
        m_sorted.resize(n);
        for (quint32 s = held, w = n, k = m; k-- > 0;) {
            quint32 hi = s, step = 1;
            while (hi >= step && goesAfter(m_sorted[hi - step], k)) {
                hi -= step;
                step *= 2;
            }
            quint32 lo = hi >= step ? hi - step + 1 : 0;
            while (lo < hi) {
                const quint32 mid = lo + (hi - lo) / 2;
                if (goesAfter(m_sorted[mid], k))
                    hi = mid;
                else
                    lo = mid + 1;
            }
            std::move_backward(m_sorted.begin() + lo, m_sorted.begin() + s, m_sorted.begin() + w);
            w -= s - lo;
            s = lo;
            m_sorted[--w] = keys[k].tag;
        }
        if (roomy) {
            for (quint32 k = 0; k < m; ++k)
                m_rank[keys[k].tag] = quint32(place[k] >> 32);
            return;
        }
        // Ranks 1, 2, ... by place, then spread as rankAll spreads them.
        quint32 distinct = 0;
        quint64 last = 0;
        for (quint32 j = 0, k = 0; j < n; ++j) {
            const quint32 slot = m_sorted[j];
            const quint64 p = k < m && slot == keys[k].tag ? place[k++] : quint64(m_rank[slot]) << 32;
            distinct += quint32(j == 0 || p != last);
            last = p;
            m_rank[slot] = distinct;
        }
        const auto gap = quint32(std::numeric_limits<quint32>::max() / (quint64(distinct) + 1));
        for (quint32 &rank : m_rank)
            rank *= gap;
    }

    // Takes the changed slots below old (held so far) out of m_sorted: each
    // found by its rank, those after it moved up.
    void takeOut(const std::vector<quint32> &changed, quint32 old)
    {
        const auto byRank = [&](quint32 a, quint32 b) {
            return m_rank[a] != m_rank[b] ? m_rank[a] < m_rank[b] : a < b;
        };
        std::vector<quint32> at;
        for (quint32 i : changed) {
            if (i >= old)
                break;
            const auto it = std::lower_bound(m_sorted.begin(), m_sorted.end(), i, byRank);
            if (it != m_sorted.end() && *it == i)
                at.push_back(quint32(it - m_sorted.begin()));
        }
        if (at.empty())
            return;
        std::sort(at.begin(), at.end());
        auto w = m_sorted.begin() + at.front();
        for (size_t j = 0; j < at.size(); ++j) {
            const auto end = j + 1 < at.size() ? m_sorted.begin() + at[j + 1] : m_sorted.end();
            w = std::move(m_sorted.begin() + at[j] + 1, end, w);
        }
        m_sorted.erase(w, m_sorted.end());
    }

    // The first place in m_sorted, from `from` on, whose title does not
    // order before title: searched in steps doubling from `from`, the
    // changed titles coming in order.
    quint32 firstNotBefore(quint32 from, const QString &title) const
    {
        const auto before = [&](quint32 k) { return compareTitles(m_held[m_sorted[k]], title) < 0; };
        const auto held = quint32(m_sorted.size());
        quint32 lo = from, step = 1;
        while (lo + step <= held && before(lo + step - 1)) {
            lo += step;
            step *= 2;
        }
        quint32 hi = std::min(held, lo + step);
        while (lo < hi) {
            const quint32 mid = lo + (hi - lo) / 2;
            if (before(mid))
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }

    quint64 m_load = 0;
    quint64 m_version = 0;         // of the title column the ranks were made from
    std::vector<QString> m_held;   // per slot: the title its rank is for
    std::vector<quint32> m_rank;   // per slot; 0: none yet
    std::vector<quint32> m_sorted; // slots by rank, then slot
    std::future<Ranking> m_prepared;
    std::shared_ptr<Copy> m_copying; // titles being copied in steps
};

// The lists run on the main thread only.
TitleRanks &titleRanks()
{
    static TitleRanks ranks;
    return ranks;
}

// The lists run on the main thread only.
bool g_ranksHeld = false;

const quint32 *TaskColumns::titleRanks() const
{
    if (!m_ranksAsked) {
        m_ranksAsked = true;
        TitleRanks &ranks = ::titleRanks();
        m_ranks = ranks.pending() || g_ranksHeld ? nullptr : ranks.of(*this);
    }
    return m_ranks;
}

// Rows ordered by a key and then, on ties, by title and store order. A row's
// title is read when its key ties, unless its head was taken beforehand:
// rows whose keys and heads tie are sorted by store order first, and each
// such run then by full title, its texts read while they are in cache.
template <class Source, class Key> std::vector<quint32> orderRows(const Source &src, std::vector<Key> &keys)
{
    const auto byTitle = [&](const Key &a, const Key &b) {
        if (const int c = compareTitles(src.title(a.row), src.title(b.row)))
            return c < 0;
        return src.order(a.row) < src.order(b.row); // a total order
    };
    std::sort(keys.begin(), keys.end(), [&](const Key &a, const Key &b) {
        if (a.less(b))
            return true;
        if (b.less(a))
            return false;
        if (const int h = TitleHead::compare(a.title, b.title))
            return h < 0;
        if (a.title.state && b.title.state)
            return src.order(a.row) < src.order(b.row);
        return byTitle(a, b);
    });
    const auto sameRun = [](const Key &a, const Key &b) {
        return a.title.state && b.title.state && !a.less(b) && !b.less(a) &&
               TitleHead::compare(a.title, b.title) == 0;
    };
    for (size_t i = 0; i < keys.size();) {
        size_t j = i + 1;
        while (j < keys.size() && sameRun(keys[i], keys[j]))
            ++j;
        if (j - i > 1)
            std::sort(keys.begin() + long(i), keys.begin() + long(j), byTitle);
        i = j;
    }
    std::vector<quint32> rows;
    rows.reserve(keys.size());
    for (const Key &k : keys)
        rows.push_back(k.row);
    return rows;
}

// Rows whose titles alone decide (see orderRows), appended to out.
template <class Source>
void appendByTitle(const Source &src, const std::vector<quint32> &rows, std::vector<quint32> &out)
{
    if constexpr (Source::RowsInStoreOrder) {
        if (src.ranked()) {
            // Title rank, then store order (the row's), packed in one
            // number: no text read.
            std::vector<quint64> keyed;
            keyed.reserve(rows.size());
            for (quint32 r : rows)
                keyed.push_back((quint64(src.titleRank(r)) << 32) | r);
            std::sort(keyed.begin(), keyed.end());
            for (const quint64 k : keyed)
                out.push_back(quint32(k));
            return;
        }
        // Rows ascending are in store order: the row breaks ties.
        const auto keys = std::make_unique_for_overwrite<TitleChunk[]>(rows.size());
        for (size_t k = 0; k < rows.size(); ++k)
            keys[k].start(src.title(rows[k]), rows[k]);
        sortByTitle(keys.get(), quint32(rows.size()));
        for (size_t k = 0; k < rows.size(); ++k)
            out.push_back(keys[k].tag);
        return;
    }
    struct Key {
        quint32 row;
        TitleHead title;
        bool less(const Key &) const { return false; }
    };
    std::vector<Key> keys;
    keys.reserve(rows.size());
    for (quint32 r : rows)
        keys.push_back({r, TitleHead::of(src.title(r))});
    const auto sorted = orderRows(src, keys);
    out.insert(out.end(), sorted.begin(), sorted.end());
}

// Dated rows (DatedKey) by a date key and, where it ties, a second date
// descending, then title and store order; a title is read only when both
// dates tie.
template <class Source>
void appendByDate(const Source &src, std::vector<DatedKey> &keys, std::vector<quint32> &out)
{
    if (keys.empty())
        return;
    DatedKey::sort(keys);
    // Without ranks, where each row's title lies is taken first, in store
    // order (the title column is read front to back); the runs of rows
    // whose dates tie then read their titles from there (dates tie often:
    // most rows may be compared by title). Only a pointer a row: a list of a
    // million rows maps little fresh memory for it.
    std::unique_ptr<const QString *[]> titleAt;
    if constexpr (Source::RowsInStoreOrder) {
        if (!src.ranked()) {
            titleAt = std::make_unique_for_overwrite<const QString *[]>(src.size());
            for (size_t r = 0; r < src.size(); ++r)
                titleAt[r] = &src.title(r);
        }
    }
    // Rows whose dates both tie: by title, then store order.
    const auto byTitle = [&](const DatedKey &a, const DatedKey &b) {
        if (src.ranked()) {
            const quint32 x = src.titleRank(a.row), y = src.titleRank(b.row);
            if (x != y)
                return x < y;
        } else if (const int c = compareTitles(src.title(a.row), src.title(b.row))) {
            return c < 0;
        }
        return src.order(a.row) < src.order(b.row); // a total order
    };
    std::vector<TitleChunk> titles;
    for (size_t i = 0; i < keys.size();) {
        size_t j = i + 1;
        while (j < keys.size() && keys[j].sameDates(keys[i]))
            ++j;
        if (j - i > 1) {
            if constexpr (Source::RowsInStoreOrder) {
                if (titleAt) {
                    // The radix sort is stable: rows ascending, in store
                    // order, so the row breaks ties. The keys are made run by
                    // run, each title asked for a few rows ahead.
                    constexpr size_t Step = 8;
                    titles.resize(j - i);
                    for (size_t k = i; k < j; ++k) {
                        if (k + 3 * Step < j)
                            __builtin_prefetch(&titleAt[keys[k + 3 * Step].row]);
                        if (k + 2 * Step < j)
                            __builtin_prefetch(titleAt[keys[k + 2 * Step].row]);
                        if (k + Step < j)
                            __builtin_prefetch(titleAt[keys[k + Step].row]->constData());
                        titles[k - i].start(*titleAt[keys[k].row], keys[k].row);
                    }
                    sortByTitle(titles.data(), quint32(j - i));
                    for (size_t k = i; k < j; ++k)
                        keys[k].row = titles[k - i].tag;
                    i = j;
                    continue;
                }
            }
            std::sort(keys.begin() + long(i), keys.begin() + long(j), byTitle);
        }
        i = j;
    }
    for (const DatedKey &k : keys)
        out.push_back(k.row);
}

// The order of the fetch "dueDate descending (none last), title ascending"
// followed by the due-date re-sort, on precomputed keys: dated tasks by
// effective due date, ties by due date descending and title; then the
// undated Someday tasks, then the other undated ones, each by title.
template <class Source> std::vector<quint32> dueOrderRows(const Source &src)
{
    std::vector<DatedKey> dated;
    std::vector<quint32> someday, other;
    dated.reserve(src.size());
    DayBounds::EndOfDayCache days;
    for (size_t i = 0; i < src.size(); ++i) {
        if (const auto due = src.due(i))
            dated.push_back(DatedKey::of(src.type(i) == TaskType::ToDo ? days.endOfDayMSecs(*due) : *due,
                                         *due, quint32(i)));
        else
            (src.someday(i) ? someday : other).push_back(quint32(i));
    }
    std::vector<quint32> rows;
    rows.reserve(src.size());
    appendByDate(src, dated, rows);
    appendByTitle(src, someday, rows);
    appendByTitle(src, other, rows);
    return rows;
}

// By title, ties in the given order.
template <class Source> std::vector<quint32> titleOrderRows(const Source &src)
{
    std::vector<quint32> all(src.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = quint32(i);
    std::vector<quint32> rows;
    rows.reserve(all.size());
    appendByTitle(src, all, rows);
    return rows;
}

// Title order, then the scheduled-date re-sort: by (scheduled date, title);
// tasks without a scheduled date last, by title.
template <class Source> std::vector<quint32> scheduledOrderRows(const Source &src)
{
    std::vector<DatedKey> dated;
    std::vector<quint32> undated;
    dated.reserve(src.size());
    DayBounds::EndOfDayCache days;
    for (size_t i = 0; i < src.size(); ++i) {
        std::optional<qint64> scheduled;
        switch (src.type(i)) {
        case TaskType::EmailCall:
            scheduled = src.due(i);
            break;
        case TaskType::Appointment:
            scheduled = src.start(i);
            break;
        default:
            if (const auto start = src.start(i))
                scheduled = days.endOfDayMSecs(*start);
        }
        if (scheduled)
            dated.push_back(DatedKey::of(*scheduled, *scheduled, quint32(i)));
        else
            undated.push_back(quint32(i));
    }
    std::vector<quint32> rows;
    rows.reserve(src.size());
    appendByDate(src, dated, rows);
    appendByTitle(src, undated, rows);
    return rows;
}

template <class Source> std::vector<EntityTask *> tasksOf(const Source &src, const std::vector<quint32> &rows)
{
    std::vector<EntityTask *> out;
    out.reserve(rows.size());
    for (size_t r : rows)
        out.push_back(src.task(r));
    return out;
}

// How far ahead a pass over slots in list order asks for what it reads next:
// the slots lie anywhere in columns of many megabytes.
constexpr size_t ReadAhead = 16;

// The picked slot of each row, in the rows' place.
std::vector<quint32> slotsOf(const std::vector<quint32> &picked, std::vector<quint32> rows)
{
    for (size_t k = 0; k < rows.size(); ++k) {
        if (k + ReadAhead < rows.size())
            __builtin_prefetch(picked.data() + rows[k + ReadAhead]);
        rows[k] = picked[rows[k]];
    }
    return rows;
}

std::vector<EntityTask *> tasksAt(const TaskColumns &c, const std::vector<quint32> &picked)
{
    std::vector<EntityTask *> out;
    out.reserve(picked.size());
    Record *const *records = c.scan.records();
    for (size_t k = 0; k < picked.size(); ++k) {
        if (k + ReadAhead < picked.size())
            __builtin_prefetch(records + picked[k + ReadAhead]);
        out.push_back(static_cast<EntityTask *>(records[picked[k]]));
    }
    return out;
}

void sortByDate(std::vector<EntityTask *> &tasks, int attr)
{
    // Ascending, absent first (as the store orders an absent value).
    sortByKey<EntityTask, std::optional<qint64>>(
        tasks, [attr](const EntityTask *t) { return t->dateMSecs(attr); },
        [](const std::optional<qint64> &a, const std::optional<qint64> &b) {
            if (!a || !b)
                return !a && b;
            return *a < *b;
        });
}

// Slots ascending by a column's value (absent first), ties in slot order.
void sortSlotsBy(std::vector<quint32> &picked, const NumberColumn::Values &column)
{
    // Absent is the least value, so the raw values order as wanted.
    std::vector<std::pair<qint64, quint32>> keyed;
    keyed.reserve(picked.size());
    for (quint32 s : picked)
        keyed.emplace_back(column[s], s);
    std::sort(keyed.begin(), keyed.end());
    for (size_t i = 0; i < picked.size(); ++i)
        picked[i] = keyed[i].second;
}

// The first instant after today: "by the end of today" is before it.
qint64 tomorrowStart()
{
    return DayBounds::dayOf(Clock::now()).next;
}

bool isDone(const EntityTask *t)
{
    return t->status() == TaskStatus::Done;
}

// Which list a task slot belongs in, before the calendar choice and any
// filter: the lists pick with these and countTaskLists counts with them.
struct ListMembers {
    const TaskColumns &c;
    const qint64 tomorrow = tomorrowStart();

    bool inbox(quint32 i) const
    {
        return !c.done(i) && !c.isSomeday(i) && c.start[i] == AttributeColumns::Absent &&
               c.typeOf(i) == TaskType::ToDo;
    }
    bool today(quint32 i) const
    {
        if (c.done(i) || c.isSomeday(i))
            return false;
        const TaskType type = c.typeOf(i);
        if (type == TaskType::EmailCall)
            return c.due[i] != AttributeColumns::Absent && c.due[i] < tomorrow;
        if (type == TaskType::ToDo || type == TaskType::Appointment)
            return c.start[i] != AttributeColumns::Absent && c.start[i] < tomorrow;
        return false;
    }
    bool scheduled(quint32 i) const
    {
        if (c.done(i) || c.isSomeday(i))
            return false;
        const TaskType type = c.typeOf(i);
        const bool hasDue = c.due[i] != AttributeColumns::Absent;
        if (type == TaskType::ToDo || type == TaskType::Appointment)
            return c.start[i] != AttributeColumns::Absent && hasDue && c.start[i] >= tomorrow;
        if (type == TaskType::EmailCall)
            return hasDue && c.due[i] >= tomorrow;
        return false;
    }
    bool someday(quint32 i) const
    {
        const TaskType type = c.typeOf(i);
        return (type == TaskType::ToDo || type == TaskType::EmailCall) && !c.done(i) && c.isSomeday(i);
    }
    bool withCategory(quint32 i) const { return c.category[i] && !c.done(i); }
    bool withDelegate(quint32 i) const { return c.delegate[i] && !c.done(i); }
    bool notDone(quint32 i) const { return !c.done(i); }
    bool done(quint32 i) const { return c.done(i) && c.expiration[i] != AttributeColumns::Absent; }
};

bool meetsAll(const std::vector<TaskPredicate> &conditions, const EntityTask *t)
{
    for (const auto &c : conditions)
        if (!c(t))
            return false;
    return true;
}

// The picked of the visible tasks that meet `keep` (on the columns) and every
// condition (on the record), in store order.
template <class Keep>
std::vector<quint32> visibleSlots(const TaskColumns &c, const Keep &keep,
                                  const std::vector<TaskPredicate> &conditions = {})
{
    const TaskCalendarVisibility visibility;
    std::vector<quint32> out;
    const quint32 n = c.scan.size();
    for (quint32 i = 0; i < n; ++i) {
        if (!c.scan.record(i) || !keep(i) || !visibility.visible(c.calendar[i]))
            continue;
        if (!conditions.empty() && !meetsAll(conditions, c.task(i)))
            continue;
        out.push_back(i);
    }
    return out;
}

// The visible tasks that meet keep(columns, slot), in store order.
template <class Keep> std::vector<EntityTask *> visibleTasksWhere(const Keep &keep)
{
    ObjectStore *s = DBWorker::store();
    if (!s)
        return {};
    const TaskColumns c(*s);
    return tasksAt(c, visibleSlots(c, [&](quint32 i) { return keep(c, i); }));
}

// The visible tasks of one list, in store order.
std::vector<EntityTask *> visibleMembers(bool (ListMembers::*member)(quint32) const)
{
    ObjectStore *s = DBWorker::store();
    if (!s)
        return {};
    const TaskColumns c(*s);
    const ListMembers in{c};
    return tasksAt(c, visibleSlots(c, [&](quint32 i) { return (in.*member)(i); }));
}

// Ranks of texts: equal texts share one, a smaller one orders first
// (`before`); the distinct texts alone are sorted (names repeat a lot).
class TextRanks
{
public:
    quint32 idOf(const QString &text)
    {
        const auto it = m_ids.constFind(text);
        if (it != m_ids.constEnd())
            return *it;
        const auto id = quint32(m_texts.size());
        m_ids.insert(text, id);
        m_texts.push_back(text);
        return id;
    }
    template <class Before> std::vector<quint32> ranks(const Before &before) const
    {
        std::vector<quint32> order(m_texts.size());
        for (quint32 i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(),
                  [&](quint32 a, quint32 b) { return before(m_texts[a], m_texts[b]); });
        std::vector<quint32> rank(order.size());
        for (quint32 k = 0; k < order.size(); ++k)
            rank[order[k]] = k;
        return rank;
    }

private:
    QHash<QString, quint32> m_ids;
    std::vector<QString> m_texts;
};

// Contacts in the order sortContacta gives the contacts of
// selectContactsWithPredicates (a stable sort by full name, empty first,
// after one by first name, absent first, of the contacts in store order),
// as one sort on numbers: the ranks of the full and first names, then the
// primary key. The names are read a part at a time if need be (add): ten
// thousand contacts' took longer than a frame.
class NameRankOrder
{
public:
    explicit NameRankOrder(std::vector<EntityContacts *> contacts)
        : m_contacts(std::move(contacts)), m_order(StoreHooks::displayOrder())
    {
        m_keys.reserve(m_contacts.size());
    }
    // Reads the names of the next contacts until keep() says no (asked
    // every few of them); true once all are read.
    template <class Keep> bool add(const Keep &keep)
    {
        constexpr size_t Between = 64;
        for (size_t n = 0; m_keys.size() < m_contacts.size(); ++n) {
            if (n % Between == 0 && n > 0 && !keep())
                return false;
            EntityContacts *contact = m_contacts[m_keys.size()];
            const QString first = contact->text(EntityContacts::Attr::firstName);
            m_keys.push_back({m_fullNames.idOf(contact->fullName(m_order)),
                              first.isNull() ? 0 : m_firstNames.idOf(first) + 1, contact->primaryKey(),
                              contact});
        }
        return true;
    }
    std::vector<EntityContacts *> finish()
    {
        add([] { return true; });
        // Plain text order; an empty full name first as sortContacta has it
        // (it is "" then, before any other text anyway).
        const auto before = [](const QString &a, const QString &b) { return QString::compare(a, b) < 0; };
        const auto fullRank = m_fullNames.ranks(before);
        const auto firstRank = m_firstNames.ranks(before);
        for (Key &k : m_keys) {
            k.full = fullRank[k.full];
            k.first = k.first ? firstRank[k.first - 1] + 1 : 0;
        }
        std::sort(m_keys.begin(), m_keys.end(), [](const Key &a, const Key &b) {
            if (a.full != b.full)
                return a.full < b.full;
            if (a.first != b.first)
                return a.first < b.first;
            return a.pk < b.pk;
        });
        std::vector<EntityContacts *> out;
        out.reserve(m_keys.size());
        for (const Key &k : m_keys)
            out.push_back(k.contact);
        return out;
    }

private:
    struct Key {
        quint32 full, first; // ids, then ranks; a first name: 0 when absent
        qint64 pk;
        EntityContacts *contact;
    };
    std::vector<EntityContacts *> m_contacts;
    int m_order;
    TextRanks m_fullNames, m_firstNames;
    std::vector<Key> m_keys;
};

// The place of every record of a kind in an order that depends only on a
// few of its text attributes and its keys (a contact's names, a project's
// title), per slot: kept while the kind's arrays, those columns, its size
// and `extra` stay as they are, so a list groups by it without sorting the
// headers or hashing a task's link.
class SlotRanks
{
public:
    static constexpr quint32 None = std::numeric_limits<quint32>::max();
    using Order = std::function<std::vector<Record *>(const ObjectStore &)>;

    // What an order is made from: the order holds while it stays the same.
    struct Source {
        const AttributeColumns *columns = nullptr;
        quint64 load = 0;
        quint32 size = 0;
        quint64 extra = 0;
        std::vector<quint64> versions;
        bool operator==(const Source &) const = default;
    };

    SlotRanks(int entity, std::vector<int> attrs, Order order)
        : m_entity(entity), m_attrs(std::move(attrs)), m_order(std::move(order))
    {
    }
    Source sourceNow(const ObjectStore &s, quint64 extra) const
    {
        const ColumnScan scan(s, m_entity);
        Source now{&s.columns(m_entity), s.loadId(), scan.size(), extra, {}};
        now.versions.reserve(m_attrs.size());
        for (int a : m_attrs)
            now.versions.push_back(scan.texts(a).version());
        return now;
    }
    bool holds(const Source &now) const { return m_source.columns && now == m_source; }
    // Per slot of the kind: its place in the order (None: no live record then).
    const std::vector<quint32> &ranks(const ObjectStore &s, quint64 extra)
    {
        Source now = sourceNow(s, extra);
        if (!holds(now))
            take(std::move(now), m_order(s));
        return m_rank;
    }
    // The order made (elsewhere) from `source`, all the kind's live records.
    void take(Source source, std::vector<Record *> inOrder)
    {
        m_source = std::move(source);
        m_inOrder = std::move(inOrder);
        m_rank.assign(m_source.size, None);
        for (size_t i = 0; i < m_inOrder.size(); ++i)
            m_rank[m_inOrder[i]->slot()] = quint32(i);
    }
    // The next ranks() makes the order afresh (a record was found without a
    // place: one brought back to life by an undo).
    void forget() { m_source.columns = nullptr; }
    // The record at a place of the order last made.
    Record *at(quint32 rank) const { return m_inOrder[rank]; }
    size_t size() const { return m_inOrder.size(); }

private:
    int m_entity;
    std::vector<int> m_attrs;
    Order m_order;
    Source m_source;
    std::vector<Record *> m_inOrder;
    std::vector<quint32> m_rank;
};

// Every contact in the order of the Delegated list's groups (by its names
// in the display order, see inContactOrder); the lists run on the main
// thread only.
SlotRanks &contactRanks()
{
    static SlotRanks ranks(EntityContacts::EntityIndex,
                           {EntityContacts::Attr::firstName, EntityContacts::Attr::lastName},
                           [](const ObjectStore &s) {
                               std::vector<Record *> out;
                               for (EntityContacts *c :
                                    NameRankOrder(s.all<EntityContacts>().toVector()).finish())
                                   out.push_back(c);
                               return out;
                           });
    return ranks;
}

// Every project in the order of allProjects (by title).
SlotRanks &projectRanks()
{
    static SlotRanks ranks(EntityProject::EntityIndex, {EntityProject::Attr::title},
                           [](const ObjectStore &s) {
                               auto projects = s.all<EntityProject>().toVector();
                               DBWorker::sortByText(projects, EntityProject::Attr::title);
                               return std::vector<Record *>(projects.begin(), projects.end());
                           });
    return ranks;
}

enum class ListKind { Today, Scheduled, Someday, NotDone };

// The order of each list without a filter as last made, kept while the
// store, the day and the calendar choice stay as they were: Not Done, its
// groupings and Delegated share one, and a list asked for again (a reload
// after something else changed, the badge's) is not ordered again.
struct KeptOrder {
    quint64 load = 0;
    quint64 changeCount = 0;
    SavedRecordLog::Point saved;
    bool clean = false; // nothing unsaved when it was made
    qint64 tomorrow = 0;
    std::optional<TaskCalendarVisibility> visibility;
    // Shared with the callers: a list of a million tasks is not copied.
    std::shared_ptr<const std::vector<quint32>> ordered;

    // Made from the store as it is: no change since, or only saves that
    // wrote no task (the launch's upkeep of other records).
    bool holds(const ObjectStore &s) const
    {
        if (s.loadId() != load)
            return false;
        if (s.changeCount() == changeCount)
            return true;
        if (!clean || s.hasChanges())
            return false;
        const auto written = SavedRecordLog::savedSince(&s, saved);
        return written && std::none_of(written->begin(), written->end(), [](const Record *r) {
                   return r->entityIndex() == EntityTask::EntityIndex;
               });
    }
    // Made, and still good for a list asked for now.
    bool holds(const ObjectStore &s, qint64 tomorrowNow, const TaskCalendarVisibility &visibilityNow) const
    {
        return visibility && tomorrow == tomorrowNow && visibility->sameChoice(visibilityNow) && holds(s);
    }
    // What an order made from the store as it is now is made from.
    static KeptOrder of(const ObjectStore &s, qint64 tomorrow, TaskCalendarVisibility visibility)
    {
        KeptOrder kept;
        kept.load = s.loadId();
        kept.changeCount = s.changeCount();
        kept.saved = SavedRecordLog::now(&s);
        kept.clean = !s.hasChanges();
        kept.tomorrow = tomorrow;
        kept.visibility = std::move(visibility);
        return kept;
    }
};

// The lists run on the main thread only.
KeptOrder &keptOrder(ListKind kind)
{
    static KeptOrder kept[4];
    return kept[size_t(kind)];
}

std::vector<quint32> orderedSlotsOnce(const TaskColumns &c, ListKind kind,
                                      const std::vector<TaskPredicate> &conditions, qint64 tomorrow);

// A list's tasks in its order, as picked.
std::shared_ptr<const std::vector<quint32>> orderedSlots(const TaskColumns &c, ListKind kind,
                                                         const QVariantMap &filter = {})
{
    const auto conditions = DBWorker::predicateTasks(filter);
    const qint64 tomorrow = tomorrowStart();
    if (!conditions.empty())
        return std::make_shared<const std::vector<quint32>>(orderedSlotsOnce(c, kind, conditions, tomorrow));
    KeptOrder &kept = keptOrder(kind);
    TaskCalendarVisibility visibility;
    if (kept.holds(c.store, tomorrow, visibility))
        return kept.ordered;
    kept = KeptOrder::of(c.store, tomorrow, std::move(visibility));
    kept.ordered =
        std::make_shared<const std::vector<quint32>>(orderedSlotsOnce(c, kind, conditions, tomorrow));
    return kept.ordered;
}

// The Not Done order made ahead (prepareNotDoneOrder): its rows copied on
// the window's thread, ordered on another, kept once back if the store is
// still as they were copied from.
struct OrderAhead {
    std::future<std::vector<quint32>> ordered;
    KeptOrder made; // what it is made from, without it
};

// The lists run on the main thread only.
OrderAhead &notDoneAhead()
{
    static OrderAhead ahead;
    return ahead;
}

std::vector<quint32> orderedSlotsOnce(const TaskColumns &c, ListKind kind,
                                      const std::vector<TaskPredicate> &conditions, qint64 tomorrow)
{
    const ListMembers in{c, tomorrow};
    std::vector<quint32> picked;
    switch (kind) {
    case ListKind::Today:
        picked = visibleSlots(
            c, [&](quint32 i) { return in.today(i); }, conditions);
        return slotsOf(picked, dueOrderRows(SlotSource{c, picked}));
    case ListKind::Scheduled:
        picked = visibleSlots(
            c, [&](quint32 i) { return in.scheduled(i); }, conditions);
        return slotsOf(picked, scheduledOrderRows(SlotSource{c, picked}));
    case ListKind::Someday:
        picked = visibleSlots(
            c, [&](quint32 i) { return in.someday(i); }, conditions);
        return slotsOf(picked, titleOrderRows(SlotSource{c, picked}));
    case ListKind::NotDone:
        picked = visibleSlots(
            c, [&](quint32 i) { return in.notDone(i); }, conditions);
        return slotsOf(picked, dueOrderRows(SlotSource{c, picked}));
    }
    return picked;
}

std::vector<EntityTask *> orderedList(ListKind kind, const QVariantMap &filter = {})
{
    ObjectStore *s = DBWorker::store();
    if (!s)
        return {};
    const TaskColumns c(*s);
    return tasksAt(c, *orderedSlots(c, kind, filter));
}

// Appends one group: a separator before it unless it is the first.
template <class Header>
void appendGroup(TaskList &out, const Header &header, const std::vector<EntityTask *> &tasks)
{
    if (tasks.empty())
        return;
    if (!out.empty())
        out.emplace_back(EntitySeperator());
    out.emplace_back(header);
    for (EntityTask *t : tasks)
        out.emplace_back(t);
}

// Tasks in groups: group[k] is the group of ordered[k] (-1: none). Appends
// the non-empty groups in group order, each with its tasks in the list's
// order, a separator before each group unless it comes first; headerOf(g)
// gives a group's header. Every row is laid out at once and each task put
// straight at its place (a list may have a million rows: no copy of them).
template <class HeaderOf>
void appendGroups(TaskList &out, const TaskColumns &c, const std::vector<quint32> &ordered,
                  const std::vector<int> &group, size_t groups, const HeaderOf &headerOf)
{
    std::vector<size_t> count(groups, 0);
    for (int g : group)
        if (g >= 0)
            ++count[size_t(g)];
    // Where each group's tasks begin (0: an empty group); the rows between
    // are separators (what a new row holds) and headers.
    std::vector<size_t> next(groups, 0);
    size_t at = out.size();
    for (size_t g = 0; g < groups; ++g) {
        if (!count[g])
            continue;
        at += at > 0 ? 2 : 1;
        next[g] = at;
        at += count[g];
    }
    // Room for the closing separator the callers add.
    out.reserve(at + 1);
    out.resize(at);
    for (size_t g = 0; g < groups; ++g)
        if (count[g])
            out[next[g] - 1] = headerOf(g);
    Record *const *records = c.scan.records();
    for (size_t k = 0; k < ordered.size(); ++k) {
        if (k + ReadAhead < ordered.size())
            __builtin_prefetch(records + ordered[k + ReadAhead]);
        if (group[k] >= 0)
            out[next[size_t(group[k])]++] = static_cast<EntityTask *>(records[ordered[k]]);
    }
}

// One pass over the ordered tasks: bucket by group, then emit the groups in
// header order (a group's tasks keep the list's order).
TaskList grouped(int mode, ListKind kind)
{
    TaskList out;
    ObjectStore *s = DBWorker::store();
    if (!s)
        return out;
    const TaskColumns c(*s);
    const auto kept = orderedSlots(c, kind);
    const std::vector<quint32> &ordered = *kept;
    if (mode == 0 || mode == 1) {
        // Per slot of the header kind: its group (the header's place).
        std::vector<Record *> headers;
        const std::vector<quint32> *groupOfSlot = nullptr;
        std::vector<quint32> categoryGroups;
        if (mode == 0) {
            for (EntityCategory *cat : DBWorker::allCategories(-1))
                headers.push_back(cat);
            categoryGroups.assign(ColumnScan(*s, EntityCategory::EntityIndex).size(), SlotRanks::None);
            for (size_t i = 0; i < headers.size(); ++i)
                categoryGroups[headers[i]->slot()] = quint32(i);
            groupOfSlot = &categoryGroups;
        } else {
            SlotRanks &projects = projectRanks();
            groupOfSlot = &projects.ranks(*s, 0);
            // Every task's project has its place, or the order is made afresh.
            for (quint32 slot : ordered)
                if (const Record *p = c.project[slot]; p && (*groupOfSlot)[p->slot()] == SlotRanks::None) {
                    projects.forget();
                    groupOfSlot = &projects.ranks(*s, 0);
                    break;
                }
            headers.reserve(projects.size());
            for (size_t i = 0; i < projects.size(); ++i)
                headers.push_back(projects.at(quint32(i)));
        }
        Record *const *links = mode == 0 ? c.category : c.project;
        // The last group holds the tasks without one.
        const auto without = quint32(headers.size());
        std::vector<int> group(ordered.size());
        for (size_t k = 0; k < ordered.size(); ++k) {
            const Record *key = links[ordered[k]];
            const quint32 g = key ? (*groupOfSlot)[key->slot()] : without;
            group[k] = int(g == SlotRanks::None ? without : g);
        }
        appendGroups(out, c, ordered, group, headers.size() + 1, [&](size_t g) -> TaskListItem {
            if (g == headers.size())
                return EntityNotValue(mode == 0 ? EntityNotValue::Kind::NoCategory
                                                : EntityNotValue::Kind::NoProject);
            if (mode == 0)
                return static_cast<EntityCategory *>(headers[g]);
            return static_cast<EntityProject *>(headers[g]);
        });
    } else if (mode == 2) {
        std::vector<int> group(ordered.size());
        for (size_t k = 0; k < ordered.size(); ++k) {
            const TaskPriority p = taskPriorityFromNumber(ColumnScan::whole(c.priority[ordered[k]]));
            group[k] = isValidTaskPriority(p) ? storedNumber(p) : -1;
        }
        appendGroups(out, c, ordered, group, 4,
                     [](size_t g) -> TaskListItem { return taskPriorityFromNumber(qint64(g)); });
    }
    if (!out.empty())
        out.emplace_back(EntitySeperator());
    return out;
}
} // namespace

void DBWorker::prepareListQueries(ObjectStore *store, bool inSteps)
{
    if (!store || !store->isOpen())
        return;
    if (inSteps && QCoreApplication::instance())
        titleRanks().prepareInSteps(store);
    else
        titleRanks().prepare(TaskColumns(*store));
}

void DBWorker::holdListTitleRanks(bool held)
{
    g_ranksHeld = held;
}

bool DBWorker::listTitleRanksPending()
{
    return titleRanks().pending();
}

const quint32 *DBWorker::taskTitleRanks()
{
    ObjectStore *s = store();
    return s ? TaskColumns(*s).titleRanks() : nullptr;
}

bool DBWorker::renewListTitleRanks(size_t most)
{
    ObjectStore *s = store();
    if (!s)
        return true;
    const TaskColumns c(*s);
    TitleRanks &ranks = ::titleRanks();
    if (g_ranksHeld || ranks.pending())
        return true;
    return ranks.renewSome(c, most);
}

void DBWorker::prepareNotDoneOrder()
{
    // Far beyond the lists' usual sizes the order is a long step of its
    // own: the list that needs it makes it then.
    constexpr quint32 LargeStore = 300000;
    ObjectStore *s = store();
    OrderAhead &ahead = notDoneAhead();
    if (!s || ahead.ordered.valid() || ColumnScan(*s, EntityTask::EntityIndex).size() >= LargeStore)
        return;
    const TaskColumns c(*s);
    const qint64 tomorrow = tomorrowStart();
    TaskCalendarVisibility visibility;
    if (keptOrder(ListKind::NotDone).holds(*s, tomorrow, visibility))
        return;
    const quint32 *ranks = c.titleRanks();
    if (!ranks) {
        orderedSlots(c, ListKind::NotDone);
        return;
    }
    // Only the picking and a copy of what the order reads hold the window:
    // the sort of a large store's tasks took longer than a frame.
    const ListMembers in{c, tomorrow};
    CopiedSource rows;
    rows.picked = visibleSlots(c, [&](quint32 i) { return in.notDone(i); });
    const size_t n = rows.picked.size();
    rows.dues.resize(n);
    rows.marks.resize(n);
    rows.ranks.resize(n);
    for (size_t r = 0; r < n; ++r) {
        const quint32 slot = rows.picked[r];
        const auto due = TaskColumns::date(c.due, slot);
        rows.dues[r] = due.value_or(0);
        rows.marks[r] = quint8((due ? CopiedSource::Due : 0) |
                               (c.typeOf(slot) == TaskType::ToDo ? CopiedSource::ToDo : 0) |
                               (c.isSomeday(slot) ? CopiedSource::Someday : 0));
        rows.ranks[r] = ranks[slot];
    }
    ahead.made = KeptOrder::of(*s, tomorrow, std::move(visibility));
    ahead.ordered = std::async(std::launch::async, [rows = std::move(rows)] {
        ThreadPriority::lowerForBackgroundWork();
        return slotsOf(rows.picked, dueOrderRows(rows));
    });
}

bool DBWorker::notDoneOrderPending()
{
    OrderAhead &ahead = notDoneAhead();
    if (!ahead.ordered.valid())
        return false;
    if (ahead.ordered.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return true;
    std::vector<quint32> ordered = ahead.ordered.get();
    const KeptOrder made = std::move(ahead.made);
    ahead.made = {};
    // A list that made the order meanwhile keeps its own; a change of the
    // store since the copy drops this one.
    ObjectStore *s = store();
    const qint64 tomorrow = tomorrowStart();
    const TaskCalendarVisibility visibility;
    KeptOrder &kept = keptOrder(ListKind::NotDone);
    if (s && made.holds(*s, tomorrow, visibility) && !kept.holds(*s, tomorrow, visibility)) {
        kept = made;
        kept.ordered = std::make_shared<const std::vector<quint32>>(std::move(ordered));
    }
    return false;
}

bool DBWorker::prepareContactOrder(int stepMs)
{
    // The order being made, and what from; the lists run on the main
    // thread only.
    static std::optional<SlotRanks::Source> from;
    static std::unique_ptr<NameRankOrder> order;
    ObjectStore *s = store();
    if (!s) {
        from.reset();
        order.reset();
        return false;
    }
    SlotRanks &ranks = contactRanks();
    SlotRanks::Source now = ranks.sourceNow(*s, quint64(StoreHooks::displayOrder()));
    if (!order || now != *from) {
        // Begun, or begun afresh: the names read so far may have changed.
        order.reset();
        if (ranks.holds(now))
            return false;
        from = std::move(now);
        order = std::make_unique<NameRankOrder>(s->all<EntityContacts>().toVector());
    }
    QElapsedTimer step;
    step.start();
    if (!order->add([&] { return step.elapsed() < stepMs; }))
        return true;
    std::vector<Record *> out;
    for (EntityContacts *c : order->finish())
        out.push_back(c);
    ranks.take(std::move(*from), std::move(out));
    from.reset();
    order.reset();
    return false;
}

bool DBWorker::isSample()
{
    return StoreStacks::sampleActive();
}

std::vector<EntityTask *> DBWorker::hideNotAccessTasksFromArray(const std::vector<EntityTask *> &tasks)
{
    const TaskCalendarVisibility visibility;
    std::vector<EntityTask *> out;
    out.reserve(tasks.size());
    for (EntityTask *t : tasks)
        if (visibility.visible(t))
            out.push_back(t);
    return out;
}

std::vector<EntityTask *> DBWorker::allInboxTasks(const QVariantMap &filter)
{
    ObjectStore *s = store();
    if (!s)
        return {};
    const TaskColumns c(*s);
    const ListMembers in{c};
    const auto picked = visibleSlots(
        c, [&](quint32 i) { return in.inbox(i); }, predicateTasks(filter));
    // By position (absent reads as 0), ties in store order.
    std::vector<std::pair<qint64, quint32>> keyed;
    keyed.reserve(picked.size());
    for (quint32 i : picked)
        keyed.emplace_back(ColumnScan::whole(c.position[i]), i);
    std::sort(keyed.begin(), keyed.end());
    std::vector<EntityTask *> out;
    out.reserve(keyed.size());
    for (const auto &k : keyed)
        out.push_back(c.task(k.second));
    return out;
}

std::vector<EntityTask *> DBWorker::allTodayTasks(const QVariantMap &filter)
{
    return orderedList(ListKind::Today, filter);
}

std::vector<EntityTask *> DBWorker::allScheduledTasks(const QVariantMap &filter)
{
    return orderedList(ListKind::Scheduled, filter);
}

std::vector<EntityTask *> DBWorker::allSomedayTasks(const QVariantMap &filter)
{
    return orderedList(ListKind::Someday, filter);
}

std::vector<EntityTask *> DBWorker::allNotDoneTasks(const QVariantMap &filter)
{
    return orderedList(ListKind::NotDone, filter);
}

TaskList DBWorker::allTodayTasksGrouped(int mode)
{
    return mode >= 0 && mode <= 2 ? grouped(mode, ListKind::Today) : TaskList();
}

TaskList DBWorker::allScheduledTasksGrouped(int mode)
{
    return mode >= 0 && mode <= 2 ? grouped(mode, ListKind::Scheduled) : TaskList();
}

TaskList DBWorker::allSomedayTasksGrouped(int mode)
{
    return mode >= 0 && mode <= 2 ? grouped(mode, ListKind::Someday) : TaskList();
}

TaskList DBWorker::allNotDoneTasksGrouped(int mode)
{
    return mode >= 0 && mode <= 2 ? grouped(mode, ListKind::NotDone) : TaskList();
}

TaskList DBWorker::allDoneTasks()
{
    ObjectStore *s = store();
    if (!s)
        return {};
    const TaskColumns c(*s);
    auto picked =
        visibleSlots(c, [&](quint32 i) { return c.done(i) && c.expiration[i] != AttributeColumns::Absent; });
    sortSlotsBy(picked, c.expiration);
    TaskList out;
    // Ordered by expirationDate, so the days come oldest first.
    qint64 currentDay = 0;
    // Instants of one aligned 15-minute span of UTC share their local day.
    qint64 lastSpan = std::numeric_limits<qint64>::min();
    std::vector<EntityTask *> bucket;
    const auto flush = [&] {
        appendGroup(out, QDateTime::fromMSecsSinceEpoch(currentDay), bucket);
        bucket.clear();
    };
    for (quint32 i : picked) {
        const qint64 expiration = c.expiration[i];
        const qint64 span = expiration >= 0 ? expiration / 900000 : -((-expiration + 899999) / 900000);
        const qint64 day = span == lastSpan ? currentDay : DayBounds::startOfDayMSecs(expiration);
        lastSpan = span;
        if (!bucket.empty() && day != currentDay)
            flush();
        currentDay = day;
        bucket.push_back(c.task(i));
    }
    flush();
    if (!out.empty())
        out.emplace_back(EntitySeperator());
    return out;
}

TaskList DBWorker::GroupedTasks::list() const
{
    TaskList out;
    out.reserve(tasks.size() + 2 * groups.size());
    auto task = tasks.begin();
    for (const auto &[header, count] : groups) {
        if (!out.empty())
            out.emplace_back(EntitySeperator());
        out.push_back(header);
        out.insert(out.end(), task, task + long(count));
        task += long(count);
    }
    if (!out.empty())
        out.emplace_back(EntitySeperator());
    return out;
}

TaskList DBWorker::allTasksWithDelegates()
{
    return allTasksWithDelegatesInGroups().list();
}

DBWorker::GroupedTasks DBWorker::allTasksWithDelegatesInGroups()
{
    ObjectStore *s = store();
    if (!s)
        return {};
    const TaskColumns c(*s);
    // Every open task in the Not Done order.
    const auto kept = orderedSlots(c, ListKind::NotDone);
    const std::vector<quint32> &open = *kept;
    // Groups in the order of every contact (a total order, so the contacts
    // with an open task keep theirs within it); only non-empty groups show.
    // The last one holds the tasks without a delegate.
    SlotRanks &contacts = contactRanks();
    const auto extra = quint64(StoreHooks::displayOrder());
    const std::vector<quint32> *rank = &contacts.ranks(*s, extra);
    std::vector<quint32> group(open.size());
    bool madeAfresh = false;
    for (size_t k = 0; k < open.size(); ++k) {
        if (k + ReadAhead < open.size())
            __builtin_prefetch(c.delegate + open[k + ReadAhead]);
        const Record *delegate = c.delegate[open[k]];
        const quint32 r = delegate ? (*rank)[delegate->slot()] : SlotRanks::None;
        if (delegate && r == SlotRanks::None && !madeAfresh) {
            // A delegate without a place: the order is made afresh.
            contacts.forget();
            rank = &contacts.ranks(*s, extra);
            madeAfresh = true;
            k = size_t(-1);
            continue;
        }
        group[k] = r;
    }
    const auto without = quint32(contacts.size());
    std::vector<size_t> next(size_t(without) + 1, 0);
    for (quint32 &g : group) {
        g = g == SlotRanks::None ? without : g;
        ++next[g];
    }
    GroupedTasks out;
    size_t at = 0;
    for (quint32 g = 0; g <= without; ++g) {
        const size_t count = next[g];
        next[g] = at;
        if (!count)
            continue;
        at += count;
        if (g == without)
            out.groups.emplace_back(EntityNotValue(EntityNotValue::Kind::NoDelegate), count);
        else
            out.groups.emplace_back(static_cast<EntityContacts *>(contacts.at(g)), count);
    }
    // Each task straight to its place: its group's tasks keep the list's order.
    out.tasks.resize(open.size());
    Record *const *records = c.scan.records();
    for (size_t k = 0; k < open.size(); ++k) {
        if (k + ReadAhead < open.size())
            __builtin_prefetch(records + open[k + ReadAhead]);
        out.tasks[next[group[k]]++] = static_cast<EntityTask *>(records[open[k]]);
    }
    return out;
}

std::vector<EntityTask *> DBWorker::allDoneTasksNoGroup()
{
    return visibleMembers(&ListMembers::done);
}

std::vector<EntityTask *> DBWorker::allTasksWithDelegatesNoGroup()
{
    return visibleMembers(&ListMembers::withDelegate);
}

std::vector<EntityTask *> DBWorker::allTasksWithCategoryNoGroup()
{
    return visibleMembers(&ListMembers::withCategory);
}

DBWorker::TaskListCounts DBWorker::countTaskLists()
{
    TaskListCounts n;
    ObjectStore *s = store();
    if (!s)
        return n;
    const TaskColumns c(*s);
    const qint64 tomorrow = tomorrowStart();
    const TaskCalendarVisibility visibility;
    const QDateTime nowDate = Clock::now();
    const qint64 now = nowDate.toMSecsSinceEpoch();
    const qint64 today = DayBounds::dayOf(nowDate).start;
    const quint32 size = c.scan.size();
    constexpr qint64 Absent = AttributeColumns::Absent;
    // The tests of ListMembers, each field read once (this runs after every
    // save that touches a task).
    for (quint32 i = 0; i < size; ++i) {
        if (!c.scan.record(i) || !visibility.visible(c.calendar[i]))
            continue;
        if (c.done(i)) {
            n.done += c.expiration[i] != Absent;
            continue;
        }
        ++n.notDone;
        n.categories += c.category[i] != nullptr;
        n.delegated += c.delegate[i] != nullptr;
        const TaskType type = c.typeOf(i);
        if (c.isSomeday(i)) {
            n.someday += type == TaskType::ToDo || type == TaskType::EmailCall;
            continue;
        }
        const qint64 start = c.start[i], due = c.due[i];
        n.inbox += type == TaskType::ToDo && start == Absent;
        bool isToday = false;
        if (type == TaskType::EmailCall) {
            if (due != Absent && due < tomorrow)
                isToday = true;
            else if (due != Absent)
                ++n.scheduled;
        } else if (type == TaskType::ToDo || type == TaskType::Appointment) {
            if (start != Absent && start < tomorrow)
                isToday = true;
            else if (start != Absent && due != Absent)
                ++n.scheduled;
        }
        if (isToday) {
            ++n.today;
            if (due != Absent && due < (type == TaskType::ToDo ? today : now))
                ++n.todayOverdue;
        }
    }
    return n;
}

std::vector<EntityTask *> DBWorker::getTasksWithoutCategories()
{
    auto tasks = visibleTasksWhere([](const TaskColumns &c, quint32 i) { return !c.category[i]; });
    sortByDate(tasks, EntityTask::Attr::startDate);
    return tasks;
}

std::vector<EntityTask *> DBWorker::allTasks()
{
    ObjectStore *s = store();
    if (!s)
        return {};
    const TaskColumns c(*s);
    const auto picked = visibleSlots(c, [](quint32) { return true; });
    const SlotSource source{c, picked};
    return tasksOf(source, titleOrderRows(source));
}

std::vector<EntityTask *> DBWorker::getSampleNotDoneTask()
{
    auto tasks = tasksWhere([](const EntityTask *t) { return !isDone(t); });
    sortByDate(tasks, EntityTask::Attr::startDate);
    return tasks;
}

int DBWorker::maxPositionTaskInbox()
{
    ObjectStore *s = store();
    if (!s)
        return 0;
    // Kept by the store through every change (not a scan per new task).
    using A = EntityTask::Attr;
    const int index = s->addKeptMaximum(
        QStringLiteral("inboxPosition"), EntityTask::EntityIndex, A::position, {A::type, A::startDate},
        [](const Record *r) {
            return taskTypeFromNumber(r->integer(A::type)) == TaskType::ToDo && r->isNull(A::startDate);
        });
    return int(std::max<qint64>(0, s->keptMaximum(index).value_or(0)));
}

void DBWorker::newPositionInboxTask(const std::vector<int> &rows, int toIndex,
                                    const std::vector<EntityTask *> &currentTasks)
{
    if (toIndex < 0 || toIndex >= int(currentTasks.size()))
        return;
    std::vector<EntityTask *> full = allInboxTasks();
    const auto indexInFull = [&](EntityTask *t) {
        const auto it = std::find(full.begin(), full.end(), t);
        return it == full.end() ? -1 : int(it - full.begin());
    };
    int target = indexInFull(currentTasks[size_t(toIndex)]);
    std::vector<int> dragged;
    for (int row : rows) {
        if (row < 0 || row >= int(currentTasks.size()))
            continue;
        const int i = indexInFull(currentTasks[size_t(row)]);
        if (i >= 0 && std::find(dragged.begin(), dragged.end(), i) == dragged.end())
            dragged.push_back(i);
    }
    if (target >= 0) {
        std::sort(dragged.begin(), dragged.end(), std::greater<int>());
        int k = 0;
        for (int i : dragged) {
            if (i < target) {
                --target;
                EntityTask *t = full[size_t(i)];
                full.erase(full.begin() + i);
                full.insert(full.begin() + target, t);
            } else {
                EntityTask *t = full[size_t(i + k)];
                full.erase(full.begin() + i + k);
                ++k;
                full.insert(full.begin() + target, t);
            }
        }
    }
    for (size_t i = 0; i < full.size(); ++i)
        full[i]->setPosition(int(i) + 1);
    NotificationCenter::defaultCenter().post(QStringLiteral("PositionInboxTask"));
    saveContextAndGoOn();
}

std::optional<qint64> DBWorker::effectiveDueDate(const EntityTask *task)
{
    const auto due = task->dateMSecs(EntityTask::Attr::dueDate);
    if (!due)
        return std::nullopt;
    return task->type() == TaskType::ToDo ? DayBounds::endOfDayMSecs(*due) : *due;
}

std::optional<qint64> DBWorker::scheduledDate(const EntityTask *task)
{
    switch (task->type()) {
    case TaskType::EmailCall:
        return task->dateMSecs(EntityTask::Attr::dueDate);
    case TaskType::Appointment:
        return task->dateMSecs(EntityTask::Attr::startDate);
    default: {
        const auto start = task->dateMSecs(EntityTask::Attr::startDate);
        return start ? std::optional<qint64>(DayBounds::endOfDayMSecs(*start)) : std::nullopt;
    }
    }
}

std::vector<EntityTask *> DBWorker::dueDateArrayComparator(std::vector<EntityTask *> tasks)
{
    // A stable partition (dated, Someday, other undated) and a stable sort on
    // precomputed keys: a strict weak order for any input.
    std::vector<std::pair<qint64, EntityTask *>> dated;
    std::vector<EntityTask *> someday, undated;
    DayBounds::EndOfDayCache days;
    for (EntityTask *t : tasks) {
        const auto due = t->dateMSecs(EntityTask::Attr::dueDate);
        if (const auto key =
                due && t->type() == TaskType::ToDo ? std::optional<qint64>(days.endOfDayMSecs(*due)) : due)
            dated.emplace_back(*key, t);
        else if (t->dueSomeDay())
            someday.push_back(t);
        else
            undated.push_back(t);
    }
    std::stable_sort(dated.begin(), dated.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<EntityTask *> out;
    out.reserve(tasks.size());
    for (const auto &d : dated)
        out.push_back(d.second);
    out.insert(out.end(), someday.begin(), someday.end());
    out.insert(out.end(), undated.begin(), undated.end());
    return out;
}

std::vector<EntityTask *> DBWorker::sortNotDone(std::vector<EntityTask *> tasks)
{
    return dueDateArrayComparator(std::move(tasks));
}

std::vector<EntityTask *> DBWorker::dueDateWithSomedayArrayComparator(std::vector<EntityTask *> tasks)
{
    return dueDateArrayComparator(std::move(tasks));
}

std::vector<EntityTask *> DBWorker::sortToday(std::vector<EntityTask *> tasks)
{
    const RecordSource source{tasks};
    return tasksOf(source, dueOrderRows(source));
}

std::vector<EntityTask *> DBWorker::sortScheduled(std::vector<EntityTask *> tasks)
{
    const RecordSource source{tasks};
    return tasksOf(source, scheduledOrderRows(source));
}

std::vector<EntityContacts *> DBWorker::sortContacta(std::vector<EntityContacts *> contacts)
{
    const int order = StoreHooks::displayOrder();
    sortByKey<EntityContacts, QString>(
        contacts, [order](const EntityContacts *c) { return c->fullName(order); },
        [](const QString &a, const QString &b) {
            if (a.isEmpty() || b.isEmpty())
                return a.isEmpty() && !b.isEmpty();
            return a < b;
        });
    return contacts;
}

std::vector<EntityProject *> DBWorker::sortProjects(std::vector<EntityProject *> projects)
{
    // Only two dated projects are ever compared: a project without a due date
    // keeps its place, and each run of dated projects between such places is
    // ordered by due date ascending (stable). The open projects that the
    // fetch puts first thus stay first.
    size_t i = 0;
    while (i < projects.size()) {
        if (projects[i]->isNull(EntityProject::Attr::dueDate)) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < projects.size() && !projects[j]->isNull(EntityProject::Attr::dueDate))
            ++j;
        std::vector<EntityProject *> run(projects.begin() + long(i), projects.begin() + long(j));
        sortByKey<EntityProject, qint64>(
            run, [](const EntityProject *p) { return *p->dateMSecs(EntityProject::Attr::dueDate); },
            std::less<qint64>());
        std::copy(run.begin(), run.end(), projects.begin() + long(i));
        i = j;
    }
    return projects;
}
