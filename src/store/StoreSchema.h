#pragma once

#include "platform/objectstore/Schema.h"
#include "store/StoreEntity.h"

#include <memory>

class ObjectStore;

// The description of the nineteen record kinds, built once.
class StoreSchema
{
public:
    static constexpr int Version = 3;
    static std::shared_ptr<const Schema> schema();
    // The step to version 2: every search row removed, then every task's,
    // project's, contact's, company's and note's rows written through
    // StoreHooks::addSearchIndex (nothing happens while that is unset).
    static void rebuildSearchRows(ObjectStore &store);
};
