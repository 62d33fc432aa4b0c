// An open task panel never writes a stale copy: whatever a list, the
// calendar, Undo or another program changed while it was open is kept,
// except where the user's own edit of the same field is saved over it.

#include "../calendar_sync/VdirSyncFixture.h"

#include "model/TaskManager.h"
#include "platform/objectstore/StoreUndoLog.h"
#include "shell/app/StoreUndo.h"
#include "shell/main_window/DetailPanelStack.h"
#include "shell/main_window/TabsViewController.h"
#include "store/EntityCategory.h"
#include "store/StoreHooks.h"
#include "support/PanelStackHolder.h"
#include "support/ScriptedAlerts.h"
#include "support/TestScreenHost.h"
#include "task_editor/TaskDetailViewController.h"

#include <QApplication>
#include <QDirIterator>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <functional>

namespace
{
// The opener that showDetail needs. Its dismissal is emptied, so a panel that leaves during a test
// changes nothing in a list behind it.
class ChangesOpener : public TabsViewController
{
public:
    using TabsViewController::TabsViewController;
    void dismissDeteilViewController() override {}
};

// What the panel is doing when the change comes.
enum class PanelState { Preview, EditOther, EditSame };

// Names the state for the trace of a failing round. The switch covers the whole enum; the empty
// text after it is there for a value outside the enum, so that the function returns something on
// all paths.
const char *panelStateName(PanelState s)
{
    switch (s) {
    case PanelState::Preview:
        return "preview";
    case PanelState::EditOther:
        return "edit, another field typed";
    case PanelState::EditSame:
        return "edit, the same field typed";
    }
    return "";
}

// Puts a real task panel on a real panel stack over a folder of calendar files. A test syncs a
// meeting in, opens its task, starts an edit, lets a change come from elsewhere and then clicks
// Done. The results are read both from the record and from the .ics file, since one can be right
// while the other is stale.
class TaskPanelChangesElsewhereTest : public VdirSyncFixture
{
protected:
    // Runs several times within one test, because the tables below call TearDown and SetUp by hand
    // between rounds. The old calendars folder therefore goes before the base fixture sets up;
    // otherwise an ev1.ics moved or renewed in one round would still be there in the next.
    void SetUp() override
    {
        // Each case of the table starts from an empty calendar folder.
        QDir(dir.path() + QStringLiteral("/calendars")).removeRecursively();
        VdirSyncFixture::SetUp();
        QDir().mkpath(root + QStringLiteral("/home"));
        write(QStringLiteral("home/displayname"), "Home");
        choose(QStringLiteral("Work\u03A9Home"));
        PanelStackHolder::open(area, stack);
    }
    void TearDown() override
    {
        // The panel was built on a record, so the stack and the panel on it close before the base
        // fixture takes down its own part.
        PanelStackHolder::close(stack);
        VdirSyncFixture::TearDown();
    }

