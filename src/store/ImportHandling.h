#pragma once

#include "platform/objectstore/DidSaveInfo.h"

class ObjectStore;

// The upkeep after changes from the cloud were written into a store
// (ObjectStore::applyExternalChanges): the search rows of the imported
// records, the merge of duplicated records (DuplicateRemoval), one save and
// the dock badge.
class ImportHandling
{
public:
    // Registers mergeChanges for one store's imports; both stacks get it when
    // they open.
    static void attach(ObjectStore *store);
    static void mergeChanges(const DidSaveInfo &info);
};
