#pragma once

#include "platform/objectstore/DidSaveInfo.h"

class ObjectStore;

// The upkeep after every save of a store: the search rows of the saved
// records and the dock badge (through StoreHooks), then one more save that
// writes the new search rows. A record whose only changed key is `position`
// (the Inbox renumbering) is left out, and a save holding nothing else
// changes neither the index nor the badge.
class DidSaveHandling
{
public:
    // Registers the upkeep for one store; both stacks get it when they open.
    static void attach(ObjectStore *store);
    // The handler itself (managedObjectContexLocalChangeData).
    static void managedObjectContexLocalChangeData(const DidSaveInfo &info);
};
