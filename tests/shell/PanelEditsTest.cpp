/*
 * Opens panels over stored records, types into them and then saves, quits or presses Escape,
 * checking the panel, the store and the alerts afterwards. cardKinds() puts the contact, company
 * and note panels behind one set of functions, so a single loop can run the same case on each; the
 * task panel has a test of its own. editing() prepares the common starting point: a record saved
 * as "Anna" whose panel holds other text. The helpers, the tests and TearDown() share one panel
 * pointer, so a test that opens a panel by itself has to store it there.
 */
#include "ShellFixture.h"

#include "app/AppWiring.h"
#include "companies/CompanyDetailViewController.h"
#include "contacts/DetailContactViewController.h"
#include "notes_search/notes/DetailNonteViewController.h"
#include "platform/NotificationCenter.h"
#include "shell/app/AppDelegate.h"
#include "shell/main_window/RecordPanel.h"
#include "shell/menus/MenuFile.h"
#include "shell/menus/MenuValidation.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityNote.h"
#include "store/EntityTask.h"
#include "task_editor/TaskDetailViewController.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>

// What File > Save and quit do to the edits of the record panels, which
// live in each panel's copy and not in the store.
class PanelEditsTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the delegate and the panel exist
        // only while it is in place.
        ShellFixture::SetUp();
        AppWiring::installStoreHooks();
        delegate = std::make_unique<AppDelegate>();
        delegate->launch();
        area.resize(900, 800);
        area.show();
        // Counts the KeySave notifications, which shows that a save was announced whether or not a
        // panel then managed to store its edits.
        NotificationCenter::defaultCenter().observe(QStringLiteral("KeySave"), &area,
                                                    [this](const Notification &) { ++keySaves; });
    }
    void TearDown() override
    {
        // The panel is a child of area, which outlives TearDown(), so it is deleted here, ahead of
        // the delegate and the base fixture. With no panel open the pointer is null and the delete
        // does nothing.
        delete panel.data();
        delegate.reset();
        ShellFixture::TearDown();
    }

    // One kind of panel: its record, the panel over it, its name field and
    // the stored name.
    struct Kind {
        const char *name;
        // Creates the record in the store but leaves saving to the caller.
        std::function<Record *(ObjectStore *)> make;
        std::function<RecordPanel *(Record *, QWidget *)> open;
        std::function<QPlainTextEdit *(RecordPanel *)> field;
        // Reads the record itself and not the panel's field, so a test can tell typed text from
        // stored text.
        std::function<QString(Record *)> stored;
    };
    // Each kind starts with the name "Anna", which the tests rely on when they check that a record
    // is unchanged. The order counts too: two tests take the note as index 2. The casts hold only
    // while a record or panel is passed to the functions of the kind that made it.
    static std::vector<Kind> cardKinds()
    {
        return {
            {"contact",
             [](ObjectStore *s) -> Record * {
                 auto *c = s->create<EntityContacts>();
                 c->setFirstName(QStringLiteral("Anna"));
                 return c;
             },
             [](Record *r, QWidget *parent) -> RecordPanel * {
                 return new DetailContactViewController(static_cast<EntityContacts *>(r),
                                                        PanelPlacement::Embedded, parent);
             },
             [](RecordPanel *p) {
                 return static_cast<DetailContactViewController *>(p)->textFieldFirstName();
             },
             [](Record *r) { return static_cast<EntityContacts *>(r)->firstName(); }},
            {"company",
             [](ObjectStore *s) -> Record * {
                 auto *c = s->create<EntityCompany>();
                 c->setTitle(QStringLiteral("Anna"));
                 return c;
             },
             [](Record *r, QWidget *parent) -> RecordPanel * {
                 return new CompanyDetailViewController(static_cast<EntityCompany *>(r),
                                                        PanelPlacement::Embedded, parent);
             },
             [](RecordPanel *p) { return static_cast<CompanyDetailViewController *>(p)->textFieldName(); },
             [](Record *r) { return static_cast<EntityCompany *>(r)->title(); }},
            {"note",
             [](ObjectStore *s) -> Record * {
                 auto *n = s->create<EntityNote>();
                 n->setTitle(QStringLiteral("Anna"));
                 n->setCreationDate(Clock::now());
                 return n;
             },
             [](Record *r, QWidget *parent) -> RecordPanel * {
                 return new DetailNonteViewController(static_cast<EntityNote *>(r), PanelPlacement::Embedded,
                                                      parent);
             },
             [](RecordPanel *p) { return static_cast<DetailNonteViewController *>(p)->textFieldTitle(); },
             [](Record *r) { return static_cast<EntityNote *>(r)->title(); }},
        };
    }

    // The record stored, its panel shown and put into edit mode, the name
    // typed.
    Record *editing(const Kind &kind, const QString &typed)
    {
        // The record is saved before the panel opens, so the store starts without changes and a
        // later change can only come from what the test does.
        Record *record = kind.make(store());
        EXPECT_TRUE(store()->save().ok());
        // Removes the panel of the previous round, so that one panel at most is editing when a
        // save or quit goes looking for edits.
        delete panel.data();
        panel = kind.open(record, &area);
        panel->setGeometry(0, 0, 600, 780);
        panel->show();
        panel->clickButtonEdit();
        EXPECT_TRUE(panel->editing());
        kind.field(panel)->setPlainText(typed);
        return record;
    }
    // A quit asked for is cancelled with the panel still editing, after
    // that many alerts.
    void expectQuitCancelled(qsizetype alertCount)
    {
        // A failed ASSERT here leaves only this helper, not the test that called it.
        ASSERT_TRUE(panel->editing());
        // The spy has to exist before the request, or a quitRequested sent during it would be
        // missed.
        QSignalSpy quit(delegate.get(), &AppDelegate::quitRequested);
        EXPECT_FALSE(delegate->requestQuit());
        EXPECT_EQ(quit.count(), 0);
        EXPECT_EQ(delegate->quitState(), AppDelegate::QuitState::Running);
        EXPECT_TRUE(panel->editing());
        EXPECT_EQ(alerts.shown().size(), alertCount);
    }
    void fileSave()
    {
        // Triggers the action directly. Whether Save would be enabled is a separate question, put
        // to MenuValidation by the test.
        MenuFile menu;
        menu.itemSave->trigger();
    }

    // Held by pointer because the quit test replaces it with a newly launched one in each round.
    std::unique_ptr<AppDelegate> delegate;
    QWidget area;
    // Becomes null when the panel is deleted, by a test or by its parent area, so deleting through
    // it again is harmless.
    QPointer<RecordPanel> panel;
    int keySaves = 0;
};

