#pragma once

#include "platform/objectstore/ObjectStore.h"

#include <QString>

// The two store stacks of the app: the user's store "Model0.sqlite" and the
// sample store "Model11.sqlite", both in the application folder. The user
// default "valueSwitchDatabase" (1: sample, anything else or absent: user)
// picks the active one. Each is opened on first use and then kept; both get
// the did-save upkeep (DidSaveHandling) as soon as they open.
class StoreStacks
{
public:
    // The active store, opened on first use. nullptr when it cannot be
    // opened: StoreHooks::storeOpenFailed has then been told, and the file
    // was left as it was.
    static ObjectStore *managedObjectContext();
    // True when the sample store is the active one. Writes "0" under
    // "valueSwitchDatabase" when the key is absent.
    static bool sampleActive();

    static ObjectStore *userStore();
    static ObjectStore *sampleStore();
    // The store already open for a stack, without opening it.
    static ObjectStore *openUserStore();
    static ObjectStore *openSampleStore();

    static QString userStorePath();   // <app folder>/Model0.sqlite
    static QString sampleStorePath(); // <app folder>/Model11.sqlite

    // Closes the user's store; the next request opens it again (the shell
    // does this before it switches to the user's store).
    static void resetUserStore();
    // Closes both stores (quit, tests).
    static void closeAll();
};
