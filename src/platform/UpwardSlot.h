#pragma once

#include "platform/SlotRegistry.h"

#include <functional>

// A call a lower layer makes into a higher one, set by the app's wiring
// (src/shell/app/AppWiring.cpp). It is a std::function (set it with `=`,
// test it with `if (slot)`, call it) that registers its name in the
// SlotRegistry, so the wiring test finds every slot left unset:
//
//     static inline UpwardSlot<void(Record *)> addSearchIndex{"StoreHooks::addSearchIndex"};
template <class Signature> class UpwardSlot : public std::function<Signature>
{
public:
    explicit UpwardSlot(const char *name)
    {
        SlotRegistry::add(this, QString::fromLatin1(name), [this] { return bool(*this); });
    }
    ~UpwardSlot() { SlotRegistry::remove(this); }
    UpwardSlot(const UpwardSlot &) = delete;
    UpwardSlot &operator=(const UpwardSlot &) = delete;

    using std::function<Signature>::operator=;
};
