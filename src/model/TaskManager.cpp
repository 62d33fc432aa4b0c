/*
 * Carries an edited task copy into the store and the calendar, and removes the tasks and projects
 * picked in a list. A save tidies the copy, validates it, asks about a repeating series if there
 * is one, writes the copy to its record, brings the calendar event in line, saves the store and
 * then tells the observers. A delete asks first, lets open panels finish, removes events and
 * records, and saves the store once at the end. The two date setters change only the copy, so what
 * they do lasts only if a save follows.
 */
#include "model/TaskManager.h"

#include "calendar_sync/CalendarEvent.h"
#include "calendar_sync/CalendarRemovals.h"
#include "calendar_sync/CalendarWritePending.h"
#include "model/Functional.h"
#include "model/QMDate.h"
#include "model/QMTask.h"
#include "model/TaskLocalNotifications.h"
#include "platform/Alert.h"
#include "platform/HeapPolicy.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/objectstore/ObjectStore.h"
#include "store/DBWorker.h"
#include "store/EntityContacts.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"

namespace
{

// Takes the untranslated texts as lookup keys; callers must not localise them first.
void alert(const char *title, const char *message)
{
    Functional::messageAlertWithTitle(QMLocalized(title), QMLocalized(message));
}

// Without a task the notification carries an empty QVariant, not a null pointer, so observers have
// to allow for a value that holds no task.
void post(const QString &name, EntityTask *task)
{
    NotificationCenter::defaultCenter().post(name, task ? QVariant::fromValue(task) : QVariant());
}

// Validation by type and project; shows the alert and posts the rule's
// notification when a rule fails.
bool validate(QMTask &task)
{
    const QDateTime start = task.startDate(), due = task.dueDate();
    const bool someday = task.isDueSomeDay();
    EntityTask *record = task.task();
    // Returns false every time, so a failed rule can end validate in one statement. The record may
    // be null for a task not stored yet; the notification then goes out without one.
    auto refuse = [&](const char *title, const char *message, const char *notification) {
        alert(title, message);
        post(notification, record);
        return false;
    };
    // Only a due date strictly before the start fails here. Equal dates pass for every type but
    // Appointment, which refuses them below.
    if (start.isValid() && due.isValid() && due < start)
        return refuse("Invalid Due Date", "Due Date can't be less than Start Date!", "ReloadTasks");
    if (task.isAppointment()) {
        if (!start.isValid())
            return refuse("Invalid Start Date", "Since task type is Appointment - Start Date can't be empty!",
                          "TaskChange");
        if (!due.isValid() && !someday)
            return refuse("Invalid Due Date", "Since task type is Appointment - Due Date can't be empty!",
                          "TaskChange");
        // For a task due some day without a due date, sameMinute gets an invalid date and answers
        // false, so the rule lets it through.
        if (TaskManager::sameMinute(start, due))
            return refuse("Invalid Date", "Due Date can't be the same as Start Date!", "TaskChange");
    }
    // An Email/Call is placed by its due date, the date these texts call its start.
    if (task.isEmailCall() && !due.isValid() && !someday)
        return refuse("Invalid Start Date", "Since task type is Email/Call - Start Date can't be empty!",
                      "TaskChange");
    if (task.isToDo() && start.isValid() && !due.isValid() && !someday)
        return refuse("Invalid Due Date",
                      "Since task type is ToDo and Start Date is not empty - Due Date can't be empty too!",
                      "TaskChange");
    // The project check shows its own alert, so this branch only posts. Going through refuse would
    // put up a second alert for the same mistake.
    if (EntityProject *project = task.project())
        if (TaskManager::incorrectTaskTimeMessageProjectStartDate(project->startDate(), project->dueDate(),
                                                                  start, due)) {
            post(QStringLiteral("TaskChange"), record);
            return false;
        }
    return true;
}

// The project joins the delegate's projects and the delegate the project's
// contacts.
void linkProjectAndDelegate(const QMTask &task)
{
    EntityProject *project = task.project();
    EntityContacts *delegate = task.delegateToUser();
    // Tested first because this runs on each save of the task, and the same pair would otherwise
    // be added again every time.
    if (project && delegate && !project->delegateToUser().contains(delegate))
        project->addDelegateToUserObject(delegate);
}

// Event removed for a Done task and for a task without start that is not an
// Email/Call; created or updated otherwise.
bool keepsNoEvent(const EntityTask *task)
{
    return task->status() == TaskStatus::Done ||
           (!task->startDate().isValid() && task->type() != TaskType::EmailCall);
}

} // namespace

