/*
 * Checks what a record panel shows and stores when the store changes under it while it is being
 * edited. The tests run tables of panel kinds, whose functions make the records, open the panel,
 * change it and read back the result, so that one body drives contacts, companies, notes, projects
 * and tasks alike. The fixture's store, panel stack and scripted alerts are shared by the rounds
 * of a test, so the table loops clear the stack after each round. The undo tests save and close
 * the undo group after each step, because one undo must take back exactly one of them.
 */
#include "../contacts/CardPanelFixture.h"

#include "companies/CompanyDetailViewController.h"
#include "contacts/DetailContactViewController.h"
#include "contacts/WindowNewContacts.h"
#include "model/QMProject.h"
#include "notes_search/notes/DetailNonteViewController.h"
#include "notes_search/notes/NoteContactButton.h"
#include "platform/objectstore/StoreUndoLog.h"
#include "projects/ProjectDetailViewController.h"
#include "projects/WindowNewProjects.h"
#include "store/DBWorker.h"
#include "store/DeletedChoices.h"
#include "store/EntityNote.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "task_editor/TaskDetailViewController.h"
#include "uikit/controls/PopUpContact.h"

#include <QPlainTextEdit>
#include <functional>
#include <memory>

namespace
{
// Where the link made during the panel's edit comes from.
enum class Elsewhere { NewRecordWindow, AnotherWriter };

// The rows' selection handlers take record ids and not pointers, so this turns a list of records
// into what a popup would hand over.
QList<QVariant> ids(const std::vector<Record *> &records)
{
    QList<QVariant> out;
    for (Record *r : records)
        out << DBWorker::getIdFromObject(r);
    return out;
}

// Takes a plain Record, so that the `linked` functions can ask sets of contacts and of projects
// without casting the record first.
template <class T> bool has(const RecordSet<T> &set, const Record *r)
{
    return set.contains(r);
}

// One panel kind with a linked-record row: opens its panel in Edit, lets
// the user change the row (adds `added`), makes a link elsewhere and
// answers whether the stored links hold a record.
struct PanelKind {
    const char *name;
    // Answers a panel that is already in Edit, since each of these goes through show().
    std::function<RecordPanel *()> openEditing;
    // Hands the row its whole new selection, `kept` and `added` together, because a selection
    // stands for the full list and not for one more entry.
    std::function<void(RecordPanel *)> changeRow;
    // Makes the link elsewhere; answers the record linked.
    std::function<Record *(Elsewhere)> linkElsewhere;
    // Whether the panel's row shows the record while editing.
    std::function<bool(RecordPanel *, Record *)> rowShows;
    // Reads the stored record's own relationship and not the panel's working values, so after Done
    // it tells what was really written.
    std::function<bool(Record *)> linked;
    Record *kept = nullptr;  // linked before the edit
    Record *added = nullptr; // the user's addition
};
} // namespace

// A link made elsewhere while a panel edits (a new-record window's save, or
// another writer's: a list, an import, another panel) stays after the
// panel's Done, beside the user's own change of the row; the row shows it
// at once.
class LinkedRowsMergeTest : public CardPanelFixture
{
protected:
    // The panel goes before the fixture takes down what it works on. If the stack has already
    // deleted it, the QPointer is null and the delete does nothing.
    void TearDown() override
    {
        delete panel.data();
        CardPanelFixture::TearDown();
    }
    EntityProject *project(const QString &title)
    {
        auto *p = store()->create<EntityProject>();
        p->setTitle(title);
        return p;
    }
    // Puts the panel on the stack, lets the pending events run and then clicks Edit. The concrete
    // type is returned so that callers can reach the panel's own fields. EXPECT is used here
    // because ASSERT needs a function that returns void.
    template <class Panel> Panel *show(Panel *made)
    {
        panel = made;
        stack->showDetail(made, &asking);
        QApplication::processEvents();
        made->clickButtonEdit();
        EXPECT_TRUE(made->editing());
        return made;
    }
    // "Zed" saved by a New Contact window with what `fill` chose.
    EntityContacts *newContactWindowSaves(const std::function<void(WindowNewContacts *)> &fill)
    {
        // Earlier rounds leave their own Zed in the store, so the name alone could find the wrong
        // one. The contacts present before the save are noted, and the search below takes a Zed
        // that is not among them.
        const auto all = store()->all<EntityContacts>();
        const std::vector<EntityContacts *> before(all.begin(), all.end());
        auto *window = new WindowNewContacts;
        window->show();
        window->textFieldFirstName()->setPlainText(QStringLiteral("Zed"));
        // Runs after the name is typed and before Save, so that the link it sets is part of the
        // same save as the new contact.
        fill(window);
        window->clickButtonSave();
        QApplication::processEvents();
        for (EntityContacts *c : store()->all<EntityContacts>())
            if (!c->isDeleted() && c->firstName() == QLatin1String("Zed") &&
                std::find(before.begin(), before.end(), c) == before.end())
                return c;
        // The failure is recorded here, and the null makes the caller's ASSERT_NE end the test.
        ADD_FAILURE() << "Zed was not saved";
        return nullptr;
    }

