/*
 * Tests a record list tab through a small concrete tab over contacts, whose overrides supply the
 * rows, the cell text, the panels and the deletion. A test makes its records, calls show(), which
 * saves them before the tab is built, then acts on the table and compares titles, selection and
 * the record of the shown panel. Row numbers in the tests follow the sorted names, not the order
 * of creation. The count of panels made tells a panel that was kept from one that was built again.
 */
#include "RecordListFixture.h"

#include "contacts/RecordListTab.h"
#include "platform/objectstore/StoreUndoLog.h"
#include "store/DBWorker.h"
#include "store/ReleasedPhotos.h"

#include <QScrollBar>

namespace
{
// A list tab over every contact, by full name, whose panels are stubs and
// whose records take their phones along.
class ContactsTab : public RecordListTab
{
public:
    using RecordListTab::RecordListTab;
    // Goes up by one in makePanel, so a test can see a rebuild even when the new panel shows the
    // same record.
    int panelsMade = 0;

protected:
    std::vector<Record *> fetchRecords() override
    {
        std::vector<Record *> out;
        for (EntityContacts *c : DBWorker::sortContacta(EntityContacts::contacts()))
            out.push_back(c);
        return out;
    }
    CellCategoyTitleDetail::Content contentOf(const Record *record) const override
    {
        CellCategoyTitleDetail::Content c = CellCategoyTitleDetail::content();
        c.title = static_cast<const EntityContacts *>(record)->fullName();
        return c;
    }
    DetailPanel *makePanel(Record *record) override
    {
        ++panelsMade;
        return new StubPanel(record);
    }
    QStringList observedNotifications() const override { return {QStringLiteral("ChangeContactStatus")}; }
    void deleteRecord(ObjectStore *store, Record *record) override
    {
        // The cast holds because fetchRecords puts nothing but contacts into the list.
        auto *c = static_cast<EntityContacts *>(record);
        // The phones are gathered into a vector before the first is deleted, so the loop does not
        // walk the relation while it shrinks. The contact goes last because its phones are reached
        // through it.
        for (EntityPhone *p : c->phone().toVector())
            store->deleteRecord(p);
        store->deleteRecord(c);
    }
    QString photoNameOf(const Record *record) const override
    {
        return static_cast<const EntityContacts *>(record)->photoName();
    }
};

class RecordListTabTest : public RecordListFixture<ContactsTab>
{
protected:
    ContactsTab *show()
    {
        // The tab is built on the list area but owned by the fixture's pointer, which TearDown
        // resets before the list area goes.
        return showTab([this] { return std::make_unique<ContactsTab>(listArea.get()); });
    }
    QString panelTitle() const
    {
        // Empty in two cases: no panel is shown, or the shown stub has no record.
        Record *record = panelRecord();
        return record ? static_cast<EntityContacts *>(record)->fullName() : QString();
    }
    void tenContacts()
    {
        // One digit each, so name order equals creation order and row 5 is C5.
        for (int i = 0; i < 10; ++i)
            contact(QStringLiteral("C%1").arg(i));
    }
};
} // namespace

TEST_F(RecordListTabTest, ASelectedRowOpensItsPanelInTheRightAreaWithTenPointsFreeBelow)
{
    contact("Anna", "Berg");
    contact("Bob");
    show();
    EXPECT_EQ(titles(), (QStringList{"Anna Berg", "Bob"}));
    EXPECT_EQ(tab->shownPanel(), nullptr);
    // A panel pushed on the stack goes when a row opens its panel.
    stack->showDetail(new StubPanel(nullptr), tab.get());
    ASSERT_EQ(stack->detailViewControllersArray().size(), 1u);

    tab->table()->selectRowAlone(1);
    ASSERT_NE(tab->shownPanel(), nullptr);
    EXPECT_EQ(panelTitle(), "Bob");
    EXPECT_TRUE(stack->detailViewControllersArray().empty());
    EXPECT_EQ(tab->shownPanel()->parentWidget(), tab->rightView());
    // The panel fills the right area except for the lowest 10: in an area 600 high it is 590 high.
    EXPECT_EQ(tab->shownPanel()->geometry(),
              QRect(0, 0, tab->rightView()->width(), tab->rightView()->height() - 10));
    // An invalid variant means that the model names no row height, so the 67 measured next does
    // not come from it.
    EXPECT_EQ(tab->model()->index(0, 0).data(Qt::SizeHintRole), QVariant());
    EXPECT_EQ(tab->table()->visualRect(tab->model()->index(0, 0)).height(), 67);

    // Resizing keeps the gap.
    tab->resize(900, 500);
    QApplication::processEvents();
    EXPECT_EQ(tab->shownPanel()->geometry(),
              QRect(0, 0, tab->rightView()->width(), tab->rightView()->height() - 10));
}