TEST_F(PanelEditsTest, FileSaveRunsDoneInAnEditingPanel)
{
    for (const Kind &kind : cardKinds()) {
        SCOPED_TRACE(kind.name);
        // Nothing typed yet: nothing to save.
        Record *record = editing(kind, QStringLiteral("Anna"));
        kind.field(panel)->setPlainText(QStringLiteral("Anna"));
        ASSERT_FALSE(store()->hasChanges());
        // The counter runs on across the loop, so it is cleared for each kind before the save that
        // should raise it to 1.
        keySaves = 0;

        kind.field(panel)->setPlainText(QStringLiteral("Berta"));
        // The store has nothing to save, the panel has: Save is enabled.
        EXPECT_FALSE(store()->hasChanges());
        // Validation has to take the panel's edits into account, as the store alone would give no
        // reason to enable Save.
        EXPECT_TRUE(MenuValidation::validate(MenuCommand::Save, MenuValidation::currentState()));
        fileSave();
        EXPECT_EQ(keySaves, 1);
        EXPECT_FALSE(panel->editing());
        EXPECT_EQ(panel->buttonEdit()->text(), QStringLiteral("Edit"));
        EXPECT_EQ(kind.stored(record), QStringLiteral("Berta"));
        EXPECT_FALSE(store()->hasChanges());
        // With the edit stored and the panel back in preview, neither side has anything left to
        // save.
        EXPECT_FALSE(MenuValidation::validate(MenuCommand::Save, MenuValidation::currentState()));
    }
    EXPECT_TRUE(alerts.shown().isEmpty());
}

