#include "tasks/AddCurrentTasksList.h"

#include "calendar_sync/CalendarEvent.h"
#include "platform/objectstore/ColumnScan.h"
#include "store/DBWorker.h"
#include "store/DayBounds.h"
#include "store/EntityContacts.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "store/TaskValues.h"
#include "uikit/views/LetterSections.h"

#include <QCollator>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <tuple>

namespace
{
// An absent date is always within; `before` is exclusive.
bool within(const QDateTime &d, const QDateTime &from, const QDateTime &before)
{
    return !d.isValid() || ((!from.isValid() || d >= from) && (!before.isValid() || d < before));
}

QDateTime nextDayStart(const QDateTime &d)
{
    return QDateTime::fromMSecsSinceEpoch(DayBounds::dayOf(d).next);
}

// The project's date window: the start of S's day up to the end of D's day,
// whole local days.
bool insideProjectWindow(const EntityTask *t, const EntityProject *p)
{
    const QDateTime s = p->startDate(), d = p->dueDate();
    const QDateTime start = t->startDate(), due = t->dueDate();
    if (s.isValid() && d.isValid()) {
        const QDateTime from = DayBounds::startOfDay(s), before = nextDayStart(d);
        return within(start, from, before) && within(due, from, before);
    }
    if (d.isValid()) {
        const QDateTime before = nextDayStart(d);
        return within(due, {}, before) && within(start, {}, before);
    }
    if (s.isValid())
        return within(start, DayBounds::startOfDay(s), {}) && within(due, DayBounds::endOfDay(s), {});
    return true;
}

// Read-only means an explicit "no": a task without the flag stays writable.
bool readOnly(const EntityTask *t)
{
    return t->isReadOnly();
}
} // namespace

void AddCurrentTasksList::setObject(Record *object)
{
    m_object = object;
    m_tasks.clear();
    if (auto *p = dynamic_cast<EntityProject *>(object)) {
        for (EntityTask *t : p->task())
            m_tasks.insert(t);
    } else if (auto *c = dynamic_cast<EntityContacts *>(object)) {
        for (EntityTask *t : c->task())
            m_tasks.insert(t);
    }
}

std::vector<EntityTask *> AddCurrentTasksList::offeredTasks(Record *object)
{
    std::vector<EntityTask *> tasks;
    if (auto *project = dynamic_cast<EntityProject *>(object)) {
        const auto offered = [project](const Record *r) {
            const auto *t = static_cast<const EntityTask *>(r);
            if (t->status() == TaskStatus::Done || t->title().isEmpty())
                return false;
            const Record *own = t->toOne(EntityTask::Rel::project);
            return (!own || own == project) && insideProjectWindow(t, project);
        };
        for (Record *r : DBWorker::getAllObjectsOFEntity(QStringLiteral("EntityTask"), {}, {offered}))
            tasks.push_back(static_cast<EntityTask *>(r));
    } else {
        // Every visible task, in store order: the window orders them itself.
        for (Record *r : DBWorker::getAllObjectsOFEntity(QStringLiteral("EntityTask"), {}, {}))
            tasks.push_back(static_cast<EntityTask *>(r));
    }
    if (CalendarEvent::hasAccesToCalendar())
        tasks.erase(std::remove_if(tasks.begin(), tasks.end(), readOnly), tasks.end());
    return tasks;
}