    // Makes new records on each call, so a case does not start with links left by the one before.
    // The functions capture the record pointers by value and the fixture by `this`, so a kind must
    // not be used after the fixture or its store is gone. The records of all three kinds exist
    // together before the first panel opens.
    std::vector<PanelKind> kinds()
    {
        std::vector<PanelKind> out;
        {
            // The company panel's Contacts row.
            EntityCompany *acme = company(QStringLiteral("Acme"));
            EntityContacts *anna = contact(QStringLiteral("Anna"), QStringLiteral("Berg"));
            EntityContacts *mia = contact(QStringLiteral("Mia"), QStringLiteral("Lund"));
            // The link is set from the contact's side and read from the company's in `linked`, so
            // the test also leans on the store keeping both ends of a relationship in step.
            anna->setCompany(acme);
            PanelKind k;
            k.name = "company contacts";
            k.kept = anna;
            k.added = mia;
            k.openEditing = [this, acme] {
                return show(new CompanyDetailViewController(acme, PanelPlacement::Pushed));
            };
            // Zed is left out of this selection because he does not exist yet. Done must still
            // keep him when it writes Anna and Mia.
            k.changeRow = [anna, mia](RecordPanel *p) {
                LinkedRecordRow &row = static_cast<CardPanel *>(p)->linkedRow();
                row.toPopUpSelected(row.popUp(), ids({anna, mia}));
            };
            k.linkElsewhere = [this, acme](Elsewhere way) -> Record * {
                if (way == Elsewhere::NewRecordWindow)
                    return newContactWindowSaves([acme](WindowNewContacts *w) {
                        // The link is made on the window's copy of the new contact and reaches the
                        // company when the window saves.
                        w->copy().setToOne(EntityContacts::Rel::company, acme);
                    });
                // Written straight to the store with no window involved, as a list or an import
                // would do. The save is what makes the change known to the open panel.
                EntityContacts *zed = contact(QStringLiteral("Zed"), QStringLiteral("Quinn"));
                zed->setCompany(acme);
                EXPECT_TRUE(DBWorker::saveContext().ok());
                return zed;
            };
            k.rowShows = [](RecordPanel *p, Record *r) {
                const auto shown = static_cast<CardPanel *>(p)->linkedRow().shown();
                return std::find(shown.begin(), shown.end(), r) != shown.end();
            };
            k.linked = [acme](Record *r) { return has(acme->contact(), r); };
            out.push_back(k);
        }
        {
            // The contact panel's Project row.
            EntityContacts *anna = contact(QStringLiteral("Anna"), QStringLiteral("Stone"));
            EntityProject *p1 = project(QStringLiteral("P1"));
            EntityProject *p2 = project(QStringLiteral("P2"));
            // As with the company, this is one end of a two-way link: the other writer below sets
            // it from the project's side, and `linked` reads it from Anna's.
            anna->addToMany(EntityContacts::Rel::project, p1);
            PanelKind k;
            k.name = "contact projects";
            k.kept = p1;
            k.added = p2;
            k.openEditing = [this, anna] {
                return show(new DetailContactViewController(anna, PanelPlacement::Pushed));
            };
            k.changeRow = [p1, p2](RecordPanel *p) {
                LinkedRecordRow &row = static_cast<CardPanel *>(p)->linkedRow();
                row.toPopUpSelected(row.popUp(), ids({p1, p2}));
            };
            k.linkElsewhere = [this, anna](Elsewhere way) -> Record * {
                if (way == Elsewhere::NewRecordWindow) {
                    // The same guard as for Zed: a P10 made by an earlier case is still in the
                    // store and must not be taken for the new one.
                    const auto all = store()->all<EntityProject>();
                    const std::vector<EntityProject *> before(all.begin(), all.end());
                    auto *window = new WindowNewProjects; // deletes itself on close
                    window->show();
                    window->textFieldTitle()->setPlainText(QStringLiteral("P10"));
                    // Sets the contacts on the window's project before the save, so that P10 is
                    // linked to Anna from the moment it is stored.
                    window->currentProject().setDelegateToUser(std::vector<EntityContacts *>{anna});
                    window->clickButtonSave();
                    QApplication::processEvents();
                    for (EntityProject *p : store()->all<EntityProject>())
                        if (!p->isDeleted() && p->title() == QLatin1String("P10") &&
                            std::find(before.begin(), before.end(), p) == before.end())
                            return p;
                    ADD_FAILURE() << "P10 was not saved";
                    return nullptr;
                }
                EntityProject *p10 = project(QStringLiteral("P10"));
                p10->addToMany(EntityProject::Rel::delegateToUser, anna);
                EXPECT_TRUE(DBWorker::saveContext().ok());
                return p10;
            };
            k.rowShows = [](RecordPanel *p, Record *r) {
                const auto shown = static_cast<CardPanel *>(p)->linkedRow().shown();
                return std::find(shown.begin(), shown.end(), r) != shown.end();
            };
            k.linked = [anna](Record *r) { return has(anna->project(), r); };
            out.push_back(k);
        }
        {
            // The project panel's Contacts row.
            EntityProject *kitchen = project(QStringLiteral("Kitchen"));
            EntityContacts *anna = contact(QStringLiteral("Anna"), QStringLiteral("Roth"));
            EntityContacts *mia = contact(QStringLiteral("Mia"), QStringLiteral("Roth"));
            kitchen->addToMany(EntityProject::Rel::delegateToUser, anna);
            PanelKind k;
            k.name = "project contacts";
            k.kept = anna;
            k.added = mia;
            k.openEditing = [this, kitchen] {
                return show(new ProjectDetailViewController(kitchen, PanelPlacement::Pushed));
            };
            // The project panel takes the selection itself and has no linkedRow() in use here,
            // hence the cast to its own type in this function and in `rowShows`.
            k.changeRow = [anna, mia](RecordPanel *p) {
                auto *panel = static_cast<ProjectDetailViewController *>(p);
                panel->toPopUpSelected(panel->popUpContacts(), ids({anna, mia}));
            };
            k.linkElsewhere = [this, kitchen](Elsewhere way) -> Record * {
                if (way == Elsewhere::NewRecordWindow)
                    return newContactWindowSaves([kitchen](WindowNewContacts *w) {
                        w->copy().setToMany(EntityContacts::Rel::project, {kitchen});
                    });
                EntityContacts *zed = contact(QStringLiteral("Zed"), QStringLiteral("Quinn"));
                zed->addToMany(EntityContacts::Rel::project, kitchen);
                EXPECT_TRUE(DBWorker::saveContext().ok());
                return zed;
            };
            k.rowShows = [](RecordPanel *p, Record *r) {
                // Looks at the contact list of the panel's working project. The list may be unset,
                // and that counts as not showing the record.
                const auto &shown =
                    static_cast<ProjectDetailViewController *>(p)->currentProject().delegateToUser();
                return shown && std::find(shown->begin(), shown->end(), r) != shown->end();
            };
            k.linked = [kitchen](Record *r) { return has(kitchen->delegateToUser(), r); };
            out.push_back(k);
        }
        // The starting links must be stored before a panel opens, so that the panel begins from
        // them and the later saves carry just the link made elsewhere.
        EXPECT_TRUE(DBWorker::saveContext().ok());
        return out;
    }

