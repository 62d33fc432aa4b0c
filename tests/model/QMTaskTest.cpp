#include "ModelFixture.h"

#include "model/QMTask.h"
#include "store/EntityCategory.h"
#include "store/EntityContacts.h"
#include "store/EntityEmail.h"
#include "store/EntityProject.h"

#include <QUrl>
#include <QUrlQuery>

namespace
{
// Adds nothing to the fixture: a type of its own gives these tests their suite name, and the
// unnamed namespace keeps it local.
class QMTaskTest : public ModelFixture
{
};
} // namespace

TEST_F(QMTaskTest, NewUndatedToDoGoesToTheEndOfTheInbox)
{
    EntityTask *inbox = storedTask("Inbox", 0);
    inbox->setPosition(4);
    EntityTask *dated = storedTask("Dated", 0, at(2024, 5, 3));
    dated->setPosition(9); // has a start date: not in the Inbox
    EntityTask *appointment = storedTask("Meeting", 1, at(2024, 5, 3, 9), at(2024, 5, 3, 10));
    appointment->setPosition(11);

    QMTask todo;
    todo.setTitle("New");
    todo.save();
    ASSERT_NE(todo.task(), nullptr);
    // isNewTask() still answers true after the save that created the record; the second save below
    // turns it false.
    EXPECT_TRUE(todo.isNewTask());
    EXPECT_EQ(todo.task()->position(), 5);
    EXPECT_EQ(todo.task()->creationDate(), at(2024, 5, 2, 10));
    // Created without calendar access.
    EXPECT_TRUE(todo.task()->wasCreatedOffCalendar());

    // A second save does not move it again.
    EntityTask *other = storedTask("Later", 0);
    // With 20 now the highest Inbox position, a position worked out again would be 21. The
    // expected 5 shows that the place is given once, on creation.
    other->setPosition(20);
    todo.save();
    EXPECT_FALSE(todo.isNewTask());
    EXPECT_EQ(todo.task()->position(), 5);

    QMTask meeting;
    meeting.setType(TaskType::Appointment);
    meeting.save();
    // Tasks outside the Inbox get a null position, which is not the same as 0.
    EXPECT_TRUE(meeting.task()->isNull(EntityTask::Attr::position));
    QMTask datedTodo;
    datedTodo.setStartDate(at(2024, 5, 4));
    datedTodo.save();
    EXPECT_TRUE(datedTodo.task()->isNull(EntityTask::Attr::position));
}

TEST_F(QMTaskTest, NewTaskWithCalendarAccessIsNotMarkedOffCalendar)
{
    // Access must be granted before the save, since the mark is decided when the record is
    // created.
    calendar.access = true;
    QMTask task;
    task.save();
    // The attribute stays null; it is not written as false.
    EXPECT_TRUE(task.task()->isNull(EntityTask::Attr::wasCreatedOffCalendar));
}

// Both saves of the Done task stamp the moment from the clock: 10:00, then 11:00. Reopening
// empties it in the copy, but the record still holds 11:00 after the save at 12:00, unlike a
// project or alert, which save() does clear in the record.
TEST_F(QMTaskTest, DoneMomentMovesWithEverySaveAndStaysWhenReopened)
{
    QMTask task;
    task.setStatus(TaskStatus::Done);
    task.save();
    EXPECT_EQ(task.task()->expirationDate(), at(2024, 5, 2, 10));
    // The clock has to move between the saves; at one and the same instant, a moment stamped once
    // and one stamped twice would look alike.
    Clock::setFixed(at(2024, 5, 2, 11));
    task.save();
    EXPECT_EQ(task.task()->expirationDate(), at(2024, 5, 2, 11));

    task.changeStatus("Open", false);
    EXPECT_FALSE(task.expirationDate().isValid());
    Clock::setFixed(at(2024, 5, 2, 12));
    task.save();
    EXPECT_EQ(task.task()->status(), TaskStatus::Open);
    EXPECT_EQ(task.task()->expirationDate(), at(2024, 5, 2, 11));
}

