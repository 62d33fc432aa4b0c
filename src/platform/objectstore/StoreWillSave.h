#pragma once

#include "platform/objectstore/DidSaveInfo.h"

#include <functional>

class ObjectStore;

// The will-save handlers of object stores: before a save writes, each
// handler of the store sees what is about to be written (the masks say what
// changed since the last save) and may insert, change and delete records,
// which go into the same transaction. A handler must not save. A save that
// fails leaves everything pending and runs the handlers again at the next
// try, so what they make must be made afresh from the records.
//
//   StoreWillSave::observe(store, [](const DidSaveInfo &pending) { ... });
class StoreWillSave
{
public:
    using Handler = std::function<void(const DidSaveInfo &)>;
    static int observe(const ObjectStore *store, Handler handler);
    static void remove(const ObjectStore *store, int token);

    // For the store: whether it has handlers, running them (a save asked
    // for meanwhile is refused), and dropping them when it goes.
    static bool any(const ObjectStore *store);
    static void run(const ObjectStore *store, const DidSaveInfo &pending);
    static bool isRunning(const ObjectStore *store);
    static void forget(const ObjectStore *store);

    // Sets the store's handlers aside while it lives (the import's save
    // has upkeep of its own); handlers added meanwhile are kept.
    class Aside
    {
    public:
        explicit Aside(const ObjectStore *store);
        ~Aside();
        Aside(const Aside &) = delete;
        Aside &operator=(const Aside &) = delete;

    private:
        const ObjectStore *m_store;
        struct Kept;
        Kept *m_kept;
    };
};