    // A QPointer, because the stack may delete the panel first; it then turns null by itself and
    // TearDown has nothing left to delete.
    QPointer<RecordPanel> panel;
};

TEST_F(LinkedRowsMergeTest, DoneKeepsLinksMadeElsewhereBesideTheUsersChange)
{
    struct Case {
        const char *name;
        Elsewhere way;
        bool rowChanged;
    };
    // Two sources of the link, with and without a change by the user, make four cases. With three
    // panel kinds that is twelve rounds.
    const Case cases[] = {
        {"new-record window, row untouched", Elsewhere::NewRecordWindow, false},
        {"new-record window, row changed", Elsewhere::NewRecordWindow, true},
        {"another writer, row untouched", Elsewhere::AnotherWriter, false},
        {"another writer, row changed", Elsewhere::AnotherWriter, true},
    };
    for (const Case &c : cases) {
        for (const PanelKind &kind : kinds()) {
            SCOPED_TRACE(std::string(kind.name) + ", " + c.name);
            RecordPanel *p = kind.openEditing();
            if (c.rowChanged)
                kind.changeRow(p);
            // The order matters: the panel is in Edit and the user's change is made before the
            // link appears, so the panel has to take in a record it did not know when the edit
            // began.
            Record *elsewhere = kind.linkElsewhere(c.way);
            ASSERT_NE(elsewhere, nullptr);
            EXPECT_TRUE(p->editing());
            // For another writer no events are processed between its save and this check, so the
            // row has to be up to date when saveContext returns.
            EXPECT_TRUE(kind.rowShows(p, elsewhere)) << "the row shows the new link while editing";

            p->clickButtonEdit(); // Done
            EXPECT_FALSE(p->editing());
            // For the company with its row changed, the user picked Anna and Mia, Zed came from
            // elsewhere, and all three must be linked after Done. With the row untouched the
            // result is Anna and Zed, and Mia must stay unlinked.
            EXPECT_TRUE(kind.linked(elsewhere));
            EXPECT_TRUE(kind.linked(kind.kept));
            EXPECT_EQ(kind.linked(kind.added), c.rowChanged);
            // Takes the finished panel off the stack before the next kind shows its own, so that a
            // later save does not also reach an old panel.
            stack->removeAllDetail();
            QApplication::processEvents();
        }
    }
    // Counted once for all the rounds: merging the links must not bring up an alert in any of
    // them.
    EXPECT_EQ(alerts.shown().size(), 0);
}