TEST_F(RecordListTabTest, AReloadKeepsTheSelectedRecordAtItsNewRowAndItsPanel)
{
    EntityContacts *bob = contact("Bob");
    contact("Carl");
    show();
    tab->table()->selectRowAlone(0);
    // A QPointer turns null when its panel is destroyed, so a new panel that happens to get the
    // same address cannot pass for the old one.
    QPointer<DetailPanel> panel = tab->shownPanel();
    ASSERT_EQ(tab->panelsMade, 1);

    // Moves the selected record from row 0 to row 2 once the list is sorted again. A selection
    // kept by row number would end up on Anna.
    bob->setFirstName("Zed");
    contact("Anna");
    save();
    // This is the name that observedNotifications returns, so posting it makes the tab reload.
    NotificationCenter::defaultCenter().post(QStringLiteral("ChangeContactStatus"));
    QApplication::processEvents();
    EXPECT_EQ(titles(), (QStringList{"Anna", "Carl", "Zed"}));
    EXPECT_EQ(selectedTitles(), QStringList{"Zed"});
    // The same panel: a reload builds none.
    EXPECT_EQ(tab->shownPanel(), panel.data());
    EXPECT_EQ(tab->panelsMade, 1);
}

TEST_F(RecordListTabTest, HidingDropsThePanelAndShowingBuildsOneForTheSelectedRow)
{
    contact("Anna");
    contact("Bob");
    show();
    tab->table()->selectRowAlone(1);
    QPointer<DetailPanel> panel = tab->shownPanel();
    ASSERT_FALSE(panel.isNull());

    tab->hide();
    // processEvents() does not promise to run deletions put off with deleteLater(), so they are
    // sent here before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tab->shownPanel(), nullptr);
    EXPECT_TRUE(panel.isNull());

    tab->show();
    QApplication::processEvents();
    EXPECT_EQ(selectedTitles(), QStringList{"Bob"});
    EXPECT_EQ(panelTitle(), "Bob");
    EXPECT_EQ(tab->panelsMade, 2);
}