namespace
{
// What the order reads of each task, copied on the caller's thread so that
// another thread may order them while the store changes.
struct OrderInput {
    std::vector<QString> titles; // " " for an empty title
    std::vector<char> letter;    // the title begins with a letter
    std::vector<char> blank;     // the title is empty
    std::vector<qint64> key;     // the primary key, the last tie-break
    // The state of the store's titles they were read in.
    const ObjectStore *store = nullptr;
    quint64 load = 0;
    quint64 version = 0;
};

// Which state of the store's task titles the list reads now.
std::pair<quint64, quint64> titlesState(const ObjectStore *store)
{
    if (!store || !store->isOpen())
        return {0, 0};
    return {store->loadId(),
            ColumnScan(*store, EntityTask::EntityIndex).texts(EntityTask::Attr::title).version()};
}

OrderInput orderInput(const std::vector<EntityTask *> &tasks)
{
    OrderInput in;
    const size_t n = tasks.size();
    in.titles.resize(n);
    in.letter.resize(n);
    in.blank.resize(n);
    in.key.resize(n);
    for (size_t i = 0; i < n; ++i) {
        in.blank[i] = tasks[i]->title().isEmpty();
        in.titles[i] = in.blank[i] ? QStringLiteral(" ") : tasks[i]->title();
        in.letter[i] = LetterSections::beginsWithLetter(in.titles[i]);
        in.key[i] = tasks[i]->primaryKey();
    }
    if (n) {
        in.store = tasks.front()->store();
        std::tie(in.load, in.version) = titlesState(in.store);
    }
    return in;
}

// The folded titles of the input in the given order.
AddCurrentTasksList::FoldedTitles foldedInOrder(const OrderInput &in, const std::vector<quint32> &order)
{
    AddCurrentTasksList::FoldedTitles f;
    size_t chars = 0;
    for (quint32 i : order)
        chars += size_t(in.titles[i].size()) + 1;
    f.text.reserve(qsizetype(chars));
    f.start.reserve(order.size() + 1);
    for (quint32 i : order) {
        f.start.push_back(quint32(f.text.size()));
        if (!in.blank[i])
            AddCurrentTasksList::appendFolded(f.text, in.titles[i]);
        f.text.append(QChar(AddCurrentTasksList::FoldedTitles::Separator));
    }
    f.start.push_back(quint32(f.text.size()));
    f.store = in.store;
    f.load = in.load;
    f.version = in.version;
    f.made = true;
    return f;
}

QCollator titleCollator()
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// Letters first, then the collation order; titles that collate alike by
// their plain order, then by primary key: one order, whatever order the
// tasks came in.
template <class Collate> bool before(const OrderInput &in, quint32 a, quint32 b, const Collate &collate)
{
    if (in.letter[a] != in.letter[b])
        return in.letter[a] > in.letter[b];
    if (const int c = collate(a, b))
        return c < 0;
    if (const int c = QString::compare(in.titles[a], in.titles[b]))
        return c < 0;
    return in.key[a] < in.key[b];
}

// The whole order: one collation key per title (long lists in a few
// threads, each with its own collator); the sort moves indexes, never keys.
std::vector<quint32> wholeOrder(const OrderInput &in, size_t maxThreads = 4)
{
    const size_t n = in.titles.size();
    std::vector<std::optional<QCollatorSortKey>> keys(n);
    const auto makeKeys = [&in, &keys](size_t from, size_t to) {
        const QCollator collator = titleCollator();
        for (size_t i = from; i < to; ++i)
            keys[i].emplace(collator.sortKey(in.titles[i]));
    };
    const size_t threads = n < 4000 ? 1
                                    : std::clamp<size_t>(size_t(QThread::idealThreadCount()), 1,
                                                         std::max<size_t>(1, maxThreads));
    std::vector<std::thread> workers;
    const size_t chunk = (n + threads - 1) / threads;
    for (size_t t = 1; t < threads; ++t)
        workers.emplace_back(makeKeys, std::min(n, t * chunk), std::min(n, (t + 1) * chunk));
    makeKeys(0, std::min(n, chunk));
    for (std::thread &w : workers)
        w.join();
    std::vector<quint32> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = quint32(i);
    std::sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
        return before(in, a, b, [&](quint32 x, quint32 y) { return keys[x]->compare(*keys[y]); });
    });
    return order;
}

// The first `count` of that order: the titles compared directly, no keys.
std::vector<quint32> firstOfOrder(const OrderInput &in, size_t count)
{
    const size_t n = in.titles.size();
    count = std::min(count, n);
    std::vector<quint32> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = quint32(i);
    const QCollator collator = titleCollator();
    std::partial_sort(order.begin(), order.begin() + long(count), order.end(), [&](quint32 a, quint32 b) {
        return before(in, a, b,
                      [&](quint32 x, quint32 y) { return collator.compare(in.titles[x], in.titles[y]); });
    });
    order.resize(count);
    return order;
}

std::vector<EntityTask *> tasksInOrder(const std::vector<EntityTask *> &tasks,
                                       const std::vector<quint32> &order)
{
    std::vector<EntityTask *> out;
    out.reserve(order.size());
    for (quint32 i : order)
        out.push_back(tasks[i]);
    return out;
}

// Lists this long are ordered on another thread after their first rows.
constexpr size_t kOrderLater = 2000;

QList<AddCurrentTasksList::Entry> grouped(const std::vector<EntityTask *> &sorted,
                                          const std::vector<QString> &keys)
{
    QList<AddCurrentTasksList::Entry> out;
    out.reserve(qsizetype(sorted.size() + sorted.size() / 8 + 1));
    for (const LetterSections::Section &section : LetterSections::sectionsOfKeys(keys)) {
        out.append({section.title, nullptr});
        for (int i = section.first; i < section.first + section.count; ++i)
            out.append({QString(), sorted[size_t(i)]});
    }
    return out;
}