namespace
{
// One panel kind with a name field: the record renamed by an earlier saved
// edit, its panel, the field and the name the store holds.
struct NamedKind {
    const char *name;
    std::function<Record *(const QString &)> make;
    // Changes the record directly and not through a panel, so that the rename stands in the undo
    // log before the panel under test is opened.
    std::function<void(Record *, const QString &)> rename;
    // Makes the panel without showing it; show() then puts it on the stack and into Edit.
    std::function<RecordPanel *(Record *)> panel;
    std::function<QPlainTextEdit *(RecordPanel *)> field;
    std::function<QString(Record *)> stored;
};
} // namespace

// Edit > Undo while a panel edits: the panel shows the undone name at once,
// and a key typed and erased in that field is no change, so Done keeps
// what Undo brought back.
TEST_F(LinkedRowsMergeTest, UndoWhileEditingShowsAtOnceAndDoneKeepsIt)
{
    // The casts in a row rely on the functions being given the record and the panel which that
    // same row made, so rows must not be mixed.
    const NamedKind kinds[] = {
        {"contact", [this](const QString &n) { return contact(n, QStringLiteral("Berg")); },
         [](Record *r, const QString &n) { static_cast<EntityContacts *>(r)->setFirstName(n); },
         [](Record *r) {
             return new DetailContactViewController(static_cast<EntityContacts *>(r), PanelPlacement::Pushed);
         },
         [](RecordPanel *p) { return static_cast<DetailContactViewController *>(p)->textFieldFirstName(); },
         [](Record *r) { return static_cast<EntityContacts *>(r)->firstName(); }},
        {"company", [this](const QString &n) { return company(n); },
         [](Record *r, const QString &n) { static_cast<EntityCompany *>(r)->setTitle(n); },
         [](Record *r) {
             return new CompanyDetailViewController(static_cast<EntityCompany *>(r), PanelPlacement::Pushed);
         },
         [](RecordPanel *p) { return static_cast<CompanyDetailViewController *>(p)->textFieldName(); },
         [](Record *r) { return static_cast<EntityCompany *>(r)->title(); }},
        {"note",
         [this](const QString &n) {
             auto *note = store()->create<EntityNote>();
             note->setTitle(n);
             return note;
         },
         [](Record *r, const QString &n) { static_cast<EntityNote *>(r)->setTitle(n); },
         [](Record *r) {
             return new DetailNonteViewController(static_cast<EntityNote *>(r), PanelPlacement::Pushed);
         },
         [](RecordPanel *p) { return static_cast<DetailNonteViewController *>(p)->textFieldTitle(); },
         [](Record *r) { return static_cast<EntityNote *>(r)->title(); }},
        {"project", [this](const QString &n) { return project(n); },
         [](Record *r, const QString &n) { static_cast<EntityProject *>(r)->setTitle(n); },
         [](Record *r) {
             return new ProjectDetailViewController(static_cast<EntityProject *>(r), PanelPlacement::Pushed);
         },
         [](RecordPanel *p) { return static_cast<ProjectDetailViewController *>(p)->textFieldTitle(); },
         [](Record *r) { return static_cast<EntityProject *>(r)->title(); }},
    };
    // The log belongs to the store and records the changes made directly on records, so undo()
    // here acts as the menu command would.
    StoreUndoLog *log = StoreUndoLog::of(DBWorker::store());
    ASSERT_NE(log, nullptr);
    for (const NamedKind &kind : kinds) {
        SCOPED_TRACE(kind.name);
        Record *record = kind.make(QStringLiteral("Anna"));
        ASSERT_TRUE(DBWorker::saveContext().ok());
        // Closes the creation's undo group so that the rename falls into one of its own. Without
        // this, a single undo could take back the creation as well, and the record would be gone
        // instead of being called Anna again.
        log->closeGroup();
        kind.rename(record, QStringLiteral("AnnaX")); // an earlier saved edit
        ASSERT_TRUE(DBWorker::saveContext().ok());
        log->closeGroup();

        RecordPanel *p = show(kind.panel(record));
        QPlainTextEdit *field = kind.field(p);
        EXPECT_EQ(field->toPlainText(), QStringLiteral("AnnaX"));
        ASSERT_TRUE(log->undo());
        ASSERT_TRUE(DBWorker::saveContext().ok());
        EXPECT_EQ(kind.stored(record), QStringLiteral("Anna"));
        // No events are processed after the undo's save, so the field has to follow within that
        // save and not at some later turn of the event loop.
        EXPECT_EQ(field->toPlainText(), QStringLiteral("Anna")) << "shown at once";
        EXPECT_TRUE(p->editing());

        field->setFocus();
        // With the cursor at the end, the text goes from Anna to Annaz and back to Anna, and
        // Backspace removes just the typed letter. A panel that still compared the field with
        // AnnaX would see a change here.
        field->moveCursor(QTextCursor::End);
        QTest::keyClick(field, Qt::Key_Z);
        QTest::keyClick(field, Qt::Key_Backspace);
        p->clickButtonEdit(); // Done
        EXPECT_FALSE(p->editing());
        // Had Done written the name the edit began with, AnnaX would be back. The undone name has
        // to be the one that stays.
        EXPECT_EQ(kind.stored(record), QStringLiteral("Anna"));
        stack->removeAllDetail();
        QApplication::processEvents();
    }
    EXPECT_EQ(alerts.shown().size(), 0);
}

