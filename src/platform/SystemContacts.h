#pragma once

#include <QString>
#include <optional>

struct EventParticipant;

// The system's address book as far as the app asks it: the given and
// family names held for an event participant. Until the contacts import
// installs a reader, none is known.
class SystemContacts
{
public:
    struct Names {
        QString givenName;
        QString familyName;
    };

    virtual ~SystemContacts() = default;
    // The first contact matching the participant (by address, else name);
    // none when unknown or when the address book cannot be read.
    virtual std::optional<Names> namesOfParticipant(const EventParticipant &participant);

    // The reader in use; nullptr restores the default. Not owned.
    static SystemContacts &shared();
    static void setShared(SystemContacts *contacts);
};
