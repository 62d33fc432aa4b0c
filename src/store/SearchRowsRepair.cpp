#include "store/SearchRowsRepair.h"

#include "platform/Log.h"
#include "platform/ThreadPriority.h"
#include "platform/objectstore/ObjectStore.h"
#include "platform/objectstore/StoreUndoLog.h"
#include "store/EntitySearchIndex.h"
#include "store/StoreEntity.h"
#include "store/StoreHooks.h"
#include "store/StoreStacks.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace
{
const QString OwedKey = QStringLiteral("searchRowsOwed");
// A slice's work between two of the window's events.
constexpr qint64 kSliceMs = 8;
// How long after the store opens the file's rows are read (0: at once).
int g_readDelayMs = 0;
constexpr int kIndexedKinds[] = {StoreEntity::Task, StoreEntity::Project, StoreEntity::Contacts,
                                 StoreEntity::Company, StoreEntity::Note};

bool hasRows(const Record *r)
{
    return std::find(std::begin(kIndexedKinds), std::end(kIndexedKinds), r->entityIndex()) !=
           std::end(kIndexedKinds);
}

class Repair : public QObject
{
public:
    explicit Repair(ObjectStore *store) : m_store(store), m_loadId(store->loadId())
    {
        // Its steps are told apart in a trace of the loop's events.
        setObjectName(QStringLiteral("searchRowsRepair"));
        const QStringList owed = SearchRowsRepair::owed(store);
        m_owed = QSet<QString>(owed.begin(), owed.end());
        m_saveToken = store->observeDidSave([this](const DidSaveInfo &info) {
            ++m_saves;
            // A new record gets its rows in its own save: one made after
            // the read began is not missing them, though the read may not
            // show them (a whole pass's tasks saved meanwhile).
            for (const RecordChange &c : info.inserted)
                if (hasRows(c.record) && !c.onlyChanged(QStringLiteral("position")))
                    m_savedNew.insert(c.record);
        });
        if (g_readDelayMs > 0)
            QTimer::singleShot(g_readDelayMs, this, [this] { read(); });
        else
            read();
    }
    ~Repair() override
    {
        if (m_thread.joinable())
            m_thread.join();
        // Stopped before its store goes (StoreStacks).
        m_store->removeDidSaveObserver(m_saveToken);
    }

    ObjectStore *store() const { return m_store; }

private:
    // The file's rows read on a thread of its own, then begin() here.
    void read()
    {
        if (!alive())
            return end();
        m_savesAtStart = m_saves;
        using A = EntitySearchIndex::Attr;
        // Every record of an indexed kind, in a file without missing rows.
        size_t records = 0;
        for (int kind : kIndexedKinds)
            records += m_store->records(kind).size();
        auto job = m_store->keysNamedInFile(StoreEntity::SearchIndex, A::objectId, {}, records);
        // The records with a row written twice (an Undo of a delete once
        // brought old rows back beside new ones).
        auto doubledJob = m_store->keysNamedInFile(StoreEntity::SearchIndex, A::objectId, {A::string});
        m_thread = std::thread([this, job = std::move(job), doubledJob = std::move(doubledJob)] {
            ThreadPriority::lowerForBackgroundWork();
            auto read = [](const ObjectStore::NamedKeysJob &j) {
                std::optional<std::vector<ObjectStore::NamedKey>> out;
                try {
                    out = j();
                } catch (const std::bad_alloc &) {
                    out.reset();
                }
                return out;
            };
            std::optional<std::vector<ObjectStore::NamedKey>> named = read(job);
            std::optional<std::vector<ObjectStore::NamedKey>> doubled = read(doubledJob);
            {
                const std::lock_guard lock(m_mutex);
                m_named = std::move(named);
                m_doubled = doubled.value_or(std::vector<ObjectStore::NamedKey>());
            }
            QMetaObject::invokeMethod(
                this, [this] { begin(); }, Qt::QueuedConnection);
        });
    }
    // The store is still the one opened, in the load this began with.
    bool alive() const
    {
        return (m_store == StoreStacks::openUserStore() || m_store == StoreStacks::openSampleStore()) &&
               m_store->loadId() == m_loadId;
    }
    void begin()
    {
        if (m_thread.joinable())
            m_thread.join();
        if (!alive())
            return end();
        const std::lock_guard lock(m_mutex);
        if (!m_named)
            Log::line(QStringLiteral(
                "search rows: the rows in the file could not be read; only owed ones are made"));
        // Records saved since the read began may have rows the read did not see.
        m_readBeforeSaves = m_saves != m_savesAtStart;
        step();
    }
    void step()
    {
        if (!alive())
            return end();
        QElapsedTimer slice;
        slice.start();
        int made = 0;
        // Not a step of the user's to undo.
        StoreUndoLog *undo = StoreUndoLog::of(m_store);
        if (undo)
            undo->disableRegistration();
        while (m_kind < std::size(kIndexedKinds) && slice.elapsed() < kSliceMs) {
            const std::vector<Record *> &records = m_store->records(kIndexedKinds[m_kind]);
            const size_t stop = std::min(records.size(), m_next + 256);
            for (; m_next < stop; ++m_next) {
                Record *r = records[m_next];
                if (r->isDeleted() || r->isInserted())
                    continue; // a new record gets its rows with its save
                const ObjectStore::NamedKey key(r->entityIndex(), r->primaryKey());
                const bool missing = m_named && !std::binary_search(m_named->begin(), m_named->end(), key) &&
                                     !m_savedNew.contains(r);
                const bool doubled =
                    std::binary_search(m_doubled.begin(), m_doubled.end(), key) && !holdsItsRows(r);
                // Most records are none of these: no identifier made for them.
                if (!missing && !doubled && m_owed.isEmpty())
                    continue;
                const QString id = r->identifier();
                const bool owed = m_owed.contains(id);
                if (!owed && !missing && !doubled)
                    continue;
                // A record with rows in the file has them made afresh.
                if ((owed || doubled || m_readBeforeSaves) && StoreHooks::deleteSearchIndex)
                    StoreHooks::deleteSearchIndex(r);
                StoreHooks::addSearchIndex(r);
                m_paid << id;
                ++made;
            }
            if (m_next >= records.size()) {
                ++m_kind;
                m_next = 0;
            }
        }
        if (undo)
            undo->enableRegistration();
        const bool done = m_kind >= std::size(kIndexedKinds);
        if (done) {
            // Owed records gone meanwhile are owed no more.
            for (const QString &id : std::as_const(m_owed))
                if (const Record *r = m_store->recordForIdentifier(id); !r || !hasRows(r))
                    m_paid << id;
        }
        if (!m_paid.isEmpty() && (done || made > 0)) {
            SearchRowsRepair::markPaid(m_store, m_paid);
            m_paid.clear();
        }
        // Derived rows: made again from the records if a crash takes them.
        const StoreError err =
            m_store->hasChanges() ? m_store->save(ObjectStore::Durability::Soon) : StoreError{};
        if (err.code == StoreError::Postponed) {
            QTimer::singleShot(10, this, [this] { step(); });
            return;
        }
        if (err.failed()) {
            // Written by the next save that succeeds; what is owed stays named.
            Log::line(QStringLiteral("search rows: the repair could not be saved: %@"), err.message);
            return end();
        }
        if (done)
            return end();
        QTimer::singleShot(0, this, [this] { step(); });
    }
    void end();

    // Whether a record with a repeated text among its rows has the very rows
    // it should: a task titled as its linked contact is named gives the
    // contact that text twice, rightly. Compared as a multiset, so a row
    // written twice still differs. Without the texts it should have, a
    // repeat is taken for a row written twice.
    bool holdsItsRows(Record *r) const
    {
        if (!StoreHooks::searchRowTexts)
            return false;
        QStringList should = StoreHooks::searchRowTexts(r);
        QStringList held;
        using A = EntitySearchIndex::Attr;
        for (const Record *row : m_store->find(StoreEntity::SearchIndex, A::objectId, r->identifier())) {
            // A row without text is never one it should have.
            if (row->isNull(A::string))
                return false;
            held << row->text(A::string);
        }
        if (held.size() != should.size())
            return false;
        should.sort();
        held.sort();
        return held == should;
    }

    ObjectStore *m_store;
    quint64 m_loadId;
    std::thread m_thread;
    std::mutex m_mutex;
    std::optional<std::vector<ObjectStore::NamedKey>> m_named; // the records the file's rows name, sorted
    std::vector<ObjectStore::NamedKey> m_doubled; // those of them with a row written twice, sorted
    QSet<QString> m_owed;
    QSet<const Record *> m_savedNew; // inserted by a save since the read began
    QStringList m_paid;
    int m_saveToken = 0;
    int m_saves = 0;
    int m_savesAtStart = 0;
    bool m_readBeforeSaves = false;
    size_t m_kind = 0;
    size_t m_next = 0;
};

std::map<const ObjectStore *, std::unique_ptr<Repair>> &repairs()
{
    static std::map<const ObjectStore *, std::unique_ptr<Repair>> all;
    return all;
}

void Repair::end()
{
    // Deleted once this call has returned.
    const ObjectStore *store = m_store;
    QTimer::singleShot(0, QCoreApplication::instance(), [store, self = this] {
        auto &all = repairs();
        const auto it = all.find(store);
        if (it != all.end() && it->second.get() == self)
            all.erase(it);
    });
}
} // namespace