// Undo of a record's creation while its panel holds typed changes: the
// panel closes and says the changes are lost, naming the record as it was.
TEST_F(LinkedRowsMergeTest, UndoOfTheRecordsCreationWhileEditingIsTold)
{
    StoreUndoLog *log = StoreUndoLog::of(DBWorker::store());
    ASSERT_NE(log, nullptr);
    ASSERT_TRUE(DBWorker::saveContext().ok());
    // Shuts off whatever was changed before this point, so that the next group holds the contact's
    // creation and nothing else.
    log->closeGroup();
    EntityContacts *anna = contact(QStringLiteral("Anna"), QStringLiteral("Berg"));
    ASSERT_TRUE(DBWorker::saveContext().ok());
    log->closeGroup();
    auto *p = show(new DetailContactViewController(anna, PanelPlacement::Pushed));
    // Typed but not saved. The alert below names Anna Berg and not Anna Stone, so its text must
    // come from the stored name.
    p->textFieldLastName()->setPlainText(QStringLiteral("Stone"));

    // Queued before the undo, because the alert may come up while the save or the events after it
    // are still being processed.
    alerts.answer(QStringLiteral("OK"));
    ASSERT_TRUE(log->undo());
    ASSERT_TRUE(DBWorker::saveContext().ok());
    QApplication::processEvents();
    EXPECT_TRUE(anna->isDeleted());
    ASSERT_EQ(alerts.shown().size(), 1);
    EXPECT_EQ(alerts.shown()[0].title,
              QString::fromUtf8("\u201cAnna Berg\u201d was deleted while you were editing it."));
    // Done was not clicked: the panel has to leave the stack by itself once its record is deleted.
    EXPECT_TRUE(stack->detailViewControllersArray().empty());
}

