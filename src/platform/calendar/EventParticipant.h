#pragma once

#include <QString>

// An attendee or the organizer of an event.
struct EventParticipant {
    // The address without its "mailto:".
    QString address;
    QString name;
    // The address is one of the user's own ("ownAddresses").
    bool isCurrentUser = false;

    bool operator==(const EventParticipant &) const = default;
};
