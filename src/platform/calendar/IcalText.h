#pragma once

#include "platform/TextDecoding.h"

#include <QString>

namespace ical
{
// libical's strings are the file's bytes, or null where a value is absent:
// UTF-8, or the 8-bit Windows-1252 of an older program that named no
// charset.
inline QString text(const char *value)
{
    return value ? TextDecoding::fromUtf8OrWindows1252(value) : QString();
}
} // namespace ical
