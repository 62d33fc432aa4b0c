/*
 * Keeps a list of save handlers per store in one map keyed by the store's address, and calls them
 * in the order they were added. Adding a handler makes the store's entry; the queries use find()
 * so that asking makes none. run() marks the entry while its handlers are called, and an Aside
 * empties the list for as long as it lives. An entry stays, even with no handlers left, until
 * forget() erases it.
 */
#include "platform/objectstore/StoreWillSave.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace
{
struct Observer {
    int token;
    StoreWillSave::Handler fn;
};

struct Handlers {
    std::vector<Observer> observers;
    bool running = false;
};

// Stores run on the main thread only.
std::unordered_map<const ObjectStore *, Handlers> &registry()
{
    static std::unordered_map<const ObjectStore *, Handlers> handlers;
    return handlers;
}

// Counted across all stores, so no two stores share a token.
int g_nextToken = 1;
} // namespace

struct StoreWillSave::Aside::Kept {
    std::vector<Observer> observers;
};

int StoreWillSave::observe(const ObjectStore *store, Handler handler)
{
    const int token = g_nextToken++;
    registry()[store].observers.push_back({token, std::move(handler)});
    return token;
}

void StoreWillSave::remove(const ObjectStore *store, int token)
{
    const auto it = registry().find(store);
    if (it != registry().end())
        std::erase_if(it->second.observers, [&](const Observer &o) { return o.token == token; });
}

bool StoreWillSave::any(const ObjectStore *store)
{
    const auto it = registry().find(store);
    return it != registry().end() && !it->second.observers.empty();
}

void StoreWillSave::run(const ObjectStore *store, const DidSaveInfo &pending)
{
    const auto it = registry().find(store);
    if (it == registry().end())
        return;
    // Handlers may add or remove handlers: a copy is run, each only while
    // it is still there.
    const std::vector<Observer> observers = it->second.observers;
    registry()[store].running = true;
    // Not left running when a handler runs out of memory: the save fails, the next one runs.
    const struct Ran {
        const ObjectStore *store;
        ~Ran() { registry()[store].running = false; }
    } ran{store};
    // With handlers 1, 2 and 3 copied, if 1 removes 2 and adds 4, then 2 is skipped, 3 runs and 4
    // waits for the next run. The list is looked up afresh each turn because a handler may have
    // changed it.
    for (const auto &o : observers) {
        const auto &now = registry()[store].observers;
        if (std::any_of(now.begin(), now.end(), [&](const Observer &x) { return x.token == o.token; }))
            o.fn(pending);
    }
}

bool StoreWillSave::isRunning(const ObjectStore *store)
{
    const auto it = registry().find(store);
    return it != registry().end() && it->second.running;
}

void StoreWillSave::forget(const ObjectStore *store)
{
    registry().erase(store);
}

StoreWillSave::Aside::Aside(const ObjectStore *store) : m_store(store), m_kept(new Kept)
{
    const auto it = registry().find(store);
    if (it != registry().end())
        m_kept->observers = std::exchange(it->second.observers, {});
}

StoreWillSave::Aside::~Aside()
{
    auto &now = registry()[m_store].observers;
    // Those set aside go first, to keep the order of adding: 1 and 2 kept and 5 added meanwhile
    // give 1, 2, 5.
    m_kept->observers.insert(m_kept->observers.end(), now.begin(), now.end());
    now = std::move(m_kept->observers);
    delete m_kept;
}