void SearchRowsRepair::start(ObjectStore *store)
{
    if (!store || !StoreHooks::addSearchIndex)
        return;
    repairs()[store] = std::make_unique<Repair>(store);
}

void SearchRowsRepair::setReadDelay(int milliseconds)
{
    g_readDelayMs = std::max(0, milliseconds);
}

bool SearchRowsRepair::running(const ObjectStore *store)
{
    return repairs().count(store) > 0;
}

void SearchRowsRepair::stop(const ObjectStore *store)
{
    repairs().erase(store);
}

void SearchRowsRepair::stopAll()
{
    repairs().clear();
}

QStringList SearchRowsRepair::owed(const ObjectStore *store)
{
    return store ? store->keptText(OwedKey).split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
}

void SearchRowsRepair::markOwed(ObjectStore *store, const std::vector<Record *> &records)
{
    if (!store || records.empty())
        return;
    QStringList ids = owed(store);
    const QSet<QString> known(ids.begin(), ids.end());
    const qsizetype before = ids.size();
    for (const Record *r : records)
        if (hasRows(r))
            if (const QString id = r->identifier(); !known.contains(id))
                ids << id;
    if (ids.size() == before)
        return;
    store->setKeptText(OwedKey, ids.join(QLatin1Char('\n')));
}

void SearchRowsRepair::markPaid(ObjectStore *store, const QStringList &identifiers)
{
    if (!store || identifiers.isEmpty())
        return;
    QStringList ids = owed(store);
    if (ids.isEmpty())
        return;
    const QSet<QString> paid(identifiers.begin(), identifiers.end());
    ids.removeIf([&](const QString &id) { return paid.contains(id); });
    store->setKeptText(OwedKey, ids.join(QLatin1Char('\n')));
}