    // The event "Meeting" tomorrow 9:00 to 10:00 and its task, synced and saved.
    EntityTask *syncedMeeting()
    {
        // The times are those of kMeetingStart and one hour later. The table's expected dates are
        // counted from them, so the two must change together.
        writeEvent(QStringLiteral("ev1"), QStringLiteral("Meeting"), "20260312T090000", "20260312T100000");
        sync();
        EXPECT_TRUE(DBWorker::saveContext().ok());
        const std::vector<EntityTask *> found = tasksTitled(QStringLiteral("Meeting"));
        // A function that returns a value can't use ASSERT, which returns nothing. The failure is
        // recorded here, and the null result lets the caller stop with its own ASSERT_NE.
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? nullptr : found.front();
    }
    // Needs the stack from SetUp. The events are processed before returning, so the panel has been
    // shown and laid out when the test clicks or types in it.
    void open(EntityTask *record)
    {
        panel = new TaskDetailViewController(record);
        stack->showDetail(panel, &opener);
        QApplication::processEvents();
    }
    // Sends key presses instead of setting the text, so the field takes the change as the user's
    // own edit. The cursor goes to the end first: typing " 2" into "Meeting" must give "Meeting
    // 2", wherever focus had put the cursor.
    void typeAtEnd(QPlainTextEdit *field, const QString &text)
    {
        field->setFocus();
        field->moveCursor(QTextCursor::End);
        QTest::keyClicks(field, text);
    }
    // The file holding the event with this UID, whichever calendar it is in.
    QString eventPath(const QString &uid) const
    {
        // Searches the contents, not the file names, because the tests rename files between
        // folders and a new event gets a UID they can't know beforehand. The line end after the
        // UID keeps "ev1" from matching "ev10". With no such event the path is empty.
        QDirIterator it(root, {QStringLiteral("*.ics")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains("UID:" + uid.toUtf8() + "\r\n"))
                return path;
        }
        return QString();
    }
    // Reads the first line of the file that starts with this name and returns what follows its
    // first colon. Parameters before the colon are skipped: "DTSTART;TZID=X:20260313T090000" gives
    // "20260313T090000". A missing event or property gives an empty string, so a comparison with
    // real text fails instead of crashing.
    QString eventProperty(const QString &uid, const char *name) const
    {
        QFile file(eventPath(uid));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        // iCalendar folds long lines as a line break followed by a space. Joining them first keeps
        // a long title or description from being cut at the fold.
        const QString text = QString::fromUtf8(file.readAll()).replace(QStringLiteral("\r\n "), QString());
        const QRegularExpression line(QStringLiteral("^%1[^:\r\n]*:([^\r\n]*)").arg(QLatin1String(name)),
                                      QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = line.match(text);
        return m.hasMatch() ? m.captured(1) : QString();
    }
    // Creates and saves a new category at each call, so it belongs inside the table's lambdas: a
    // category made while the table is built would be from a store that the next SetUp replaces.
    EntityCategory *category(const QString &title)
    {
        auto *c = store()->create<EntityCategory>();
        c->setTitle(title);
        EXPECT_TRUE(DBWorker::saveContext().ok());
        return c;
    }
    // A change saved through the task services, as the lists and the
    // calendar do.
    static void saveElsewhere(EntityTask *record, const std::function<void(QMTask &)> &change)
    {
        // The change goes into a separate copy and from there into the record. The open panel's
        // own copy isn't touched, so the panel can learn of the change only through the record.
        QMTask copy(record);
        change(copy);
        EXPECT_TRUE(TaskManager::saveTaskTemp(copy, true));
    }

    TestScreenHost area;
    // Built with the address of area, so it has to be declared after it. Members are destroyed in
    // reverse order, which also takes the stack away before the opener and the area.
    ChangesOpener opener{&area};
    std::unique_ptr<DetailPanelStack> stack;
    // Clears itself when the panel is destroyed, which lets a test ask whether the panel has left
    // without touching a deleted object.
    QPointer<TaskDetailViewController> panel;
};

const QDateTime kMeetingStart(QDate(2026, 3, 12), QTime(9, 0));
} // namespace

// The table: each change made elsewhere, with or without an activation
// (the inbound pass) before Done, against each state of the panel.
TEST_F(TaskPanelChangesElsewhereTest, EveryChangeNotOverwrittenIsKeptAndShown)
{
    // One row of the table. The functions run long after the row is built: they capture the
    // fixture and read panel, the store and the folder at the moment of the call, when the round's
    // own panel is open.
    struct Case {
        const char *name;
        // Made before the panel opens (Undo takes it back).
        std::function<void(EntityTask *)> before;
        std::function<void(EntityTask *)> change;
        bool activation;
        // The user's edit of the field the change touches.
        std::function<void()> editSame;
        // The record and the event after Done (or after the change, in preview).
        std::function<void(EntityTask *, PanelState)> check;
    };
    // True only when the round typed "typed" into the details, so the checks look for that text in
    // DESCRIPTION in that state alone.
    const auto typed = [](PanelState s) { return s == PanelState::EditOther; };
    std::vector<Case> cases;
    cases.push_back(
        {"list menu Status > Pending", nullptr,
         [](EntityTask *t) { saveElsewhere(t, [](QMTask &c) { c.setStatus(TaskStatus::Pending); }); }, false,
         [this] { panel->currentTask().setStatus(TaskStatus::InProgress); },
         [](EntityTask *t, PanelState s) {
             EXPECT_EQ(t->status(), s == PanelState::EditSame ? TaskStatus::InProgress : TaskStatus::Pending);
         }});
    cases.push_back({"list menu Category", nullptr,
                     [this](EntityTask *t) {
                         EntityCategory *work = category(QStringLiteral("Work"));
                         saveElsewhere(t, [work](QMTask &c) { c.setCategory(work); });
                     },
                     false, [this] { panel->currentTask().setCategory(category(QStringLiteral("Home"))); },
                     [](EntityTask *t, PanelState s) {
                         ASSERT_NE(t->category(), nullptr);
                         EXPECT_EQ(t->category()->title(), s == PanelState::EditSame ? "Home" : "Work");
                     }});
    cases.push_back({"check box", nullptr,
                     [](EntityTask *t) {
                         QMTask c(t);
                         // This call saves by itself, as the check box does, so no saveTaskTemp
                         // follows. The copy is again separate from the panel's.
                         c.changeStatusType(TaskStatus::Done, true);
                     },
                     false, [this] { panel->currentTask().setStatus(TaskStatus::InProgress); },
                     [this](EntityTask *t, PanelState s) {
                         EXPECT_EQ(t->status(),
                                   s == PanelState::EditSame ? TaskStatus::InProgress : TaskStatus::Done);
                         // A done task keeps no event; one saved open again has one.
                         EXPECT_EQ(eventPath(t->calendarID()).isEmpty(), t->status() == TaskStatus::Done);
                     }});
    cases.push_back({"calendar drag", nullptr,
                     [](EntityTask *t) {
                         saveElsewhere(t, [](QMTask &c) {
                             // Start and due move together by a day, so the hour's length is kept.
                             // From 12 March 9:00 the drag gives 13 March and the user's own edit
                             // 14 March; the check expects DTSTART 20260313T090000 or
                             // 20260314T090000.
                             c.setStartDate(kMeetingStart.addDays(1));
                             c.setDueDate(kMeetingStart.addDays(1).addSecs(3600));
                         });
                     },
                     false,
                     [this] {
                         panel->currentTask().setStartDate(kMeetingStart.addDays(2));
                         panel->currentTask().setDueDate(kMeetingStart.addDays(2).addSecs(3600));
                     },
                     [this](EntityTask *t, PanelState s) {
                         const QDateTime start = kMeetingStart.addDays(s == PanelState::EditSame ? 2 : 1);
                         EXPECT_EQ(t->startDate(), start);
                         EXPECT_EQ(eventProperty(t->calendarID(), "DTSTART"),
                                   start.toString("yyyyMMdd'T'HHmmss"));
                     }});
    cases.push_back({"Undo",
                     [](EntityTask *t) {
                         StoreUndoLog *log = StoreUndoLog::of(t->store());
                         ASSERT_NE(log, nullptr);
                         // Closing the group before and after the change gives the priority an
                         // undo step of its own. Undo then takes Low back to None and leaves the
                         // synced meeting in place.
                         log->closeGroup();
                         saveElsewhere(t, [](QMTask &c) { c.setPriority(TaskPriority::Low); });
                         log->closeGroup();
                     },
                     [](EntityTask *) { ASSERT_TRUE(StoreUndo::undo()); }, false,
                     [this] { panel->currentTask().setPriority(TaskPriority::Medium); },
                     [](EntityTask *t, PanelState s) {
                         EXPECT_EQ(t->priority(),
                                   s == PanelState::EditSame ? TaskPriority::Medium : TaskPriority::None);
                     }});
    // Changes made in the files run twice. With an activation the sync brings them into the record
    // before Done; without one, Done itself has to find that the file is no longer what the task
    // was read from. The cases above change the record directly and don't need this.
    for (bool activation : {false, true}) {
        cases.push_back({"another program retitles", nullptr,
                         [this](EntityTask *) {
                             writeEvent(QStringLiteral("ev1"), QStringLiteral("Meeting moved"),
                                        "20260312T090000", "20260312T100000");
                         },
                         activation, [this] { typeAtEnd(panel->textFieldTitle(), QStringLiteral(" 2")); },
                         [this, typed](EntityTask *t, PanelState s) {
                             const QString title = s == PanelState::EditSame ? "Meeting 2" : "Meeting moved";
                             EXPECT_EQ(t->title(), title);
                             EXPECT_EQ(eventProperty(t->calendarID(), "SUMMARY"), title);
                             if (typed(s))
                                 EXPECT_EQ(eventProperty(t->calendarID(), "DESCRIPTION"), "typed");
                         }});
        cases.push_back({"another program deletes the event", nullptr,
                         [this](EntityTask *) { QFile::remove(root + QStringLiteral("/work/ev1.ics")); },
                         activation, [this] { typeAtEnd(panel->textFieldTitle(), QStringLiteral(" 2")); },
                         [this, typed](EntityTask *t, PanelState s) {
                             // Typed changes live on in a new event.
                             ASSERT_FALSE(t->isDeleted());
                             // The deleted event isn't brought back under its old UID. These
                             // checks run in the edit states only, since the preview round of this
                             // case ends before check is called.
                             EXPECT_NE(t->calendarID(), "ev1");
                             EXPECT_FALSE(eventPath(t->calendarID()).isEmpty());
                             EXPECT_EQ(eventProperty(t->calendarID(), "SUMMARY"), t->title());
                             EXPECT_EQ(t->title(), s == PanelState::EditSame ? "Meeting 2" : "Meeting");
                             if (typed(s))
                                 EXPECT_EQ(eventProperty(t->calendarID(), "DESCRIPTION"), "typed");
                         }});
        cases.push_back({"another program moves the event to Home", nullptr,
                         [this](EntityTask *) {
                             // Home is among the chosen calendars, so the task follows the event
                             // there. The UID stays ev1, which is why the check can look it up
                             // directly.
                             QFile::rename(root + QStringLiteral("/work/ev1.ics"),
                                           root + QStringLiteral("/home/ev1.ics"));
                         },
                         activation, [this] { typeAtEnd(panel->textFieldTitle(), QStringLiteral(" 2")); },
                         [this, typed](EntityTask *t, PanelState s) {
                             EXPECT_EQ(t->typeCalendarID(), "Home");
                             EXPECT_EQ(t->calendarTitle(), "Home");
                             EXPECT_TRUE(eventPath("ev1").contains("/home/"));
                             EXPECT_EQ(t->title(), s == PanelState::EditSame ? "Meeting 2" : "Meeting");
                             if (typed(s))
                                 EXPECT_EQ(eventProperty("ev1", "DESCRIPTION"), "typed");
                         }});
    }

    // Eleven cases in three states make 33 rounds; the three file cases without activation skip
    // preview, which leaves 30.
    for (const Case &c : cases) {
        for (PanelState state : {PanelState::Preview, PanelState::EditOther, PanelState::EditSame}) {
            // The words "deletes" and "another" in a case's name choose branches in this loop.
            // Renaming a case, or adding one with these words, changes what is checked for it.
            const bool deletes = QByteArray(c.name).contains("deletes");
            // In preview nothing is saved: only what an activation brings shows.
            if (state == PanelState::Preview && !c.activation && QByteArray(c.name).contains("another"))
                continue;
            SCOPED_TRACE(std::string(c.name) + (c.activation ? ", activation" : "") + ", " +
                         panelStateName(state));
            // The framework has already called SetUp once before the body, so a round starts by
            // closing the previous one. The last round is closed by the framework, also when an
            // ASSERT leaves the test early.
            TearDown();
            SetUp();
            ScriptedAlerts alerts;
            EntityTask *record = syncedMeeting();
            ASSERT_NE(record, nullptr);
            if (c.before)
                c.before(record);
            // Opened after before() has run, so that in the Undo case the panel starts with
            // priority Low, the value that is then taken back underneath it.
            open(record);
            if (state != PanelState::Preview) {
                panel->clickButtonEdit();
                ASSERT_TRUE(panel->editing());
                if (state == PanelState::EditOther)
                    typeAtEnd(panel->textFieldDetails(), QStringLiteral("typed"));
                else
                    c.editSame();
            }
            // The change comes after the edit has begun. Made earlier, it would simply be part of
            // what the panel loaded, and there would be no stale value to lose.
            c.change(record);
            if (c.activation) {
                sync();
                ASSERT_TRUE(DBWorker::saveContext().ok());
            }
            if (state == PanelState::Preview) {
                if (deletes) {
                    // The sync deleted the task: its panel left with it.
                    EXPECT_TRUE(record->isDeleted());
                    // The panel may be deleted or merely hidden once the pending events have run;
                    // the check accepts both.
                    QApplication::processEvents();
                    EXPECT_TRUE(!panel || !panel->isVisible());
                    continue;
                }
                c.check(record, state);
                // The panel shows the record as it is now.
                EXPECT_EQ(panel->currentTask().title(), record->title());
                EXPECT_EQ(panel->currentTask().status(), record->status());
                EXPECT_EQ(panel->currentTask().category(), record->category());
                EXPECT_EQ(panel->currentTask().startDate(), record->startDate());
                EXPECT_EQ(panel->currentTask().priority(), record->priority());
                EXPECT_EQ(panel->currentTask().typeCalendarID(), record->typeCalendarID());
                continue;
            }
            // While editing, the fields the user left alone show the newest values.
            ASSERT_TRUE(panel && panel->editing());
            // Looked at before Done, while the panel still holds unsaved input. File changes are
            // left out, because without an activation nothing has read them yet.
            if (state == PanelState::EditOther && !QByteArray(c.name).contains("another")) {
                EXPECT_EQ(panel->currentTask().status(), record->status());
                EXPECT_EQ(panel->currentTask().category(), record->category());
                EXPECT_EQ(panel->currentTask().startDate(), record->startDate());
                EXPECT_EQ(panel->currentTask().priority(), record->priority());
            }
            if (deletes)
                alerts.answer(1000); // the new event is told
            // The same button that began the edit now ends it as Done. Answers to alerts must
            // already be queued, since the alert comes up within this click; pending() at 0 then
            // shows that the answer was used.
            panel->clickButtonEdit();
            EXPECT_FALSE(panel->editing());
            EXPECT_EQ(alerts.pending(), 0);
            EXPECT_EQ(alerts.shown().size(), deletes ? 1 : 0) << alerts.titles().join(" | ").toStdString();
            c.check(record, state);
            // The panel shows what was saved.
            EXPECT_EQ(panel->currentTask().title(), record->title());
            EXPECT_EQ(panel->currentTask().status(), record->status());
            // And the next activation changes nothing back.
            sync();
            ASSERT_TRUE(DBWorker::saveContext().ok());
            ASSERT_FALSE(record->isDeleted());
            c.check(record, state);
        }
    }
}

// Another program moves the event to a calendar that is not chosen: Done
// writes the user's changes into the event where it is now, relinks the
// task there and says so; no second event is made in the old calendar.
TEST_F(TaskPanelChangesElsewhereTest, AnEventMovedToACalendarNotChosenKeepsItsPlaceAndIsTold)
{
    for (const bool activation : {false, true}) {
        for (PanelState state : {PanelState::EditOther, PanelState::EditSame}) {
            SCOPED_TRACE(std::string(activation ? "activation, " : "") + panelStateName(state));
            TearDown();
            SetUp();
            // Private gets a folder and a name like the other calendars, but SetUp's choice holds
            // only Work and Home. The sync therefore sees the event leave Work without seeing it
            // arrive in a chosen calendar.
            QDir().mkpath(root + QStringLiteral("/private"));
            write(QStringLiteral("private/displayname"), "Private");
            ScriptedAlerts alerts;
            EntityTask *record = syncedMeeting();
            ASSERT_NE(record, nullptr);
            open(record);
            panel->clickButtonEdit();
            ASSERT_TRUE(panel->editing());
            if (state == PanelState::EditOther)
                typeAtEnd(panel->textFieldDetails(), QStringLiteral("typed"));
            else
                typeAtEnd(panel->textFieldTitle(), QStringLiteral(" 2"));

            ASSERT_TRUE(QFile::rename(root + QStringLiteral("/work/ev1.ics"),
                                      root + QStringLiteral("/private/ev1.ics")));
            if (activation) {
                sync();
                ASSERT_TRUE(DBWorker::saveContext().ok());
                // Not finding the event in the chosen calendars must not count as a deletion while
                // the user's edit is open, or Done would have no record to save to.
                ASSERT_FALSE(record->isDeleted());
            }
            alerts.answer(1000);
            panel->clickButtonEdit();
            EXPECT_FALSE(panel->editing());
            EXPECT_EQ(alerts.pending(), 0);
            // One alert is expected with and without the activation: the earlier sync must not
            // tell the move as well, and Done must still tell it.
            ASSERT_EQ(alerts.shown().size(), 1);
            EXPECT_EQ(alerts.shown().first().title,
                      QString::fromUtf8("The task's event was moved to the calendar \u201cPrivate\u201d."));

            // One event, still in Private, holding the user's change.
            QDirIterator files(root, {QStringLiteral("*.ics")}, QDir::Files, QDirIterator::Subdirectories);
            QStringList all;
            while (files.hasNext())
                all << files.next();
            // Counting the files of all calendars catches a second event in Work, which a lookup
            // by the UID ev1 could miss.
            ASSERT_EQ(all.size(), 1) << all.join(' ').toStdString();
            EXPECT_TRUE(all.first().contains("/private/"));
            EXPECT_EQ(record->calendarID(), "ev1");
            EXPECT_EQ(record->typeCalendarID(), "Private");
            EXPECT_EQ(record->title(), state == PanelState::EditSame ? "Meeting 2" : "Meeting");
            EXPECT_EQ(eventProperty("ev1", "SUMMARY"), record->title());
            if (state == PanelState::EditOther)
                EXPECT_EQ(eventProperty("ev1", "DESCRIPTION"), "typed");

            // The next activation neither deletes the task nor moves the event.
            sync();
            ASSERT_TRUE(DBWorker::saveContext().ok());
            EXPECT_FALSE(record->isDeleted());
            EXPECT_TRUE(eventPath("ev1").contains("/private/"));
        }
    }
}