// Brings the record up to its event first, then merges the user's changes over it and hands the
// copy to saveTaskTemp. A task without a record has no event to merge, and a deleted one is
// refused by saveTaskTemp's own first check.
bool TaskManager::saveTaskOverEvent(QMTask &task)
{
    EntityTask *record = task.task();
    if (!record || record->isDeleted())
        return saveTaskTemp(task, true);
    // The record as the copy was taken from it: what the user did not
    // change follows what the file holds now.
    QMTask base(record);
    // Remembered before the refresh and the save, since either may change the record's link; the
    // comparison after the save shows whether a new event was made.
    const QString link = record->calendarID();
    const CalendarEvent::EventOfTask event = CalendarEvent::refreshTaskFromEvent(record);
    if (event == CalendarEvent::EventOfTask::Cancelled) {
        // The cancellation is taken over and stored before the user is told, and the copy's
        // changes are dropped by returning before any save.
        CalendarEvent::syncCalendarToAppAfterChange(record, false);
        DBWorker::saveContextAndGoOn();
        post(QStringLiteral("TaskChange"), record);
        Functional::messageAlertWithTitle(
            QMLocalized("The task's event was cancelled in the calendar."),
            QMLocalized(
                "Another program cancelled it: your changes are not saved, and the task is removed as "
                "the calendar has it."));
        return false;
    }
    // If the user changed the title while another program moved the start, the copy now has the
    // new title and the moved start.
    task.takeRecordChanges(base);
    const bool saved = saveTaskTemp(task, true);
    // All of this must hold for the message to be true: a task that ends up without an event, such
    // as one just marked Done, has an empty link and is not said to have a new one.
    if (saved && event == CalendarEvent::EventOfTask::Gone && !record->isDeleted() &&
        !record->calendarID().isEmpty() && record->calendarID() != link)
        Functional::messageAlertWithTitle(QMLocalized("The task's event was deleted in the calendar."),
                                          QMLocalized("Your changes are kept in a new event."));
    return saved;
}

