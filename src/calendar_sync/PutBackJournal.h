#pragma once

#include "platform/calendar/EventFileChanges.h"

#include <QString>
#include <QVariantMap>
#include <vector>

// The writes of event files that are not known to be over, in a small file
// of the application folder: the put-backs Undo and Redo began, and the
// files of a change itself (a split, an occurrence taken out, a delete).
// Written before the first file is renamed, so that a write of several
// files cut short by a crash is finished (or a put-back rolled back) at the
// next launch, and one that could not be written waits there, across a
// quit, until it can be, written then as it was planned.
//
// When the journal itself cannot be written (the application folder is
// full), its entries are kept in memory and written with the next change
// of it: the callers take an entry that could not be recorded as waiting.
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
        // A change's own files (not a put-back): written as planned, never
        // planned again; a crash part way is rolled forward.
        bool write = false;
        // The tasks whose edit waits for it, and the UID each is to be
        // linked to once it is written (empty: as it is).
        QStringList tasks;
        QString link;
        // A removal that could not even be planned (its file could not be
        // read): the event ("uid", "calendar", "start", "span"), planned and
        // written once its file can be read; no files planned meanwhile.
        QVariantMap removal;
    };

    static std::vector<Entry> entries();
    // Adds the entry or takes the place of the one with its id; false when
    // the journal could not be written.
    static bool put(const Entry &entry);
    static void remove(const QString &id);
    // Whether the journal holds entries it could not write yet.
    static bool isUnrecorded();
    static QString path();
    // This run of the program, told apart from the runs before it.
    static QString thisRun();
};