TEST_F(PanelEditsTest, FileSaveWithARefusedDoneKeepsEditing)
{
    // The note's Done refuses when its save fails: it says so, stays in edit
    // mode with the typed title, and the note keeps its stored title.
    const Kind note = cardKinds()[2];
    Record *record = editing(note, QStringLiteral("Berta"));
    // Comes after editing(), whose own save has to succeed for "Anna" to be the stored title.
    makeSavesFail();
    alerts.answer(QStringLiteral("OK"));
    fileSave();
    // The notification is sent even though the save then fails, so the count says nothing about
    // success.
    EXPECT_EQ(keySaves, 1);
    EXPECT_FALSE(alerts.shown().isEmpty());
    EXPECT_TRUE(panel->editing());
    EXPECT_EQ(note.field(panel)->toPlainText(), QStringLiteral("Berta"));
    EXPECT_EQ(note.stored(record), QStringLiteral("Anna"));
}

TEST_F(PanelEditsTest, QuitRunsDoneInAnEditingPanelFirst)
{
    for (const Kind &kind : cardKinds()) {
        SCOPED_TRACE(kind.name);
        Record *record = editing(kind, QStringLiteral("Berta"));
        // Made anew in each round, since it is bound to the delegate that the end of the round
        // destroys.
        QSignalSpy quit(delegate.get(), &AppDelegate::quitRequested);
        EXPECT_TRUE(delegate->requestQuit());
        EXPECT_EQ(quit.count(), 1);
        EXPECT_EQ(kind.stored(record), QStringLiteral("Berta"));
        EXPECT_FALSE(store()->hasChanges());
        // The next case quits on a fresh run.
        delete panel.data();
        // Reset first: assigning straight away would construct the new delegate while the old one
        // was still alive.
        delegate.reset();
        delegate = std::make_unique<AppDelegate>();
        delegate->launch();
    }
    EXPECT_TRUE(alerts.shown().isEmpty());
}

TEST_F(PanelEditsTest, ARefusedDoneCancelsTheQuit)
{
    // A note whose save fails refuses its Done with the save's alert.
    editing(cardKinds()[2], QStringLiteral("Berta"));
    makeSavesFail();
    alerts.answer(QStringLiteral("OK"));
    // One alert in all: the failed save reports itself, and the cancelled quit adds no second
    // message.
    expectQuitCancelled(1);
}

TEST_F(PanelEditsTest, ATaskWithoutTitleCancelsTheQuit)
{
    // A task's Done refuses an empty title: the title field takes the keys.
    auto *task = store()->create<EntityTask>();
    task->setTitle(QStringLiteral("Call Anna"));
    ASSERT_TRUE(store()->save().ok());
    auto *taskPanel = new TaskDetailViewController(task, &area);
    // Stored in the shared pointer so that expectQuitCancelled() can check this panel and
    // TearDown() deletes it.
    panel = taskPanel;
    taskPanel->setGeometry(0, 0, 600, 780);
    taskPanel->show();
    taskPanel->clickButtonEdit();
    taskPanel->textFieldTitle()->setPlainText(QString());
    // No alert is expected here, unlike the failed save of a note, which shows one.
    expectQuitCancelled(0);
    EXPECT_EQ(task->title(), QStringLiteral("Call Anna"));
}

TEST_F(PanelEditsTest, EscapeLeavesAnEditingPanelAsCancelDoes)
{
    for (const Kind &kind : cardKinds()) {
        SCOPED_TRACE(kind.name);
        Record *record = editing(kind, QStringLiteral("Berta"));
        QPlainTextEdit *field = kind.field(panel);
        field->setFocus();
        // The key is sent to the text field, where the focus is while typing, so Escape has to
        // work from there and not only on the panel itself.
        QTest::keyClick(field, Qt::Key_Escape);
        EXPECT_FALSE(panel->editing());
        EXPECT_FALSE(panel->hasUnsavedEdits());
        // The field is checked as well as the record: leaving edit mode has to put the stored name
        // back in place of "Berta".
        EXPECT_EQ(field->toPlainText(), QStringLiteral("Anna"));
        EXPECT_EQ(kind.stored(record), QStringLiteral("Anna"));
        EXPECT_FALSE(store()->hasChanges());
        // In preview Escape does nothing.
        QTest::keyClick(panel, Qt::Key_Escape);
        EXPECT_FALSE(panel->editing());
    }
}
