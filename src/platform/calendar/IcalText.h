#pragma once

#include <QString>

namespace ical
{
// libical's strings are UTF-8, or null where a value is absent.
inline QString text(const char *value)
{
    return value ? QString::fromUtf8(value) : QString();
}
} // namespace ical