// The first half edits and takes the edits back, the second half saves and then clears. Together
// they show that empty values travel in both directions: from the record on rollback() and to the
// record on save().
TEST_F(QMTaskTest, WritesEveryFieldAndRollbackRestoresThem)
{
    EntityTask *record = storedTask("Original", 1, at(2024, 5, 3, 9), at(2024, 5, 3, 10));
    auto *project = store()->create<EntityProject>();
    QMTask copy(record);
    copy.setTitle("Edited");
    copy.setDetails("Notes");
    copy.setProject(project);
    copy.setAlert(at(2024, 5, 3, 8, 45));
    copy.setColorCalendarR(0.5);
    copy.rollback();
    EXPECT_EQ(copy.title(), "Original");
    // Checks for null, not just for an empty text, because the dirty check tells the two apart.
    EXPECT_TRUE(copy.details().isNull());
    EXPECT_EQ(copy.project(), nullptr);
    EXPECT_FALSE(copy.alert().isValid());
    EXPECT_FALSE(copy.colorCalendarR());

    copy.setTitle("Edited");
    copy.setProject(project);
    copy.setAlert(at(2024, 5, 3, 8, 45));
    copy.save();
    EXPECT_EQ(record->title(), "Edited");
    EXPECT_EQ(record->project(), project);
    // The relation is kept on both sides: setting the project of the record also puts the record
    // into the project's own task list.
    EXPECT_TRUE(project->task().contains(record));
    EXPECT_EQ(record->alert(), at(2024, 5, 3, 8, 45));
    // save() stamps this from the clock; the test sets it nowhere.
    EXPECT_EQ(record->lastModificationDate(), at(2024, 5, 2, 10));

    // Clearing a field in the copy clears it in the record.
    copy.setProject(nullptr);
    // An invalid QDateTime stands for "no date".
    copy.setAlert(QDateTime());
    copy.save();
    EXPECT_EQ(record->project(), nullptr);
    EXPECT_FALSE(record->alert().isValid());
}

// With no record bound there is nothing to read back, so rollback() empties the copy and the draft
// is gone.
TEST_F(QMTaskTest, RollbackWithoutRecordClearsEverything)
{
    QMTask copy;
    copy.setTitle("Draft");
    copy.setType(TaskType::EmailCall);
    copy.setDueDate(at(2024, 5, 3));
    copy.rollback();
    EXPECT_TRUE(copy.title().isNull());
    EXPECT_FALSE(copy.type());
    EXPECT_FALSE(copy.dueDate().isValid());
}

// setTask() fills a field only where the copy has no text. An empty string counts as no text here,
// so the title "" gives way to the stored one, while "Mine" stays.
TEST_F(QMTaskTest, BindingFillsOnlyEmptyFields)
{
    EntityTask *record = storedTask("", 0);
    QMTask copy(record);
    // QString() == "" is true in Qt, so the comparison below would also pass for a null title.
    // This line is the one that proves the text is present but empty.
    EXPECT_FALSE(copy.title().isNull());
    EXPECT_EQ(copy.title(), "");

    EntityTask *named = storedTask("Stored title", 0);
    named->setDetails("Stored details");
    QMTask partly;
    partly.setTitle("");
    partly.setDetails("Mine");
    partly.setTask(named);
    EXPECT_EQ(partly.title(), "Stored title");
    EXPECT_EQ(partly.details(), "Mine");

    // Dropping the binding keeps the values; the next save makes a new record.
    partly.setTask(nullptr);
    EXPECT_EQ(partly.title(), "Stored title");
    partly.save();
    EXPECT_NE(partly.task(), named);
    EXPECT_EQ(partly.task()->title(), "Stored title");
}

TEST_F(QMTaskTest, DirtyCheck)
{
    EntityTask *record = storedTask("Task", 1, at(2024, 5, 3, 9), at(2024, 5, 3, 10));
    // The colour parts and the three flags are filled so that a fresh copy compares equal to its
    // record; a single null colour part is enough to make it count as changed, as the end of the
    // test shows. 0.25 is exact in binary, so no rounding can disturb the comparison.
    for (int attr : {EntityTask::Attr::colorCalendarR, EntityTask::Attr::colorCalendarG,
                     EntityTask::Attr::colorCalendarB, EntityTask::Attr::colorCalendarA})
        record->setDecimal(attr, 0.25);
    record->setAllowsContentModifications(true);
    record->setDueSomeDay(false);
    record->setWasCreatedOffCalendar(false);

    // A copy without a record has nothing to compare with and counts as changed.
    EXPECT_TRUE(QMTask().isChangedTask());
    QMTask copy(record);
    EXPECT_FALSE(copy.isChangedTask());
    copy.setDueDate(at(2024, 5, 3, 11));
    EXPECT_TRUE(copy.isChangedTask());
    // Going back to the record first lets the priority be judged by itself, without the due date
    // left over from above.
    copy.rollback();
    copy.setPriority(TaskPriority::High);
    EXPECT_TRUE(copy.isChangedTask());
    copy.rollback();
    EXPECT_FALSE(copy.isChangedTask());

    // An absent text and an empty one differ.
    record->setDetails("");
    QMTask texts(record);
    // Replaces the "" taken from the record by a null text. Comparing with == alone would miss
    // this change, as null and empty are equal to it.
    texts.setDetails(QString());
    EXPECT_TRUE(texts.isChangedTask());

    // A record without a calendar colour always counts as changed.
    record->setNull(EntityTask::Attr::colorCalendarA);
    EXPECT_TRUE(QMTask(record).isChangedTask());
}