namespace
{
// A panel row set in Edit to a record made just before, whose creation
// Edit > Undo then takes back.
struct UndoneChoice {
    const char *name;
    // Kept apart from makeChosen so that the test can save and close an undo group between the
    // two.
    std::function<Record *()> makeShown; // the record, with its stored links
    std::function<Record *()> makeChosen;
    std::function<RecordPanel *(Record *)> panel;
    // The popup rows find the new record by its title and ignore the second argument; the project
    // rows use it for its id.
    std::function<void(RecordPanel *, Record *)> choose;
    // Answers the row's names as a list, with a single entry for a popup, so that one comparison
    // serves both sorts of row.
    std::function<QStringList(RecordPanel *)> rowShows;
    std::function<QStringList(Record *)> stored;
    QStringList kept; // what the row shows and Done stores after the Undo
};

// The menu is prepared first, when the popup has a function for that, so that it offers records
// made a moment ago. A title that is missing gives index -1. The ASSERT then ends just this
// helper, and the caller goes on to its own check that the choice is shown.
void chooseTitled(QMPopUpButton *popUp, const QString &title)
{
    if (popUp->prepareMenu)
        popUp->prepareMenu();
    const int index = int(popUp->items().indexOf(title));
    ASSERT_GE(index, 0) << title.toStdString() << " is offered";
    popUp->selectMenuItem(index);
}

// Sorted, so that results can be compared with the `kept` lists, which are written in that order.
QStringList namesOf(const std::vector<EntityContacts *> &contacts)
{
    QStringList names;
    for (const EntityContacts *c : contacts)
        names << c->fullName();
    names.sort();
    return names;
}
} // namespace