TEST_F(RecordListTabTest, TheSearchHandOffSelectsScrollsAndBuildsANewPanel)
{
    EntityContacts *last = nullptr;
    // Padded to two digits, P00 to P39, so that text order equals number order and the last
    // contact made stands in row 39.
    for (int i = 0; i < 40; ++i)
        last = contact(QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0')));
    show();
    tab->table()->selectRowAlone(3);
    tab->selectItem(last);
    EXPECT_EQ(selectedTitles(), QStringList{"P39"});
    EXPECT_EQ(panelTitle(), "P39");
    // Forty rows of 67 need 2680, far more than the tab's 650, so row 39 can show only after
    // scrolling.
    EXPECT_GT(tab->table()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(tab->panelsMade, 2);

    // Again on the selected row: still a new panel.
    tab->selectItem(last);
    EXPECT_EQ(tab->panelsMade, 3);

    // A record the list does not hold changes nothing.
    auto *other = company("Not listed");
    tab->selectItem(other);
    tab->selectItem(nullptr);
    EXPECT_EQ(selectedTitles(), QStringList{"P39"});
    EXPECT_EQ(tab->panelsMade, 3);
}

TEST_F(RecordListTabTest, DeleteAsksThenSelectsTheRowAtTheHighestDeletedIndexElseTheLast)
{
    // Example for `selected`: deleting rows 2 and 5 leaves eight titles, and index 5, the highest
    // one deleted, now holds C7. Deleting row 9 leaves indexes 0 to 8, so the choice falls back to
    // C8.
    struct Case {
        const char *name;
        QList<int> rows;
        const char *answer;
        QStringList left;
        QStringList selected;
        const char *question;
    };
    const char *one = "Are you sure you want to delete the selected item?";
    const char *many = "Are you sure you want to delete the selected items?";
    const QStringList all{"C0", "C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8", "C9"};
    const Case cases[] = {
        {"cancel", {2, 5}, "Cancel", all, {"C2", "C5"}, many},
        {"rows 2 and 5", {2, 5}, "Delete", {"C0", "C1", "C3", "C4", "C6", "C7", "C8", "C9"}, {"C7"}, many},
        {"the last row", {9}, "Delete", {"C0", "C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8"}, {"C8"}, one},
        {"every row", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, "Delete", {}, {}, many},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left; the save inside show() then stores this deletion
        // together with the ten new contacts.
        for (EntityContacts *old : EntityContacts::contacts())
            store()->deleteRecord(old);
        tenContacts();
        show();
        tab->table()->selectRows(c.rows);
        alerts.answer(QString::fromLatin1(c.answer));
        // The alerts pile up over the cases, so each case compares with the count taken just
        // before its key press.
        const qsizetype asked = alerts.shown().size();
        pressDelete();
        ASSERT_EQ(alerts.shown().size(), asked + 1);
        EXPECT_EQ(alerts.shown().back().title, QString::fromLatin1(c.question));
        EXPECT_EQ(titles(), c.left);
        EXPECT_EQ(count(EntityContacts::EntityIndex), size_t(c.left.size()));
        EXPECT_EQ(selectedTitles(), c.selected);
        // value(0) gives an empty string for an empty list, which matches panelTitle() without a
        // panel. After "Cancel" two rows stay selected and the panel is that of the first, C2.
        EXPECT_EQ(panelTitle(), c.selected.value(0));
        // Dropped before the next case deletes the contacts this tab still lists.
        tab.reset();
    }
}

TEST_F(RecordListTabTest, DeletingClosesTheRecordsPanelsAndTakesItsItemsAlong)
{
    EntityContacts *anna = contact("Anna");
    contact("Bob");
    phone(anna, "+49 30 1234");
    show();
    tab->table()->selectRowAlone(0);
    ASSERT_EQ(panelTitle(), "Anna");
    QPointer<DetailPanel> open = tab->shownPanel();
    // A panel of the same contact pushed from elsewhere closes too.
    stack->showDetail(new StubPanel(anna), tab.get());
    alerts.answer("Delete");
    pressDelete();
    // Either outcome will do: the panel may be destroyed already or just hidden and waiting for
    // its deletion.
    EXPECT_TRUE(open.isNull() || !open->isVisible());
    EXPECT_TRUE(stack->detailViewControllersArray().empty());
    // The phone goes through the tab's own deleteRecord, which removes the phones before the
    // contact.
    EXPECT_EQ(count(EntityPhone::EntityIndex), 0u);
    EXPECT_EQ(titles(), QStringList{"Bob"});
    EXPECT_EQ(panelTitle(), "Bob");
}

TEST_F(RecordListTabTest, AnEmptyListOrNoSelectionOnlyBeeps)
{
    show();
    pressDelete();
    contact("Anna");
    save();
    // No notification is posted here, so the list is told by hand to take in Anna. The second key
    // press then meets a filled list without a selection.
    tab->reloadData();
    tab->table()->clearSelection();
    pressDelete();
    EXPECT_TRUE(alerts.shown().isEmpty());
    EXPECT_EQ(count(EntityContacts::EntityIndex), 1u);
}

TEST_F(RecordListTabTest, PhotoFilesGoAfterTheSaveUnlessARecordStillNamesThem)
{
    const QString shared = photoFile("shared.png", "one");
    const QString own = photoFile("own.png", "two");
    const QString together = photoFile("together.png", "three");
    EntityContacts *a = contact("A");
    EntityContacts *b = contact("B");
    EntityContacts *c = contact("C");
    EntityContacts *d = contact("D");
    EntityContacts *e = contact("E");
    a->setPhotoName(shared);
    b->setPhotoName(shared);
    c->setPhotoName(own);
    d->setPhotoName(together);
    e->setPhotoName(together);
    auto *firm = company("Firm");
    firm->setPhotoName(own);
    show();

    // A: B still names the file. C: the company still names it. D and E
    // together: nobody is left naming it, but Undo may still bring them
    // back to it; it goes once no Undo step can.
    tab->table()->selectRows({0, 2, 3, 4});
    alerts.answer("Delete");
    pressDelete();
    EXPECT_EQ(titles(), QStringList{"B"});
    EXPECT_TRUE(photoExists(shared));
    EXPECT_TRUE(photoExists(own));
    EXPECT_TRUE(photoExists(together)) << "Undo may bring D and E back";
    // The order matters: while the undo steps exist, D and E can return and together.png counts as
    // reachable. Only with the log emptied may the clean-up remove it.
    StoreUndoLog::of(DBWorker::store())->removeAllActions();
    ReleasedPhotos::removeUnreachable();
    EXPECT_TRUE(photoExists(shared));
    EXPECT_TRUE(photoExists(own));
    EXPECT_FALSE(photoExists(together));
}