// Up to task.save() only the copy is touched, so a refused check leaves the record as it was.
// After that the record already holds the edit, even if the store's save then fails.
bool TaskManager::saveTaskTemp(QMTask &task, bool autoSave, Disk disk)
{
    // A sync may delete the record under an edit: its setters would ignore
    // the writes, so nothing is written, posted or reported as saved.
    if (task.task() && task.task()->isDeleted())
        return false;
    // A title that was never set stays null. One of blanks only becomes empty and is not refused
    // by validate.
    if (!task.title().isNull())
        task.setTitle(task.title().trimmed());
    // Both dates are cut before validate compares them. Otherwise a start at 10:00:40 and a due
    // date at 10:00:10 would count as reversed, though the user sees the same minute.
    if (task.startDate().isValid())
        task.setStartDate(Functional::dateWithZeroSeconds(task.startDate()));
    if (task.dueDate().isValid())
        task.setDueDate(Functional::dateWithZeroSeconds(task.dueDate()));

    if (!validate(task))
        return false;

    // Everything read from the record from here to the question must be read before task.save()
    // overwrites it: the old repeat rule, the old date and the old event fields.
    EntityTask *stored = task.task();
    const bool wasRepeat = stored && !stored->repeat().isEmpty();
    QDateTime formerDate;
    // The date that places the task's event: the due date for an Email/Call, the start for other
    // types. The calendar code receives it as the date before the edit.
    if (stored)
        formerDate = stored->type() == TaskType::EmailCall ? stored->dueDate() : stored->startDate();
    // An occurrence of listed dates (RDATE) is asked about as one of a rule.
    const bool series = wasRepeat || (stored && CalendarEvent::isSeriesEvent(stored->calendarID()));
    // What the event held of the task before the edit: a write that has to
    // wait keeps what the edit changed, to finish it over the event as it
    // is then.
    const QVariantMap eventBefore = stored ? CalendarWritePending::eventFields(stored) : QVariantMap();

    // The question comes before any write, so Cancel has nothing to undo in the record.
    if (stored && series) {
        AlertRequest question;
        question.title = QMLocalized("This is a repeating task.");
        question.buttons = QStringList{QMLocalized("Save This Task Only"),
                                       QMLocalized("Save All Future Tasks"), QMLocalized("Cancel")};
        const int answer = Alert::run(question);
        // Cancel writes nothing: the copy is reloaded below and the edit is lost.
        if (answer == Alert::FirstButton || answer == Alert::SecondButton) {
            // Linked before task.save(), from the project and delegate the copy holds.
            linkProjectAndDelegate(task);
            task.save();
            // Has to stay in scope while the event is written below, and pairs the saved record
            // with the fields taken before the save.
            const CalendarWritePending::Editing editing(task.task(), eventBefore);
            // An occurrence of listed dates gets here with wasRepeat false: it is asked about like
            // a series, but had no repeat rule of its own.
            saveWithDate(formerDate, task.task(),
                         answer == Alert::FirstButton ? RepeatSpan::ThisEvent : RepeatSpan::FutureEvents,
                         wasRepeat);
        }
    } else {
        linkProjectAndDelegate(task);
        task.save();
        EntityTask *record = task.task();
        if (!record)
            return false;
        const CalendarWritePending::Editing editing(record, eventBefore);
        // The last argument is false because the task itself stays; the deletes further down pass
        // true.
        if (keepsNoEvent(record))
            CalendarEvent::removeEventCalendarFromTask(record, RepeatSpan::FutureEvents, false);
        else
            CalendarEvent::initEventCalendarFromTask(record, RepeatSpan::FutureEvents, formerDate, false);
    }

    // Fetched again, as a new task may have had no record before task.save().
    EntityTask *record = task.task();
    const bool access = CalendarEvent::hasAccesToCalendar();
    // With autoSave off the caller saves the store later, except without calendar access: then it
    // is saved at once, since the local notifications below are made from the saved task.
    if (autoSave || !access) {
        const StoreError error = disk == Disk::Soon ? DBWorker::saveContextSoon() : DBWorker::saveContext();
        // An error that kept the changes counts as saved and goes on below. Any other ends here,
        // before notifications are rescheduled or a new task is announced.
        if (!error.changesKept()) {
            Log::line(QStringLiteral("Can't Save Task! %@ %@"),
                      QStringLiteral("StoreError %1").arg(int(error.code)), error.message);
            // The edit stays in the store, pending: what shows the task follows it.
            post(QStringLiteral("TaskChange"), record);
            return false;
        }
        // Without calendar access the alerts become local notifications:
        // the task's, and those of every occurrence a series save changed.
        if (!access && record) {
            // The edited task comes first and is skipped in the loop, so it is not rescheduled
            // twice. An empty calendar id names no series, hence the test before the lookup.
            std::vector<EntityTask *> changed{record};
            if (wasRepeat && !record->calendarID().isEmpty())
                for (EntityTask *t : DBWorker::getAllTasksWithCalendarID(record->calendarID()))
                    if (t != record)
                        changed.push_back(t);
            TaskLocalNotifications::reschedule(changed);
        }
    }
    if (task.isNewTask())
        NotificationCenter::defaultCenter().post(QStringLiteral("CoreDataAddNewTask"));
    task.setTaskValues();
    // One "TaskChange" per save, once the store holds it: every observer
    // reloads on it.
    post(QStringLiteral("TaskChange"), record);
    return true;
}

// The former date matters only when an event is written; removing one needs just the span.
// ReloadTasks goes out here, before saveTaskTemp saves the store and posts TaskChange.
void TaskManager::saveWithDate(const QDateTime &formerDate, EntityTask *task, RepeatSpan span, bool wasRepeat)
{
    if (!task)
        return;
    if (keepsNoEvent(task))
        CalendarEvent::removeEventCalendarFromTask(task, span, false);
    else
        CalendarEvent::initEventCalendarFromTask(task, span, formerDate, wasRepeat);
    post(QStringLiteral("ReloadTasks"), task);
}

