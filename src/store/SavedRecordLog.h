#pragma once

#include <QtGlobal>
#include <optional>
#include <unordered_map>
#include <vector>

class ObjectStore;
struct DidSaveInfo;
class Record;

// Which records each save (and each outside import) of a store wrote, so
// that a query can keep its last answer when nothing it reads was saved
// since. A store is followed from attach() on, before any other observer of
// its saves, so no did-save handler can query ahead of the log.
class SavedRecordLog
{
public:
    // A moment in a store's saves.
    struct Point {
        quint64 load = 0;   // the store's loadId() then
        quint64 serial = 0; // the saves logged until then
    };

    // Follows the store's saves; called once, right after the open.
    static void attach(ObjectStore *store);
    static Point now(const ObjectStore *store);
    // The records written by the saves after `point` (deleted ones too, in
    // the order saved, a record once per save); nullopt when that is not
    // known: a store not followed, another load, or more saves since than
    // the log keeps.
    static std::optional<std::vector<Record *>> savedSince(const ObjectStore *store, Point point);

private:
    struct Log;
    // By store; a store made at the address of a closed one is attached afresh.
    using Logs = std::unordered_map<const ObjectStore *, Log>;
    static Logs &logs();
    static void logSave(const DidSaveInfo &info);
};
