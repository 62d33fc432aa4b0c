#pragma once

#include "platform/calendar/EventFileChanges.h"

#include <QString>
#include <QVariantMap>
#include <memory>
#include <vector>

// The writes of event files that are not known to be over, as rows of the
// store (texts kept with its records): the put-backs Undo and Redo began,
// and the files of a change itself (a split, an occurrence taken out, a
// delete). A plan is set in the store with the change it belongs to and
// committed in that change's transaction, before its first file is
// renamed (put with Commit::Now): a change the store acknowledged always
// has its plan, and a write of several files cut short by a crash is
// finished at the next launch; one that could not be written waits there,
// across a quit, until it can be. A store that cannot be written keeps the
// plan pending with the change, as it keeps any change it could not save.
//
// The record of the earlier version (calendar-put-backs.json in the
// application folder) is taken into the store when the store is first
// read, then removed.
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
        // A record of the earlier version only (its replay was saved apart
        // from it): the replay's fields of its tasks as the store was to
        // keep them ("identifier|attribute" or "identifier|deleted": their
        // value), whether a crash came before that save. A plan the store
        // keeps was committed with its replay and needs none.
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
    // The same, shared as held: a plan of thousands of files is not copied
    // to be looked at.
    static std::vector<std::shared_ptr<const Entry>> sharedEntries();
    // Adds the entry or takes the place of the one with its id. WithChange:
    // written by the store's next save, the change's own. Now: the store
    // is saved at once (with the change pending in it); false, with the
    // store's reason, when it could not be (the entry stays pending).
    // Soon: saved at once, its log synced on the store's thread: nothing
    // may be written before ObjectStore::logSynced() says it is.
    enum class Commit { WithChange, Now, Soon };
    static bool put(Entry entry, Commit commit = Commit::WithChange, QString *error = nullptr);
    static void remove(const QString &id);
    // Whether the last entry to commit now could not be (the store could
    // not be saved since).
    static bool isUnrecorded();
    // The text the store keeps of an entry (each file's text once, as
    // UTF-8 where it is), and the entry read back from it or from the text
    // an earlier build kept (each text in base64 where it stood).
    static QByteArray recordOf(const Entry &entry);
    static Entry entryOf(const QByteArray &record);
    // The earlier version's record.
    static QString path();
    // This run of the program, told apart from the runs before it.
    static QString thisRun();
};