void TaskManager::deleteTask(EntityTask *task)
{
    if (!task)
        return;
    // Notifications go first, while the task is still there to find them by; the next call deletes
    // the record along with its event.
    TaskLocalNotifications::removeNotifications(task);
    CalendarEvent::removeEventCalendarFromTask(task, RepeatSpan::ThisEvent, true);
    post(QStringLiteral("ReloadTasks"), task);
}

namespace
{
// "Delete" or not, asked for the given number of items.
bool confirmRemoval(qsizetype count)
{
    AlertRequest request;
    request.title = count == 1 ? QMLocalized("Are you sure you want to delete the selected item?")
                               : QMLocalized("Are you sure you want to delete the selected items?");
    request.message = QStringLiteral("");
    request.buttons = QStringList{QMLocalized("Delete"), QMLocalized("Cancel")};
    // Taken from the button list itself, so the destructive mark matches the localised caption
    // exactly.
    request.destructive = QStringList{request.buttons.first()};
    // Any answer but the first button counts as no.
    return Alert::run(request) == Alert::FirstButton;
}
} // namespace

// Sorts the records into repeating tasks, single tasks and projects, because only the first need
// the question about the span. One question covers the whole selection: with two repeating tasks,
// one single and one project, the span question alone is asked, and its answer also confirms the
// other two.
void TaskManager::deleteTasks(const std::vector<Record *> &records,
                              const std::function<void()> &compliteBlock)
{
    std::vector<EntityTask *> repeating, single;
    std::vector<EntityProject *> projects;
    for (Record *r : records) {
        if (!r || r->isDeleted())
            continue;
        // The entity index is what makes the casts below valid, so it has to be tested first.
        if (r->entityIndex() == EntityTask::EntityIndex) {
            auto *task = static_cast<EntityTask *>(r);
            (task->repeat().isEmpty() ? single : repeating).push_back(task);
        } else if (r->entityIndex() == EntityProject::EntityIndex) {
            projects.push_back(static_cast<EntityProject *>(r));
        }
    }
    // Once asked: thousands of tasks make large transient lists and a large
    // plan of their files, taken from the heaps, not mapped and faulted in
    // anew.
    std::optional<HeapPolicy::Roomy> roomy;
    auto deleteTheRest = [&] {
        // The repeating path has already set this up before its own loop; it is then kept, not
        // made anew.
        if (!roomy)
            roomy.emplace();
        // Their events' files go as one plan, written apart from the window.
        const CalendarRemovals together(DBWorker::store());
        // Out of the store's indexes together, before the files' commit.
        const ObjectStore::ManyDeletes deletes(DBWorker::store());
        // The two guards above last until this lambda returns and go in reverse order, the index
        // one first, which gives the order they describe.
        for (EntityProject *project : projects)
            if (ObjectStore *store = project->store())
                store->deleteRecord(project);
        for (EntityTask *task : single)
            deleteTask(task);
    };
    auto finish = [&] {
        DBWorker::saveContextAndGoOn();
        if (compliteBlock)
            compliteBlock();
    };
    // The panels closed with what goes keep their edits; a Done may delete
    // records too.
    auto panelsDone = [&](const std::vector<Record *> &going) {
        // With no handler set the delete simply goes on. A refusal stops it before anything has
        // been removed.
        if (finishPanelsShowing && !finishPanelsShowing(going))
            return false;
        std::erase_if(repeating, [](const EntityTask *t) { return t->isDeleted(); });
        std::erase_if(single, [](const EntityTask *t) { return t->isDeleted(); });
        std::erase_if(projects, [](const EntityProject *p) { return p->isDeleted(); });
        return true;
    };
    // Counted before the panels finish, so the question names what the user selected even if a
    // panel's Done deletes some of it.
    const qsizetype others = qsizetype(single.size() + projects.size());

    if (repeating.empty()) {
        // The order matters: a Cancel must not make the panels store their edits.
        if (!confirmRemoval(others) || !panelsDone(records))
            return;
        deleteTheRest();
        finish();
        return;
    }

    if (!CalendarEvent::isAccessChangeRepeatTaskWithMessage(false)) {
        // Repeating tasks may not be changed now: they stay. The rest goes
        // only after the usual question, and the user learns why the
        // repeating ones were left.
        std::vector<Record *> going(single.begin(), single.end());
        // Only what may go is passed to the panels, so those showing a repeating task stay open
        // with their edits.
        going.insert(going.end(), projects.begin(), projects.end());
        // With nothing but repeating tasks selected no question is asked, and only the refusal
        // message below is shown.
        const bool removeOthers = others > 0 && confirmRemoval(others);
        if (others > 0 && (!removeOthers || !panelsDone(going)))
            return;
        if (removeOthers) {
            deleteTheRest();
            DBWorker::saveContextAndGoOn();
            // Released before the message, which may stay open for as long as the user likes.
            roomy.reset();
        }
        Functional::messageAlertWithTitle(CalendarEvent::repeatTaskRefusalMessage(),
                                          QMLocalized("Repeating tasks were not deleted."));
        // The block runs after the message and only if something was deleted, which is why
        // finish() is not used here.
        if (removeOthers && compliteBlock)
            compliteBlock();
        return;
    }

    const bool one = repeating.size() == 1;
    AlertRequest question;
    question.title =
        one ? QMLocalized("This is a repeating task.") : QMLocalized("This is a repeating tasks.");
    question.buttons =
        QStringList{one ? QMLocalized("Delete This Task Only") : QMLocalized("Delete This Tasks Only"),
                    QMLocalized("Delete All Future Tasks"), QMLocalized("Cancel")};
    question.destructive = QStringList{question.buttons[0], question.buttons[1]};
    const int answer = Alert::run(question);
    if (answer != Alert::FirstButton && answer != Alert::SecondButton)
        return;
    if (!panelsDone(records))
        return;
    const bool future = answer == Alert::SecondButton;
    Log::trace(future ? QStringLiteral("Start delete All Future Tasks")
                      : QStringLiteral("Start delete This Task Only"));
    // Set up before the loop, as removing whole series can be the largest part of the work.
    roomy.emplace();
    for (EntityTask *task : repeating) {
        CalendarEvent::removeEventCalendarFromTask(
            task, future ? RepeatSpan::FutureEvents : RepeatSpan::ThisEvent, true);
        post(QStringLiteral("ReloadTasks"), task);
    }
    Log::trace(future ? QStringLiteral("End delete All Future Tasks")
                      : QStringLiteral("End delete This Task Only"));
    // The answer to the series question stands for these too; they are not asked about again.
    deleteTheRest();
    finish();
}

