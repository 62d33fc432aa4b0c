#pragma once

#include "platform/objectstore/DidSaveInfo.h"

#include <QtGlobal>
#include <vector>

struct Notification;

class ObjectStore;

// The upkeep of every save of a store: the search rows of the records about
// to be saved are written in the same transaction as the records (through
// StoreHooks, before the write), and the dock badge follows once the save
// is done. A record whose only changed key is `position` (the Inbox
// renumbering) is left out, and a save holding nothing else changes neither
// the index nor the badge. A failed save leaves the file as it was, rows
// included; the next try makes the rows afresh.
class DidSaveHandling
{
public:
    // Registers the upkeep for one store; both stacks get it when they open.
    static void attach(ObjectStore *store);
    // Before the write: the search rows of the pending records.
    static void managedObjectContextWillSave(const DidSaveInfo &info);
    // After the write (managedObjectContexLocalChangeData): the badge, and
    // "TaskRecordsSaved" for what shows tasks (lists, open panels).
    static void managedObjectContexLocalChangeData(const DidSaveInfo &info);

    // Posted after every save that wrote tasks, whoever saved (an editor,
    // a list, the calendar sync, Undo): its userInfo lists the tasks
    // inserted, updated and deleted (the Inbox renumbering left out).
    static constexpr const char *TaskRecordsSaved = "TaskRecordsSaved";
    // The same for projects (their task and contact sets included).
    static constexpr const char *ProjectRecordsSaved = "ProjectRecordsSaved";
    // The same for the records of every kind (the card and note panels
    // follow their record and the names of what it links).
    static constexpr const char *RecordsSaved = "RecordsSaved";
    enum class Saved { Inserted, Updated, Deleted };
    // The records of one kind of change a "...RecordsSaved" notification lists.
    static std::vector<Record *> savedRecords(const Notification &notification, Saved which);
    // Whether the save of a "...RecordsSaved" notification wrote a record
    // that `record` links now (a name or title a panel shows of it), through
    // any relationship or through `rel` alone.
    static bool savedLinkOf(const Notification &notification, const Record *record, int rel = -1);
    static std::vector<Record *> savedTasks(const Notification &notification, Saved which)
    {
        return savedRecords(notification, which);
    }

    // While one lives, the rows of the records a save of its store updates
    // are held back and written once, as pending changes, when the last one
    // goes (the next save writes them); new and deleted records are kept up
    // at every save as always. A long run of saves (a large import) thus
    // writes a record it touches at every save (a company gaining contacts)
    // once, not once per save with all it has gathered so far. The save
    // that holds a record's rows back names it in the store as owed
    // (SearchRowsRepair), and the save that writes them clears the name, so
    // a crash meanwhile leaves them to the next launch. Gone with the store
    // or after another load, nothing is written (they stay owed).
    class UpdatesHeld
    {
    public:
        explicit UpdatesHeld(ObjectStore *store);
        ~UpdatesHeld();
        UpdatesHeld(const UpdatesHeld &) = delete;
        UpdatesHeld &operator=(const UpdatesHeld &) = delete;

    private:
        ObjectStore *m_store;
        quint64 m_loadId;
    };
};
