#pragma once

#include "platform/objectstore/Record.h"
#include "store/TaskValues.h"

#include <optional>

// A stored status, priority or type, absent when the record has none, and
// the number it is stored as.
class OptionalTaskValue
{
public:
    template <class Value> static std::optional<Value> read(const Record *r, int attr)
    {
        const auto v = r->optionalInteger(attr);
        return v ? std::optional<Value>(static_cast<Value>(int(*v))) : std::nullopt;
    }

    template <class Value> static std::optional<qint64> stored(std::optional<Value> v)
    {
        return v ? std::optional<qint64>(storedNumber(*v)) : std::nullopt;
    }
};
