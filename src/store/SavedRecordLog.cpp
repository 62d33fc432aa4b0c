#include "store/SavedRecordLog.h"

#include "platform/objectstore/ObjectStore.h"

#include <algorithm>
#include <deque>
#include <unordered_map>

namespace
{
// The newest records kept; a query whose point lies before them queries afresh.
constexpr size_t KeptRecords = 20000;
} // namespace

struct SavedRecordLog::Log {
    quint64 load = 0;
    quint64 serial = 0;
    quint64 knownAfter = 0; // saves up to this serial are no longer listed
    std::deque<std::pair<quint64, Record *>> records;
};

SavedRecordLog::Logs &SavedRecordLog::logs()
{
    static Logs all;
    return all;
}

void SavedRecordLog::logSave(const DidSaveInfo &info)
{
    if (!info.store)
        return;
    Log &log = logs()[info.store];
    if (log.load != info.store->loadId()) {
        // Another load: nothing of the last one is named any more.
        log.records.clear();
        log.load = info.store->loadId();
        log.knownAfter = log.serial;
    }
    ++log.serial;
    for (const auto *changes : {&info.inserted, &info.updated, &info.deleted})
        for (const RecordChange &c : *changes)
            log.records.emplace_back(log.serial, c.record);
    while (log.records.size() > KeptRecords) {
        log.knownAfter = log.records.front().first;
        log.records.pop_front();
    }
    // A save cut in the middle leaves no half-listed serial.
    while (!log.records.empty() && log.records.front().first <= log.knownAfter)
        log.records.pop_front();
}

void SavedRecordLog::attach(ObjectStore *store)
{
    if (!store)
        return;
    Log &log = logs()[store];
    log = Log{};
    log.load = store->loadId();
    store->observeDidSave(&logSave);
    store->observeImport(&logSave);
}

SavedRecordLog::Point SavedRecordLog::now(const ObjectStore *store)
{
    if (!store)
        return {};
    const auto it = logs().find(store);
    return {store->loadId(), it == logs().end() ? 0 : it->second.serial};
}

std::optional<std::vector<Record *>> SavedRecordLog::savedSince(const ObjectStore *store, Point point)
{
    if (!store || point.load != store->loadId())
        return std::nullopt;
    const auto it = logs().find(store);
    if (it == logs().end())
        return std::nullopt;
    const Log &log = it->second;
    if (log.load != store->loadId())
        return std::vector<Record *>(); // no save since this load began
    if (point.serial < log.knownAfter)
        return std::nullopt;
    std::vector<Record *> out;
    for (auto r = log.records.rbegin(); r != log.records.rend() && r->first > point.serial; ++r)
        out.push_back(r->second);
    std::reverse(out.begin(), out.end());
    return out;
}