// The same for the picked rows of sorted (ascending), each under its key:
// a header wherever the key differs from the row before.
QList<AddCurrentTasksList::Entry> groupedRows(const std::vector<EntityTask *> &sorted,
                                              const std::vector<QString> &keys,
                                              const std::vector<quint32> &picked)
{
    QList<AddCurrentTasksList::Entry> out;
    out.reserve(qsizetype(picked.size() + picked.size() / 8 + 1));
    const QString *last = nullptr;
    for (quint32 row : picked) {
        const QString &key = keys[row];
        if (!last || *last != key) {
            out.append({key, nullptr});
            last = &key;
        }
        out.append({QString(), sorted[row]});
    }
    return out;
}

std::vector<QString> groupKeys(const std::vector<EntityTask *> &sorted)
{
    std::vector<QString> keys;
    keys.reserve(sorted.size());
    for (EntityTask *t : sorted)
        keys.push_back(LetterSections::sectionOf(t->title()));
    return keys;
}
} // namespace

std::vector<EntityTask *> AddCurrentTasksList::sortTasks(const std::vector<EntityTask *> &tasks)
{
    return tasksInOrder(tasks, wholeOrder(orderInput(tasks)));
}

std::vector<EntityTask *> AddCurrentTasksList::firstInOrder(const std::vector<EntityTask *> &tasks,
                                                            size_t count)
{
    return tasksInOrder(tasks, firstOfOrder(orderInput(tasks), count));
}

QList<AddCurrentTasksList::Entry> AddCurrentTasksList::groupSorted(const std::vector<EntityTask *> &sorted)
{
    return grouped(sorted, groupKeys(sorted));
}

QList<AddCurrentTasksList::Entry> AddCurrentTasksList::groupTasks(const std::vector<EntityTask *> &tasks)
{
    return groupSorted(sortTasks(tasks));
}

void AddCurrentTasksList::setSorted(std::vector<EntityTask *> sorted)
{
    m_folded = {};
    m_sorted = std::move(sorted);
    m_keys = groupKeys(m_sorted);
    m_tasksArray = grouped(m_sorted, m_keys);
    m_data = m_tasksArray;
}

void AddCurrentTasksList::getAllData()
{
    m_orderLater = {};
    m_pending = {};
    m_offered = offeredTasks(m_object);
    setSorted(sortTasks(m_offered));
}

void AddCurrentTasksList::getFirstData(size_t count)
{
    m_orderLater = {};
    m_pending = {};
    m_offered = offeredTasks(m_object);
    if (m_offered.size() < kOrderLater || m_offered.size() <= count) {
        setSorted(sortTasks(m_offered));
        return;
    }
    auto input = std::make_shared<const OrderInput>(orderInput(m_offered));
    setSorted(tasksInOrder(m_offered, firstOfOrder(*input, count)));
    // The work holds only its own copies: closing the window meanwhile
    // neither waits for it nor disturbs it. The titles are folded for the
    // search meanwhile too.
    m_orderLater = [input](size_t maxThreads) {
        Ordered done;
        done.order = wholeOrder(*input, maxThreads);
        done.folded = foldedInOrder(*input, done.order);
        return done;
    };
}

