#pragma once

#include "platform/UpwardSlot.h"
#include "platform/calendar/EventFileChanges.h"
#include "platform/calendar/RepeatSpan.h"
#include "platform/objectstore/StoreUndoLog.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <vector>

class EntityTask;

// Task edits whose calendar write failed (a full disk, a folder that cannot
// be written): the task keeps the edit and a mark that its event is out of
// date, so the inbound sync leaves it alone, until a write succeeds. The
// marks are rows of the store (texts kept with its records, by the task's
// identifier), set and cleared with the change they belong to and saved in
// its transaction: an edit the store kept always keeps its mark, through a
// quit or a crash, and a store that cannot be written keeps both pending.
class CalendarWritePending
{
public:
    // The write that failed, to be done again as it was asked; when its
    // files were planned and wait in the record (CalendarWriteRecord), they
    // are written as planned instead, and the task is linked to `link`.
    static void mark(EntityTask *task, RepeatSpan span, const QDateTime &formerDate, bool wasRepeatRule,
                     const QString &error, const QString &link = QString());
    // The write was refused for good (its file holds parts this program
    // cannot read; EventStore::refusedForGood): told once, with no promise
    // of a later write. The task keeps the edit and a mark that the retry
    // passes by while the file stays as it is, so that the inbound sync
    // leaves the task as the user left it; the task's next edit, or another
    // program's write of the file, tries it afresh.
    static void refuse(EntityTask *task, RepeatSpan span, const QDateTime &formerDate, bool wasRepeatRule,
                       const QString &error);
    // The step the replay undoes or redoes left the task's edit refused for
    // good: it wrote nothing of the task.
    static bool refusedIn(const StoreUndoLog::Replay &replay, const EntityTask *task);
    // The step Undo takes back marked the task's edit as not written, with
    // no mark before it: none of it reached the file, whose event already
    // holds what Undo brings back; nothing is to be written.
    static bool unwrittenIn(const StoreUndoLog::Replay &replay, const EntityTask *task);
    // A removal refused for good: told once; the event stays in its file.
    static void tellRemovalRefused(const QString &error, const EntityTask *task);
    // An edit made while Undo's files are being written apart from the
    // window: kept pending (nothing told), written once they are.
    static void waitBehindPutBack(EntityTask *task, RepeatSpan span, const QDateTime &formerDate,
                                  bool wasRepeatRule);
    // Whether the task's mark waits for that plan (written with the mark's
    // retry, a step at a time).
    static bool waitsFor(const QString &identifier, const QString &plan);
    // The planned files the task waited for were dropped (another program
    // changed them): its edit is written again as first asked.
    static void forgetPlan(EntityTask *task);
    // Whether the task's waiting edit keeps the fields it changed (see
    // Editing): it can be planned again over its event as it is then.
    static bool keepsEditFields(const EntityTask *task);
    static void clear(EntityTask *task);
    // A change by hand keeps the marks it set or took in its undo step:
    // Undo and Redo set them as they were (an edit whose write never
    // happened is never written once undone).
    static void followReplay(const StoreUndoLog::Replay &replay);
    // A new edit of a task whose earlier edit waits as a plan: the plan is
    // written first, over the files as they are; true when it still waits,
    // the new edit then kept to be written after it, from the task (the
    // last edit wins). False: nothing waits, the edit is written now.
    static bool followWaitingPlan(EntityTask *task, RepeatSpan span, const QDateTime &formerDate,
                                  bool wasRepeatRule);
    // The plan the task waited for is written: its mark goes, or becomes
    // the later edit that waited behind it.
    static void planWritten(EntityTask *task);
    static bool isPending(const EntityTask *task);
    // The start (due) date the task had before the edit that waits: it names
    // the occurrence of a series whose event is still to be written.
    static QDateTime formerDate(const EntityTask *task);
    // A task that names no calendar has no event to write: it is never
    // marked, and a mark left for it (an earlier run) is dropped.
    static bool hasNoCalendar(const EntityTask *task);
    // The live tasks marked in the open store.
    static QSet<const EntityTask *> pendingTasks();
    // Those of `tasks` pendingTasks() holds: looked up from the tasks, not
    // from every mark and waiting file (thousands while a large delete's
    // files are being removed).
    static QSet<const EntityTask *> pendingAmong(const std::vector<EntityTask *> &tasks);
    // Writes every marked task again (not those refused for good); answers
    // how many still wait to be written.
    // Nothing while a write is under way. The marks of tasks with no
    // calendar go first, whether the calendar can be written or not.
    static int retry();
    // The same a few at a time: the marks after `from` (by identifier)
    // until the deadline has passed, one at least; `from` moves on. True
    // once every mark was tried.
    static bool retry(QString &from, QDeadlineTimer deadline);
    // Another program removed the calendar (its identifier, and the title
    // the user knows it by): its tasks whose edit waits to be written are
    // kept as tasks outside the calendar, never deleted with its other
    // tasks, told once; the plans of its files go with it.
    static void keepPendingOfGoneCalendar(const QString &identifier, const QString &title);
    // The task's write failed because another program removed its calendar
    // while it was edited (a panel in Edit, a New Task window): nothing will
    // ever be written there, so the task is kept outside it at once, told
    // once, with no promise of a later write. False when its calendar is
    // there (the failure is another).
    static bool keepOutsideGoneCalendar(EntityTask *task, const QString &link);
    // Tells the failure unless this run of failures was told already: the
    // task's event and calendar by name when the write was the task's.
    static void tellFailure(const QString &error, const EntityTask *task = nullptr);
    // The same for a change of these files: named by the task whose write
    // it is (what the user edited), else by a task of their events.
    static void tellFailure(const QString &error, const std::vector<EventFileChange> &files);
    // While it lives, an edit of the task is being saved, made once the
    // task holds it; `before` is given its event's fields as the task had
    // them before the edit (eventFields) and keeps those the edit changed. A write of it that has to wait
    // keeps the fields the edit changed, so that it is finished later over the event as the calendar holds it
    // then: those fields the user's, every other as the file has it, never the task's older copy written
    // back.
    struct Editing {
        Editing(const EntityTask *task, QVariantMap before);
        ~Editing();
        Editing(const Editing &) = delete;
        Editing &operator=(const Editing &) = delete;
        const EntityTask *task;
        QVariantMap before;
        Editing *former;
    };
    // The task's fields that its event holds (title, place, notes, type,
    // dates, alerts, repeat), by name, as texts.
    static QVariantMap eventFields(const EntityTask *task);
    // The event's fields (EventIntent::Field bits) the edit being saved
    // changed (see Editing): a write of the task's event writes those and
    // no other. All of them outside an edit, or while an earlier edit of
    // the task still waits (its own fields go with it).
    static unsigned editedFields(const EntityTask *task);
    // While it lives, the task's event is being written.
    struct Writing {
        explicit Writing(const EntityTask *task);
        ~Writing();
        Writing(const Writing &) = delete;
        Writing &operator=(const Writing &) = delete;
        const EntityTask *former;
    };
    // A write succeeded: the next failure starts a new run and is told.
    static void noteSuccess();
    // The failure was told already (the store's own, as every failed save).
    static void noteToldElsewhere();

    // Tells the user once per run of failures: a title naming the event and
    // its calendar (else "The calendar could not be updated."), and the
    // cause, which names the file, as its details.
    static inline UpwardSlot<void(const QString &title, const QString &detail)> writeFailed{
        "CalendarWritePending::writeFailed"};

    // A write refused for good, told as it is: the title names the event
    // and its calendar, the details the cause and what was kept.
    static inline UpwardSlot<void(const QString &title, const QString &detail)> writeRefused{
        "CalendarWritePending::writeRefused"};

    // Where an earlier version kept the marks: taken into the store when it
    // is first read, then removed.
    static constexpr const char *DefaultsKey = "calendarWritesPending";
    // The names of the marks' texts in the store begin so.
    static constexpr const char *KeptTextPrefix = "calendarWritePending:";
};
