#pragma once

#include "platform/objectstore/ObjectStore.h"
#include "platform/objectstore/StoreError.h"

#include <QString>

// The two store stacks of the app: the user's store "Model0.sqlite" and the
// sample store "Model11.sqlite", both in the application folder. StoreStacks
// holds which one is active: on first use the user default
// "valueSwitchDatabase" picks it (1: sample, anything else or absent: user),
// later only switchTo() changes it. Each store is opened on first use and
// then kept; both get the did-save upkeep (DidSaveHandling) as soon as they
// open. The store library never shows anything or ends the process: a store
// that cannot be opened is reported up (StoreHooks::storeOpenFailed, and
// openActiveStore's result) and its file is left as it was.
class StoreStacks
{
public:
    enum Stack { User, Sample };

    // The active store, opened on first use. nullptr when it cannot be
    // opened: StoreHooks::storeOpenFailed was told once, and later calls do
    // not try again (until closeAll()).
    static ObjectStore *managedObjectContext();
    // Opens the active store now (at launch); the reason when it cannot be
    // opened.
    [[nodiscard]] static StoreError openActiveStore();
    // True when the sample store is the active one. On first use writes "0"
    // under "valueSwitchDatabase" when the key is absent.
    static bool sampleActive();
    // The one switch: stores the choice under "valueSwitchDatabase" and makes
    // that stack the active one (opened on its next use). Posts
    // "ActiveStoreChanged" when the active stack changed.
    static void switchTo(Stack stack);

    static ObjectStore *userStore();
    static ObjectStore *sampleStore();
    // The store already open for a stack, without opening it.
    static ObjectStore *openUserStore();
    static ObjectStore *openSampleStore();

    static QString userStorePath();   // <app folder>/Model0.sqlite
    static QString sampleStorePath(); // <app folder>/Model11.sqlite

    // The search texts' read and the list titles' order, begun beside the
    // store's thread once a store is open, are begun that many milliseconds
    // later from the event loop instead (the app: once the launch's own work,
    // the window among it, is done); below 0, at once (the default).
    static void setPrepareDelay(int milliseconds);

    // Closes the user's store; the next request opens it again (the shell
    // does this before it switches to the user's store).
    static void resetUserStore();
    // Closes both stores and forgets the active choice (quit, tests).
    static void closeAll();
};
