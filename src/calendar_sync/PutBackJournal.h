#pragma once

#include "platform/calendar/EventFileChanges.h"

#include <QString>
#include <QVariantMap>
#include <vector>

// The put-backs of event files that Undo and Redo began and that are not
// known to be over, in a small file of the application folder: written
// before the first file is renamed, so that a put-back of several files cut
// short by a crash is finished or rolled back at the next launch, and one
// that could not be written waits there, across a quit, until it can be.
class PutBackJournal
{
public:
    struct Entry {
        QString id;
        QString run; // the run of the program that began it
        bool toBefore = true;
        std::vector<EventFileChange> changes;
        // The writes last begun: what each file held then and was to hold.
        std::vector<EventFileWrite> planned;
        // The replay's fields of its tasks as the store is to keep them
        // ("identifier|attribute" or "identifier|deleted": their value).
        QVariantMap storeAfter;
        bool waiting = false; // could not be written; done again once it can
        bool saved = false;   // the store saved the replay
    };

    static std::vector<Entry> entries();
    // Adds the entry or takes the place of the one with its id; false when
    // the journal could not be written.
    static bool put(const Entry &entry);
    static void remove(const QString &id);
    static QString path();
    // This run of the program, told apart from the runs before it.
    static QString thisRun();
};
