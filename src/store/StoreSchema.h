#pragma once

#include "platform/objectstore/Schema.h"
#include "store/StoreEntity.h"

#include <memory>

// The description of the nineteen record kinds, built once.
class StoreSchema
{
public:
    static constexpr int Version = 1;
    static std::shared_ptr<const Schema> schema();
};
