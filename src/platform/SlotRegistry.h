#pragma once

#include <QStringList>
#include <functional>

// Every upward slot of the program (see UpwardSlot): its name and a way to
// ask whether it is set. The app's wiring sets them all; its test runs the
// wiring and then asks this registry for any slot left empty.
class SlotRegistry
{
public:
    using IsSet = std::function<bool()>;

    // `owner` identifies the entry for remove(); a slot passes itself.
    static void add(const void *owner, const QString &name, IsSet isSet);
    static void remove(const void *owner);

    // Names of every registered slot, sorted.
    static QStringList names();
    // Names of the registered slots that are not set, sorted.
    static QStringList unset();
};