TEST_F(QMTaskTest, TextsOfPriorityAndStatus)
{
    QMTask task;
    // Neither value was set: a fresh copy reads as High and Open, so code that wants no priority
    // has to set it.
    EXPECT_EQ(task.priorityString(), "High");
    EXPECT_EQ(task.statusString(), "Open");
    // A number outside the known priorities gives an empty text, not the name of a default.
    task.setPriority(taskPriorityFromNumber(7));
    EXPECT_EQ(task.priorityString(), "");
    task.setStatus(TaskStatus::Pending);
    EXPECT_EQ(task.statusString(), "Pending");
    EXPECT_TRUE(task.isToDo());
    task.setType(TaskType::EmailCall);
    EXPECT_TRUE(task.isEmailCall());
}

// The offset is the alert minus the reference date, in seconds. 9:45 against a start of 10:00
// gives -900; 10:05 against a due date of 10:00 gives 300.
TEST_F(QMTaskTest, AlertOffsets)
{
    QMTask appointment;
    appointment.setType(TaskType::Appointment);
    appointment.setStartDate(at(2024, 5, 3, 10));
    appointment.setAlert(at(2024, 5, 3, 9, 45));
    EXPECT_EQ(QMTask::timeIntervalAlertOfTask(appointment), -900);
    // A missing alert gives 0, the same as an alert at the very moment (the call below), so 0
    // alone does not tell whether there is one.
    EXPECT_EQ(QMTask::timeIntervalSecondAlertOfTask(appointment), 0);

    // This record has no start date, so the 300 below can come only from its due date, the
    // reference of an Email/Call.
    EntityTask *call = storedTask("Call", 2, QDateTime(), at(2024, 5, 3, 10));
    call->setAlert(at(2024, 5, 3, 10));
    call->setSecondAlert(at(2024, 5, 3, 10, 5));
    EXPECT_EQ(QMTask::timeIntervalAlertOfTask(call), 0);
    EXPECT_EQ(QMTask::timeIntervalSecondAlertOfTask(call), 300);
    // No reference date.
    EntityTask *undated = storedTask("Undated", 0);
    undated->setAlert(at(2024, 5, 3, 10));
    EXPECT_EQ(QMTask::timeIntervalAlertOfTask(undated), 0);
}

// Two forms of rule text are in use: one that begins with "RRULE:" and one that has a description
// before "RRULE ". ruleForICalendar() turns the second form into the first.
TEST_F(QMTaskTest, RepeatTexts)
{
    QMTask task;
    task.setRepeat("RRULE:FREQ=WEEKLY;INTERVAL=1");
    EXPECT_TRUE(task.isProgramRuleString());
    task.setRepeat("Daily rule RRULE FREQ=DAILY;INTERVAL=1");
    EXPECT_FALSE(task.isProgramRuleString());
    EXPECT_EQ(task.ruleForICalendar(), "RRULE:FREQ=DAILY;INTERVAL=1");
    // Only the part between the first and the second marker is taken: "x " before it and the blank
    // after COUNT=3 are dropped.
    task.setRepeat("x RRULE FREQ=DAILY;COUNT=3 RRULE FREQ=WEEKLY");
    EXPECT_EQ(task.ruleForICalendar(), "RRULE:FREQ=DAILY;COUNT=3");
    task.setRepeat("no rule here");
    // Without a marker the result is empty, not a bare "RRULE:".
    EXPECT_EQ(task.ruleForICalendar(), "");
}