// ---------------------------------------------------------------- date rules

bool TaskManager::sameMinute(const QDateTime &a, const QDateTime &b)
{
    // A missing date matches nothing, not even another missing one.
    if (!a.isValid() || !b.isValid())
        return false;
    // Compared as clock time, not as a distance: 10:00:05 and 10:00:55 are the same minute,
    // 10:00:55 and 10:01:05 are not, though only ten seconds apart.
    const QDateTime la = a.toLocalTime(), lb = b.toLocalTime();
    return la.date() == lb.date() && la.time().hour() == lb.time().hour() &&
           la.time().minute() == lb.time().minute();
}

bool TaskManager::dateVerefications(const QDateTime &startDate, const QDateTime &dueDate,
                                    std::optional<TaskType> type)
{
    if (type.value_or(TaskType::ToDo) == TaskType::Appointment && sameMinute(startDate, dueDate)) {
        alert("Invalid Date", "Due Date can't be the same as Start Date!");
        return false;
    }
    return true;
}

bool TaskManager::incorrectTaskTimeMessageProjectStartDate(const QDateTime &projectStart,
                                                           const QDateTime &projectDue,
                                                           const QDateTime &taskStart,
                                                           const QDateTime &taskDue)
{
    // A project's due date covers its whole day: due on the 5th, it accepts a task that ends on
    // the 5th at 17:00. A missing due date stays missing and sets no limit.
    const QDateTime due = projectDue.isValid() ? QMDate::getEndOfDay(projectDue) : QDateTime();
    switch (Functional::dateValidationsMainStartDate(projectStart, due, taskStart, taskDue)) {
    case DateRangeStartBeforeMainStart:
        alert("Invalid Start Date", "Start Date can't be less than project Start Date!");
        return true;
    case DateRangeStartAfterMainDue:
        alert("Invalid Start Date", "Start Date can't be more than project Due Date!");
        return true;
    case DateRangeDueBeforeMainStart:
        alert("Invalid Due Date", "Due Date can't be less than project Start Date!");
        return true;
    case DateRangeDueAfterMainDue:
        alert("Invalid Due Date", "Due Date can't be more than project Due Date!");
        return true;
    default:
        return false;
    }
}