// The row goes back at once to what the record has, the user is told as a
// new-record window tells it, and Done keeps the stored links.
TEST_F(LinkedRowsMergeTest, ChoiceWhoseCreationIsUndoneIsToldAndDoneKeepsTheStoredLink)
{
    // The project's own contacts, the contact made beside it (when asked
    // for) and the new one.
    auto mia = std::make_shared<EntityContacts *>(nullptr);
    // Selects the contacts the panel has, then Mia if there is one, then Zed. `mia` is a shared
    // holder because the table is built before the record exists: the function that makes the
    // project fills it, and this one reads it later. An unset contact list counts as empty.
    const auto projectContacts = [mia](RecordPanel *p, Record *zed) {
        auto *panel = static_cast<ProjectDetailViewController *>(p);
        std::vector<Record *> picked;
        for (EntityContacts *c :
             panel->currentProject().delegateToUser().value_or(std::vector<EntityContacts *>{}))
            picked.push_back(c);
        if (*mia)
            picked.push_back(*mia);
        picked.push_back(zed);
        panel->toPopUpSelected(panel->popUpContacts(), ids(picked));
    };
    // Leaves Anna out, so the selection holds nothing but the record that is about to vanish.
    // After the undo the row must show Anna again and not stand empty.
    const auto projectOnlyNew = [](RecordPanel *p, Record *zed) {
        auto *panel = static_cast<ProjectDetailViewController *>(p);
        panel->toPopUpSelected(panel->popUpContacts(), ids({zed}));
    };
    const auto projectShows = [](RecordPanel *p) {
        return namesOf(
            static_cast<ProjectDetailViewController *>(p)->currentProject().delegateToUser().value_or(
                std::vector<EntityContacts *>{}));
    };
    // Answers a function, so the project is made when its round begins and not while the table is
    // built. Both lambdas copy the shared holder and so set the pointer that projectContacts
    // reads. Without Mia it is set to null, which keeps a contact from an earlier round out of the
    // selection.
    const auto kitchenWith = [this, mia](bool withMia) {
        return [this, mia, withMia]() -> Record * {
            EntityProject *kitchen = project(QStringLiteral("Kitchen"));
            kitchen->addToMany(EntityProject::Rel::delegateToUser,
                               contact(QStringLiteral("Anna"), QStringLiteral("Roth")));
            *mia = withMia ? contact(QStringLiteral("Mia"), QStringLiteral("Roth")) : nullptr;
            return kitchen;
        };
    };
    // Used by three rows of the table. Each round's undo takes its Zed back, so the next one
    // starts without him.
    const auto zed = [this]() -> Record * { return contact(QStringLiteral("Zed"), QStringLiteral("Quinn")); };
    const UndoneChoice kinds[] = {
        {"task project",
         [this]() -> Record * {
             // P1 is made and linked together with the task, so both belong to the undo group that
             // stays, and P1 is what the row must return to.
             auto *task = store()->create<EntityTask>();
             task->setTitle(QStringLiteral("Tiles"));
             task->setProject(project(QStringLiteral("P1")));
             return task;
         },
         [this]() -> Record * { return project(QStringLiteral("P9")); },
         [](Record *r) { return new TaskDetailViewController(static_cast<EntityTask *>(r)); },
         [](RecordPanel *p, Record *) {
             chooseTitled(static_cast<TaskDetailViewController *>(p)->popUp(TaskRow::Project),
                          QStringLiteral("P9"));
         },
         [](RecordPanel *p) {
             return QStringList{static_cast<TaskDetailViewController *>(p)->popUp(TaskRow::Project)->title()};
         },
         [](Record *r) {
             // A task without a project gives an empty title, so a lost link shows up as a
             // difference from P1 and not as a null access. The company and contact rows below do
             // the same.
             const EntityProject *p = static_cast<EntityTask *>(r)->project();
             return QStringList{p ? p->title() : QString()};
         },
         {QStringLiteral("P1")}},
        {"contact company",
         [this]() -> Record * {
             EntityContacts *anna = contact(QStringLiteral("Anna"), QStringLiteral("Berg"));
             anna->setCompany(company(QStringLiteral("Acme")));
             return anna;
         },
         [this]() -> Record * { return company(QStringLiteral("Beta")); },
         [](Record *r) {
             return new DetailContactViewController(static_cast<EntityContacts *>(r), PanelPlacement::Pushed);
         },
         [](RecordPanel *p, Record *) {
             chooseTitled(static_cast<DetailContactViewController *>(p)->popUpButtonCompany(),
                          QStringLiteral("Beta"));
         },
         [](RecordPanel *p) {
             return QStringList{static_cast<DetailContactViewController *>(p)->popUpButtonCompany()->title()};
         },
         [](Record *r) {
             const EntityCompany *c = static_cast<EntityContacts *>(r)->company();
             return QStringList{c ? c->title() : QString()};
         },
         {QStringLiteral("Acme")}},
        {"note contact",
         [this]() -> Record * {
             auto *note = store()->create<EntityNote>();
             note->setTitle(QStringLiteral("Call back"));
             note->setContact(contact(QStringLiteral("Anna"), QStringLiteral("Berg")));
             return note;
         },
         zed,
         [](Record *r) {
             return new DetailNonteViewController(static_cast<EntityNote *>(r), PanelPlacement::Pushed);
         },
         [](RecordPanel *p, Record *) {
             chooseTitled(static_cast<DetailNonteViewController *>(p)->popupButtonContact(),
                          QStringLiteral("Zed Quinn"));
         },
         [](RecordPanel *p) {
             return QStringList{static_cast<DetailNonteViewController *>(p)->popupButtonContact()->title()};
         },
         [](Record *r) {
             const EntityContacts *c = static_cast<EntityNote *>(r)->contact();
             return QStringList{c ? c->fullName() : QString()};
         },
         {QStringLiteral("Anna Berg")}},
        {"project contacts, the new one only",
         kitchenWith(false),
         zed,
         [](Record *r) {
             return new ProjectDetailViewController(static_cast<EntityProject *>(r), PanelPlacement::Pushed);
         },
         projectOnlyNew,
         projectShows,
         [](Record *r) { return namesOf(static_cast<EntityProject *>(r)->delegateToUser().toVector()); },
         {QStringLiteral("Anna Roth")}},
        {"project contacts, beside another added",
         kitchenWith(true),
         zed,
         [](Record *r) {
             return new ProjectDetailViewController(static_cast<EntityProject *>(r), PanelPlacement::Pushed);
         },
         projectContacts,
         projectShows,
         [](Record *r) { return namesOf(static_cast<EntityProject *>(r)->delegateToUser().toVector()); },
         {QStringLiteral("Anna Roth"), QStringLiteral("Mia Roth")}},
    };
    // One undo log serves all the rounds, which is why each of them has to close its own groups.
    StoreUndoLog *log = StoreUndoLog::of(DBWorker::store());
    ASSERT_NE(log, nullptr);
    for (const UndoneChoice &kind : kinds) {
        SCOPED_TRACE(kind.name);
        Record *record = kind.makeShown();
        ASSERT_TRUE(DBWorker::saveContext().ok());
        // Two groups are closed in turn: the first holds the shown record with its links, and with
        // it Mia where she is made, the second just the chosen record. The single undo below
        // therefore removes the choice and leaves all that `kept` names.
        log->closeGroup();
        Record *chosen = kind.makeChosen();
        ASSERT_TRUE(DBWorker::saveContext().ok());
        log->closeGroup();
        // Taken while the record still exists, because the alert's text is compared with it after
        // the undo has deleted the record.
        const QString chosenName = DeletedChoices::nameOf(chosen);

        RecordPanel *p = show(kind.panel(record));
        kind.choose(p, chosen);
        // Makes sure the choice really took hold. Otherwise the row would still show the stored
        // link, and the later comparison with `kept` would prove nothing.
        EXPECT_TRUE(kind.rowShows(p).contains(chosenName)) << "chosen";

        // Alerts add up over the rounds, so the count before the undo is noted and the checks
        // below look for exactly one more.
        const qsizetype told = alerts.shown().size();
        alerts.answer(QStringLiteral("OK"));
        ASSERT_TRUE(log->undo());
        ASSERT_TRUE(DBWorker::saveContext().ok());
        QApplication::processEvents();
        ASSERT_TRUE(chosen->isDeleted());
        // Losing a chosen record must not end the edit, unlike the test above, where the panel's
        // own record was deleted.
        EXPECT_TRUE(p->editing());
        QStringList shown = kind.rowShows(p);
        shown.sort();
        // For the last row of the table, Zed was picked beside Anna and Mia. The undo must take
        // out Zed alone and leave Mia, who was added in this same edit and is not stored yet.
        EXPECT_EQ(shown, kind.kept) << "shown at once";
        EXPECT_EQ(alerts.shown().size(), told + 1);
        // Guards last() against an empty list; a missing alert has already been reported by the
        // check before it.
        if (alerts.shown().size() > told)
            EXPECT_EQ(
                alerts.shown().last().title,
                QString::fromUtf8("\u201c%1\u201d was deleted while this window was open.").arg(chosenName));

        p->clickButtonEdit(); // Done
        EXPECT_FALSE(p->editing());
        // Done writes what the row went back to: P1, Acme or Anna again, and in the last round Mia
        // as well, whose link is stored here for the first time.
        EXPECT_EQ(kind.stored(record), kind.kept);
        EXPECT_EQ(alerts.shown().size(), told + 1) << "told once";
        stack->removeAllDetail();
        QApplication::processEvents();
    }
}
