#pragma once

#include "platform/objectstore/DidSaveInfo.h"

class ObjectStore;

// The upkeep of every save of a store: the search rows of the records about
// to be saved are written in the same transaction as the records (through
// StoreHooks, before the write), and the dock badge follows once the save
// is done. A record whose only changed key is `position` (the Inbox
// renumbering) is left out, and a save holding nothing else changes neither
// the index nor the badge. A failed save leaves the file as it was, rows
// included; the next try makes the rows afresh.
class DidSaveHandling
{
public:
    // Registers the upkeep for one store; both stacks get it when they open.
    static void attach(ObjectStore *store);
    // Before the write: the search rows of the pending records.
    static void managedObjectContextWillSave(const DidSaveInfo &info);
    // After the write (managedObjectContexLocalChangeData): the badge.
    static void managedObjectContexLocalChangeData(const DidSaveInfo &info);
};
