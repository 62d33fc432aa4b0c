#include "store/SearchRowsRepair.h"

#include "platform/Log.h"
#include "platform/ThreadPriority.h"
#include "platform/objectstore/ObjectStore.h"
#include "platform/objectstore/Schema.h"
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
#include <array>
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
constexpr int kIndexedKinds[] = {StoreEntity::Task, StoreEntity::Project, StoreEntity::Contacts,
                                 StoreEntity::Company, StoreEntity::Note};

bool hasRows(const Record *r)
{
    return std::find(std::begin(kIndexedKinds), std::end(kIndexedKinds), r->entityIndex()) !=
           std::end(kIndexedKinds);
}

// The keys of the records the file's rows name, by indexed kind.
using NamedKeys = std::array<QSet<qint64>, std::size(kIndexedKinds)>;

// "quillmate://<store>/", which every identifier of the store begins with;
// empty for a store without indexed records.
QString identifierPrefix(const ObjectStore *store)
{
    for (int kind : kIndexedKinds)
        for (const Record *r : store->records(kind)) {
            const QString id = r->identifier();
            const qsizetype entity = id.lastIndexOf(QLatin1Char('/'), id.lastIndexOf(QLatin1Char('/')) - 1);
            return entity > 0 ? id.left(entity + 1) : QString();
        }
    return {};
}

class Repair : public QObject
{
public:
    explicit Repair(ObjectStore *store) : m_store(store), m_loadId(store->loadId())
    {
        const QStringList owed = SearchRowsRepair::owed(store);
        m_owed = QSet<QString>(owed.begin(), owed.end());
        m_owedList = owed;
        m_savesAtStart = m_saves;
        m_saveToken = store->observeDidSave([this](const DidSaveInfo &) { ++m_saves; });
        auto job = store->distinctTextsInFile(StoreEntity::SearchIndex, EntitySearchIndex::Attr::objectId);
        // A row names its record "quillmate://<store>/<Entity>/p<key>": the
        // keys named are kept by kind here, so that the window's thread
        // checks each record by its key, without making its identifier.
        std::vector<QString> kinds;
        for (int kind : kIndexedKinds)
            kinds.push_back(store->schema().entity(kind).name);
        m_thread = std::thread(
            [this, job = std::move(job), prefix = identifierPrefix(store), kinds = std::move(kinds)] {
                ThreadPriority::lowerForBackgroundWork();
                std::optional<NamedKeys> named;
                try {
                    if (const auto ids = job()) {
                        named.emplace();
                        for (const QString &id : *ids) {
                            if (prefix.isEmpty() || !id.startsWith(prefix))
                                continue;
                            const QStringView rest = QStringView(id).mid(prefix.size());
                            const qsizetype slash = rest.indexOf(QLatin1Char('/'));
                            if (slash <= 0 || !rest.mid(slash + 1).startsWith(QLatin1Char('p')))
                                continue;
                            bool ok = false;
                            const qint64 key = rest.mid(slash + 2).toLongLong(&ok);
                            const auto kind = std::find(kinds.begin(), kinds.end(), rest.left(slash));
                            if (ok && kind != kinds.end())
                                (*named)[size_t(kind - kinds.begin())].insert(key);
                        }
                    }
                } catch (const std::bad_alloc &) {
                    named.reset();
                }
                {
                    const std::lock_guard lock(m_mutex);
                    m_named = std::move(named);
                }
                QMetaObject::invokeMethod(
                    this, [this] { begin(); }, Qt::QueuedConnection);
            });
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
        // The records named as owed, found by their identifiers; rows they
        // have in the file are made afresh.
        while (m_owedNext < m_owedList.size() && slice.elapsed() < kSliceMs) {
            const QString &id = m_owedList[m_owedNext++];
            Record *r = m_store->recordForIdentifier(id);
            if (!r || !hasRows(r)) {
                m_paid << id; // gone meanwhile: owed no more
                continue;
            }
            if (r->isDeleted() || r->isInserted())
                continue; // a new record gets its rows with its save
            if (StoreHooks::deleteSearchIndex)
                StoreHooks::deleteSearchIndex(r);
            StoreHooks::addSearchIndex(r);
            m_paid << id;
            ++made;
        }
        // Then every indexed record the file's rows do not name.
        while (m_named && m_owedNext >= m_owedList.size() && m_kind < std::size(kIndexedKinds) &&
               slice.elapsed() < kSliceMs) {
            const std::vector<Record *> &records = m_store->records(kIndexedKinds[m_kind]);
            const QSet<qint64> &named = (*m_named)[m_kind];
            const size_t stop = std::min(records.size(), m_next + 1024);
            for (; m_next < stop; ++m_next) {
                Record *r = records[m_next];
                if (named.contains(r->primaryKey()) || r->isDeleted() || r->isInserted())
                    continue;
                if (!m_owed.isEmpty() && m_owed.contains(r->identifier()))
                    continue; // made above
                // Rows saved since the read began are made afresh.
                if (m_readBeforeSaves && StoreHooks::deleteSearchIndex)
                    StoreHooks::deleteSearchIndex(r);
                StoreHooks::addSearchIndex(r);
                ++made;
            }
            if (m_next >= records.size()) {
                ++m_kind;
                m_next = 0;
            }
        }
        if (undo)
            undo->enableRegistration();
        const bool done = m_owedNext >= m_owedList.size() && (!m_named || m_kind >= std::size(kIndexedKinds));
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

    ObjectStore *m_store;
    quint64 m_loadId;
    std::thread m_thread;
    std::mutex m_mutex;
    std::optional<NamedKeys> m_named; // the keys the file's rows name, by kind
    QSet<QString> m_owed;
    QStringList m_owedList;
    qsizetype m_owedNext = 0;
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
