#pragma once

#include <QStringList>

class ObjectStore;
class Record;

// Search rows a crash left missing or stale, made again after the store
// opens. Rows a save held back (DidSaveHandling::UpdatesHeld: a company
// gaining contacts part after part in a large import) are named in the
// store as owed, in the very save that held them back, until the save
// that writes them; an indexed record without any row in the file (a
// store written before its rows were) is missing them. A record with a
// row written twice (Delete and Undo once revived old rows beside the new
// ones) has its rows made afresh, each once; a repeated text the record
// rightly holds twice (a task titled as its linked contact is named) is no
// row written twice, and a launch over whole rows writes nothing.
//
// The identifiers the file's rows name are read on a thread of their own;
// the records owed or missing rows then get them a slice at a time between
// the window's events, each slice saved, so the search answers from what
// it has meanwhile and follows each record as its rows are made. A crash
// during the repair leaves the rest to the next launch.
class SearchRowsRepair
{
public:
    // Starts the repair of a store just opened (nothing without the search
    // index's hooks). Called by StoreStacks for each store it opens.
    static void start(ObjectStore *store);
    // The check's read of the file waits this long after the store opens
    // (0, the default: it begins at once). The app's launch sets it, so that
    // the read does not share the processor with the window coming up and
    // its first screen; a search meanwhile answers as it does during the
    // read, and a record saved meanwhile gets its rows with its save.
    static void setReadDelay(int milliseconds);
    // Whether a repair of the store is under way.
    static bool running(const ObjectStore *store);
    // Ends the store's repair, or every one (the stores close); what is
    // owed stays named in the store.
    static void stop(const ObjectStore *store);
    static void stopAll();

    // The records' rows are held back by a save: named as owed with it.
    static void markOwed(ObjectStore *store, const std::vector<Record *> &records);
    // Their rows are made again (written by the next save): no longer owed.
    static void markPaid(ObjectStore *store, const QStringList &identifiers);
    // The identifiers owed now.
    static QStringList owed(const ObjectStore *store);
};
