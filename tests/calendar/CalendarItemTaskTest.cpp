/*
 * Checks that a calendar item made directly from a stored task answers like one made from an
 * editable copy of that task, and that a copy taken back from an item carries the item's dates.
 * The first test builds both kinds of item for the same record and compares them getter by getter.
 * The second moves dates on items, takes copies from them and checks that the record keeps its own
 * dates.
 */
#include "CalendarFixture.h"

#include "calendar/CalendarItemTask.h"
#include "model/QMTask.h"
#include "store/EntityCategory.h"

namespace
{
class CalendarItemTaskTest : public CalendarFixture
{
};

// The label names the record in each failure, which the many checks below could not tell apart by
// themselves.
void expectSame(const CalendarItemTask &a, const CalendarItemTask &b, const QString &what)
{
    SCOPED_TRACE(what.toStdString());
    EXPECT_EQ(a.task(), b.task());
    EXPECT_EQ(a.title(), b.title());
    // QString treats a null and an empty string as equal, so an unset title needs its own check.
    EXPECT_EQ(a.title().isNull(), b.title().isNull());
    EXPECT_EQ(a.type(), b.type());
    EXPECT_EQ(a.status(), b.status());
    EXPECT_EQ(a.isToDo(), b.isToDo());
    EXPECT_EQ(a.isAppointment(), b.isAppointment());
    EXPECT_EQ(a.isEmailCall(), b.isEmailCall());
    EXPECT_EQ(a.startDate().isValid(), b.startDate().isValid());
    EXPECT_EQ(a.startDate(), b.startDate());
    // QDateTime compares instants, so 10:00 UTC equals 11:00 in Berlin in winter. The time spec
    // shows whether both dates are also expressed in the same kind of time.
    EXPECT_EQ(a.startDate().timeSpec(), b.startDate().timeSpec());
    EXPECT_EQ(a.dueDate().isValid(), b.dueDate().isValid());
    EXPECT_EQ(a.dueDate(), b.dueDate());
    EXPECT_EQ(a.dueDate().timeSpec(), b.dueDate().timeSpec());
    EXPECT_EQ(a.startMSecs(), b.startMSecs());
    EXPECT_EQ(a.dueMSecs(), b.dueMSecs());
    EXPECT_EQ(a.repeat(), b.repeat());
    EXPECT_EQ(a.typeCalendarID(), b.typeCalendarID());
    EXPECT_EQ(a.allowsContentModifications(), b.allowsContentModifications());
    EXPECT_EQ(a.colorCalendarR(), b.colorCalendarR());
    EXPECT_EQ(a.colorCalendarG(), b.colorCalendarG());
    EXPECT_EQ(a.colorCalendarB(), b.colorCalendarB());
    EXPECT_EQ(a.colorCalendarA(), b.colorCalendarA());
    EXPECT_EQ(a.category(), b.category());
}
} // namespace

// Items read their task straight from the record instead of through a full
// editable copy: every getter must answer as the copy's does, set or unset.
TEST_F(CalendarItemTaskTest, ReadFromTheRecordAsFromACopy)
{
    auto *category = store()->create<EntityCategory>();
    // The records run from fully set to bare, so unset fields are compared too. The colour parts
    // of full all differ, which makes a mixed-up channel show, and call has a due date but no
    // start.
    EntityTask *plain = task("Stand-up", Appointment, at(2026, 3, 11, 9), at(2026, 3, 11, 10));
    EntityTask *full = task("Trip", ToDo, at(2026, 3, 9, 8), at(2026, 3, 13, 18), TaskStatus::Done);
    full->setRepeat(QStringLiteral("FREQ=WEEKLY"));
    full->setTypeCalendarID(QStringLiteral("cal-1"));
    full->setAllowsContentModifications(false);
    full->setColorCalendarR(0.25);
    full->setColorCalendarG(0.5);
    full->setColorCalendarB(0.75);
    full->setColorCalendarA(1);
    full->setCategory(category);
    EntityTask *call = task("Call back", EmailCall, QDateTime(), at(2026, 3, 12, 15, 20, 5));
    EntityTask *bare = store()->create<EntityTask>();
    // Across the clock change in Europe/Berlin's summer time week, in
    // whatever zone the test runs: the instant and the local reading agree.
    EntityTask *late = task("Night", Appointment, at(2026, 3, 28, 23, 30), at(2026, 3, 29, 3, 30));

    for (EntityTask *record : {plain, full, call, bare, late})
        expectSame(CalendarItemTask(record), CalendarItemTask(QMTask(record)), record->title());
    // An item without a record must answer like the item of a default task and not read through
    // the null pointer.
    expectSame(CalendarItemTask(nullptr), CalendarItemTask(QMTask()), QStringLiteral("no record"));
}

// The task a grid saves: the record's fields with the item's dates, or the
// copy the item was made from with its dates.
TEST_F(CalendarItemTaskTest, EditableCopyCarriesTheItemsDates)
{
    EntityTask *record = task("Dentist", Appointment, at(2026, 3, 11, 10), at(2026, 3, 11, 11));
    record->setRepeat(QStringLiteral("FREQ=MONTHLY"));
    CalendarItemTask item(record);
    QMTask unchanged = item.editableCopy();
    EXPECT_EQ(unchanged.task(), record);
    EXPECT_EQ(unchanged.startDate(), record->startDate()) << "nothing moved: the record's own values";
    EXPECT_EQ(unchanged.dueDate(), record->dueDate());
    // Compared with a fresh copy of the record, since an item that was not moved must add no
    // change of its own.
    EXPECT_EQ(unchanged.isChangedTask(), QMTask(record).isChangedTask());

    item.setStartDate(at(2026, 3, 13, 10));
    item.setDueDate(at(2026, 3, 13, 11));
    EXPECT_EQ(item.startMSecs(), at(2026, 3, 13, 10).toMSecsSinceEpoch());
    QMTask moved = item.editableCopy();
    EXPECT_EQ(moved.startDate(), at(2026, 3, 13, 10));
    EXPECT_EQ(moved.dueDate(), at(2026, 3, 13, 11));
    EXPECT_EQ(moved.repeat(), QStringLiteral("FREQ=MONTHLY"));
    EXPECT_EQ(moved.title(), QStringLiteral("Dentist"));
    EXPECT_EQ(record->startDate(), at(2026, 3, 11, 10)) << "nothing written";

    QMTask edited(record);
    edited.setTitle(QStringLiteral("Dentist (moved)"));
    CalendarItemTask fromCopy(edited);
    // Only the due date is moved, so the start of 10:00 expected below has to come from the edited
    // copy.
    fromCopy.setDueDate(at(2026, 3, 11, 12));
    const QMTask saved = fromCopy.editableCopy();
    EXPECT_EQ(saved.title(), QStringLiteral("Dentist (moved)")) << "the copy's own fields kept";
    EXPECT_EQ(saved.startDate(), at(2026, 3, 11, 10));
    EXPECT_EQ(saved.dueDate(), at(2026, 3, 11, 12));

    CalendarItemTask undated(record);
    undated.setStartDate(QDateTime());
    // The record still starts at 10:00. A cleared date must count as a change made on the item, or
    // the copy would fall back to the record's date.
    EXPECT_FALSE(undated.startMSecs());
    EXPECT_FALSE(undated.editableCopy().startDate().isValid()) << "a date taken away stays away";
}