namespace
{
// A mailto link after decoding: the recipients come from its path, subject and body from its
// query.
struct MailParts {
    QStringList recipients;
    QString subject, body;
};

// Takes the link apart as a mail program would, splitting first and decoding afterwards. Its
// EXPECT checks report a malformed link but do not stop, so the caller still gets whatever could
// be read.
MailParts parseMail(const QString &link)
{
    // StrictMode rejects characters that should have been encoded; the default mode would repair
    // them and hide the mistake.
    const QUrl url(link, QUrl::StrictMode);
    EXPECT_TRUE(url.isValid()) << link.toStdString();
    EXPECT_EQ(url.scheme(), "mailto");
    const QUrlQuery query(url);
    // Subject and body, nothing else: a raw & in a title would begin another item and raise the
    // count.
    EXPECT_EQ(query.queryItems().size(), 2) << link.toStdString();
    MailParts parts;
    // The path stays encoded until it is split, so a comma inside an address (%2C) is not taken
    // for the separator.
    const QString path = url.path(QUrl::FullyEncoded);
    for (const QString &r : path.split(',', Qt::SkipEmptyParts))
        parts.recipients << QUrl::fromPercentEncoding(r.toUtf8());
    parts.subject = query.queryItemValue("subject", QUrl::FullyDecoded);
    parts.body = query.queryItemValue("body", QUrl::FullyDecoded);
    return parts;
}
} // namespace

// Start, due date and details drop out of the body, label included, when they are empty, while
// "Project:" is printed even without a project.
TEST_F(QMTaskTest, MailOfAPlainToDo)
{
    QMTask task;
    task.setTitle("Buy milk");
    const MailParts mail = parseMail(task.htmlBody());
    EXPECT_TRUE(mail.recipients.isEmpty());
    EXPECT_EQ(mail.subject, "Quillmate");
    EXPECT_TRUE(mail.body.contains("Project:"));
    EXPECT_TRUE(mail.body.contains("Task: Buy milk"));
    EXPECT_FALSE(mail.body.contains("Start date"));
    EXPECT_FALSE(mail.body.contains("Due date"));
    EXPECT_FALSE(mail.body.contains("Details"));
    // The maker's page, and no other platform named.
    EXPECT_TRUE(mail.body.contains("Sent with Quillmate - "));
    EXPECT_FALSE(mail.body.contains("Mac"));
}

TEST_F(QMTaskTest, MailKeepsEveryCharacterAndAddsNoHeader)
{
    auto *delegate = store()->create<EntityContacts>();
    auto *first = store()->create<EntityEmail>();
    first->setMail("anna@example.org");
    first->setContact(delegate);
    auto *tricky = store()->create<EntityEmail>();
    // A single address as far as the store is concerned. Its ?, &, = and comma must reach the link
    // encoded, so that it stays one recipient.
    tricky->setMail("bob@example.org?cc=eve@evil.example&bcc=x,mallory@evil.example");
    tricky->setContact(delegate);
    auto *project = store()->create<EntityProject>();
    project->setTitle("Bread & Butter <b>");

    QMTask task;
    task.setType(TaskType::Appointment);
    task.setTitle("Q&A = 1+1 #3 — Zürich 東京");
    task.setDetails("<script>alert(1)</script> 100% & more");
    task.setStartDate(at(2024, 5, 3, 9));
    task.setDueDate(at(2024, 5, 3, 10));
    task.setProject(project);
    // The recipients come from the e-mail records of this contact, two here.
    task.setDelegateToUser(delegate);

    const QString link = task.htmlBody();
    const MailParts mail = parseMail(link);
    ASSERT_EQ(mail.recipients.size(), 2);
    EXPECT_EQ(mail.recipients[0], "anna@example.org");
    EXPECT_EQ(mail.recipients[1], "bob@example.org?cc=eve@evil.example&bcc=x,mallory@evil.example");
    // Looks at the raw link, not the decoded parts: the = in the address must appear as %3D, or
    // the text could be read as a mail field.
    EXPECT_FALSE(link.contains("cc="));
    EXPECT_TRUE(mail.body.contains("Task: Q&A = 1+1 #3 — Zürich 東京")) << mail.body.toStdString();
    EXPECT_TRUE(mail.body.contains("Project: Bread & Butter <b>"));
    EXPECT_TRUE(mail.body.contains("Details: <script>alert(1)</script> 100% & more"));
    // contains() fixes the date in month/day/year order; whatever follows it on the line is not
    // checked.
    EXPECT_TRUE(mail.body.contains("Start date: 5/3/24"));
    EXPECT_TRUE(mail.body.contains("Due date: 5/3/24"));
}

