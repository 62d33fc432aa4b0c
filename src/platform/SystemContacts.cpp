/*
 * Keeps one process-wide pointer to the reader in use; while it is null, callers get a plain base
 * instance that knows no names.
 */
#include "platform/SystemContacts.h"

#include "platform/calendar/EventParticipant.h"

namespace
{
SystemContacts *g_shared = nullptr;
}

std::optional<SystemContacts::Names> SystemContacts::namesOfParticipant(const EventParticipant &)
{
    return std::nullopt;
}

SystemContacts &SystemContacts::shared()
{
    static SystemContacts none;
    return g_shared ? *g_shared : none;
}

void SystemContacts::setShared(SystemContacts *contacts)
{
    g_shared = contacts;
}