bool AddCurrentTasksList::completeOrder(bool wait)
{
    if (m_orderLater) {
        const auto job = std::move(m_orderLater);
        m_orderLater = {};
        if (!wait) {
            // On the shared pool, leaving the interface's thread alone.
            auto promise = std::make_shared<std::promise<Ordered>>();
            m_pending = promise->get_future();
            QThreadPool::globalInstance()->start([job, promise] { promise->set_value(job(3)); });
            return false;
        }
        m_pending = {};
        Ordered done = job(4);
        setSorted(tasksInOrder(m_offered, done.order));
        m_folded = std::move(done.folded);
    } else {
        if (!m_pending.valid())
            return true;
        if (!wait && m_pending.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return false;
        Ordered done = m_pending.get();
        setSorted(tasksInOrder(m_offered, done.order));
        m_folded = std::move(done.folded);
    }
    if (!m_searchText.isEmpty())
        search(m_searchText);
    return true;
}

void AddCurrentTasksList::toggle(int row)
{
    if (row < 0 || row >= m_data.size() || !m_data[row].task)
        return;
    EntityTask *task = m_data[row].task;
    const bool choose = !m_tasks.contains(task);
    const QString calendarID = task->calendarID();
    const bool linked = !task->isNull(EntityTask::Attr::calendarID);
    for (const Entry &e : m_data) {
        if (!e.task || e.task == task || !linked || e.task->isNull(EntityTask::Attr::calendarID) ||
            e.task->calendarID() != calendarID)
            continue;
        if (choose)
            m_tasks.insert(e.task);
        else
            m_tasks.remove(e.task);
    }
    if (choose)
        m_tasks.insert(task);
    else
        m_tasks.remove(task);
}

void AddCurrentTasksList::search(const QString &text)
{
    m_searchText = text;
    completeOrder(true);
    if (text.isEmpty()) {
        m_data = m_tasksArray;
        return;
    }
    // The full list is sorted already: filtering keeps its order, so the
    // matches only need their headers again. A title contains the text in
    // any case where its folded form contains the folded text.
    QString needle;
    appendFolded(needle, text);
    m_data = groupedRows(m_sorted, m_keys, foldedTitles().matching(needle));
}

void AddCurrentTasksList::appendFolded(QString &out, QStringView text)
{
    // Character by character as QString's case-insensitive comparison
    // does (the simple fold: one character for one).
    const qsizetype n = text.size();
    out.reserve(out.size() + n);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c, text[i + 1].unicode()));
            if (QChar::requiresSurrogates(folded)) {
                out.append(QChar(QChar::highSurrogate(folded)));
                out.append(QChar(QChar::lowSurrogate(folded)));
            } else {
                out.append(QChar(char16_t(folded)));
            }
            ++i;
        } else {
            out.append(QChar(char16_t(QChar::toCaseFolded(char32_t(c)))));
        }
    }
}

std::vector<quint32> AddCurrentTasksList::FoldedTitles::matching(const QString &needle) const
{
    std::vector<quint32> out;
    const auto count = quint32(start.empty() ? 0 : start.size() - 1);
    const QStringView all(text);
    if (needle.contains(QChar(Separator))) {
        // It could span two titles: each title on its own.
        for (quint32 k = 0; k < count; ++k)
            if (all.mid(start[k], start[k + 1] - 1 - start[k]).contains(needle))
                out.push_back(k);
        return out;
    }
    // Never across a separator: a match lies in one title; the next search
    // begins after it.
    quint32 k = 0;
    qsizetype from = 0;
    while (k < count) {
        const qsizetype at = all.indexOf(needle, from);
        if (at < 0)
            break;
        while (start[k + 1] <= quint32(at))
            ++k;
        out.push_back(k);
        from = start[++k];
    }
    return out;
}

const AddCurrentTasksList::FoldedTitles &AddCurrentTasksList::foldedTitles()
{
    const ObjectStore *store = m_sorted.empty() ? nullptr : m_sorted.front()->store();
    const auto [load, version] = titlesState(store);
    if (m_folded.made && m_folded.store == store && m_folded.load == load && m_folded.version == version)
        return m_folded;
    // A title was set since (or the store reloaded): read them again.
    FoldedTitles f;
    f.start.reserve(m_sorted.size() + 1);
    for (EntityTask *t : m_sorted) {
        f.start.push_back(quint32(f.text.size()));
        appendFolded(f.text, t->title());
        f.text.append(QChar(FoldedTitles::Separator));
    }
    f.start.push_back(quint32(f.text.size()));
    f.store = store;
    f.load = load;
    f.version = version;
    f.made = true;
    m_folded = std::move(f);
    return m_folded;
}

bool AddCurrentTasksList::done()
{
    auto *project = dynamic_cast<EntityProject *>(m_object);
    auto *contact = project ? nullptr : dynamic_cast<EntityContacts *>(m_object);
    if (!project && !contact)
        return false;
    std::vector<EntityTask *> current;
    if (project)
        for (EntityTask *t : project->task())
            current.push_back(t);
    else
        for (EntityTask *t : contact->task())
            current.push_back(t);
    for (EntityTask *t : current)
        if (!m_tasks.contains(t)) {
            if (project)
                t->setProject(nullptr);
            else
                t->setDelegateToUser(nullptr);
        }
    for (EntityTask *t : m_tasks) {
        if (t->isDeleted())
            continue;
        if (project)
            t->setProject(project);
        else
            t->setDelegateToUser(contact);
    }
    return DBWorker::saveContext().ok();
}