// An editor's copy kept up with its record: what the editor changed stays,
// every other field follows the record, whoever changed it.
TEST_F(QMTaskTest, TakingRecordChangesKeepsOnlyTheEditorsOwnChanges)
{
    auto *category = store()->create<EntityCategory>();
    category->setTitle("Work");
    EntityTask *record = storedTask("Report", 1, at(2024, 5, 3, 9), at(2024, 5, 3, 10));
    record->setDetails("old notes");
    QMTask copy(record);
    // The state the editor started from. It has to be copied before the edits, because a field
    // counts as the editor's own when copy and base differ.
    QMTask base = copy;
    std::vector<QMTask::Field> notified;
    const QMTask::ObserverHandle handle = copy.addObserver([&](QMTask::Field f) { notified.push_back(f); });

    copy.setDetails("typed here");
    copy.setPriority(TaskPriority::High);
    // Drops whatever the two setters reported, so that the list holds only what
    // takeRecordChanges() tells.
    notified.clear();
    // Elsewhere: a list sets the status and category, another program the
    // title and dates, and the priority the editor also changed.
    record->setStatus(TaskStatus::Pending);
    record->setCategory(category);
    record->setTitle("Report (moved)");
    record->setStartDate(at(2024, 5, 4, 9));
    record->setDueDate(at(2024, 5, 4, 10));
    record->setPriority(TaskPriority::Low);

    // A three-way merge. Status is equal in copy and base, so the record's Pending is taken;
    // details differ, so "typed here" stays. The call also brings base up to the record.
    copy.takeRecordChanges(base);
    EXPECT_EQ(copy.details(), "typed here");
    EXPECT_EQ(copy.priority(), TaskPriority::High); // both changed it: the editor's save wins
    EXPECT_EQ(copy.status(), TaskStatus::Pending);
    EXPECT_EQ(copy.category(), category);
    EXPECT_EQ(copy.title(), "Report (moved)");
    EXPECT_EQ(copy.startDate(), at(2024, 5, 4, 9));
    EXPECT_EQ(copy.dueDate(), at(2024, 5, 4, 10));
    // Every field taken is told, after all of them are in.
    for (QMTask::Field f : {QMTask::Field::Status, QMTask::Field::Category, QMTask::Field::Title,
                            QMTask::Field::StartDate, QMTask::Field::DueDate})
        EXPECT_NE(std::find(notified.begin(), notified.end(), f), notified.end());
    EXPECT_EQ(std::find(notified.begin(), notified.end(), QMTask::Field::Details), notified.end());
    // Had base not moved on, Status, Title and the others would be listed here too. The order
    // counts as well, since whole vectors are compared.
    EXPECT_EQ(copy.changedFields(base),
              (std::vector<QMTask::Field>{QMTask::Field::Details, QMTask::Field::Priority}));

    // A second change elsewhere: the base moved on, the editor's fields stay.
    record->setStatus(TaskStatus::Open);
    record->setDetails("other notes");
    copy.takeRecordChanges(base);
    EXPECT_EQ(copy.status(), TaskStatus::Open);
    EXPECT_EQ(copy.details(), "typed here");

    // Saving writes the editor's changes and keeps everything else.
    copy.save();
    // The record held "other notes" until now. For a field changed on both sides, the save of the
    // copy wins.
    EXPECT_EQ(record->details(), "typed here");
    EXPECT_EQ(record->priority(), TaskPriority::High);
    EXPECT_EQ(record->title(), "Report (moved)");
    EXPECT_EQ(record->category(), category);
    EXPECT_EQ(record->startDate(), at(2024, 5, 4, 9));
}

// Whether a field was edited is judged by its value, not by calls of the setter: after "Call Ann"
// and back to "Call" the copy equals base, so the record's "Call Bob" is taken.
TEST_F(QMTaskTest, AnEditTurnedBackFollowsTheRecordAgain)
{
    EntityTask *record = storedTask("Call", 0);
    QMTask copy(record);
    QMTask base = copy;
    copy.setTitle("Call Ann");
    copy.setTitle("Call"); // typed and taken back: not a change
    record->setTitle("Call Bob");
    copy.takeRecordChanges(base);
    EXPECT_EQ(copy.title(), "Call Bob");
    EXPECT_TRUE(copy.changedFields(base).empty());
}