std::optional<QColor> TaskManager::priorityColor(TaskPriority priority)
{
    switch (priority) {
    case TaskPriority::High:
        return QColor(255, 93, 85);
    case TaskPriority::Medium:
        return QColor(255, 191, 41);
    case TaskPriority::Low:
        return QColor(38, 206, 63);
    case TaskPriority::None:
        return QColor(165, 165, 167); // the palette's colour of "none"
    // Reached by a number outside the enum that was cast to it; the caller gets no colour instead
    // of the grey of "none".
    default:
        return std::nullopt;
    }
}

namespace
{
// After a start or due date moved to limit: a second alert past the limit
// goes, and a first alert past it takes the second's place when one is left.
void pullAlertsBefore(QMTask &task, const QDateTime &limit, const QDateTime &formerAlert,
                      const QDateTime &formerSecond)
{
    // With a limit of 10:00, alerts at 9:30 and 10:30 leave only the first; alerts at 10:30 and
    // 9:30 make 9:30 the first and empty the second. If both are past the limit the first stays,
    // having nothing to replace it. One exactly at the limit is kept.
    if (formerSecond.isValid() && formerSecond > limit)
        task.setSecondAlert(QDateTime());
    if (formerAlert.isValid() && formerAlert > limit && task.secondAlert().isValid()) {
        task.setAlert(task.secondAlert());
        task.setSecondAlert(QDateTime());
    }
}
} // namespace

void TaskManager::saveStartDate(const QDateTime &chosen, QMTask &task)
{
    QDateTime date = chosen;
    if (date.isValid()) {
        // An invalid date skips this block and clears the start. A refused one returns with the
        // copy unchanged.
        if (task.isToDo())
            date = QMDate::getStartOfDay(date);
        date = Functional::dateWithZeroSeconds(date);
        if (!dateVerefications(date, task.dueDate(), task.type()))
            return;
    }
    // Read before the setter, which may itself move the alerts; pullAlertsBefore judges by where
    // they stood.
    const QDateTime formerAlert = task.alert(), formerSecond = task.secondAlert();
    task.setStartDate(date);
    if (date.isValid() && task.isToDo() && !task.dueDate().isValid() && !task.isDueSomeDay())
        task.setDueDate(QMDate::getEndOfDay(date));
    if (task.isAppointment() && date.isValid())
        pullAlertsBefore(task, date, formerAlert, formerSecond);
}

void TaskManager::saveDueDate(const QDateTime &chosen, QMTask &task)
{
    QDateTime date = chosen;
    if (date.isValid()) {
        if (task.isToDo())
            date = QMDate::getEndOfDay(date);
        date = Functional::dateWithZeroSeconds(date);
        if (!dateVerefications(task.startDate(), date, task.type()))
            return;
    }
    const QDateTime formerAlert = task.alert(), formerSecond = task.secondAlert();
    // Asked before the new due date is set, while the copy still counts as due some day; its
    // alerts do not carry over to a real date.
    if (task.isDueSomeDay()) {
        task.setAlert(QDateTime());
        task.setSecondAlert(QDateTime());
    }
    task.setDueDate(date);
    if (date.isValid())
        pullAlertsBefore(task, task.isToDo() ? QMDate::getEndOfDay(date) : date, formerAlert, formerSecond);
}
