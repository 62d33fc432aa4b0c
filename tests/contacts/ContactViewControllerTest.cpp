/*
 * Drives the contact list as the People tab (no group) and as a group tab, checking its rows,
 * header, filter, deletion and the hand-over between detail panels. Tab and filter editor meet in
 * one stored value, ContactsFilters: People resets it on entry, a criteria group writes its
 * criteria there, and the editor loads from it, so load() has to come after the tab is shown.
 * SetUp stores a first-run filter before each test. show() builds tabs with stub panels, while the
 * two tests on unfinished edits build tabs with real ones.
 */
#include "RecordListFixture.h"

#include "contacts/ContactFilterEditor.h"
#include "contacts/ContactViewController.h"
#include "contacts/DetailContactViewController.h"
#include "contacts/WindowAddContactsGroup.h"
#include "model/QMContactGroup.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "store/ContactOrder.h"
#include "store/DBWorker.h"
#include "store/EntityContactGroup.h"
#include "store/FilterRecord.h"
#include "store/StoreHooks.h"
#include "uikit/style/QMColor.h"
#include "uikit/views/FlippedView.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolButton>

namespace
{
// The People tab (or a group tab) with stub panels.
class StubbedPeople : public ContactViewController
{
public:
    using ContactViewController::ContactViewController;

protected:
    // Selecting a row then builds a stub, so the tests that use this tab do not depend on how the
    // real contact panel behaves.
    DetailPanel *makePanel(Record *record) override { return new StubPanel(record); }
};

class PeopleListTest : public RecordListFixture<ContactViewController>
{
protected:
    void SetUp() override
    {
        RecordListFixture::SetUp();
        // Showing a tab rewrites this value, so each test begins from the first-run filter,
        // whatever was stored before.
        UserDefaults::standard().setValue(QStringLiteral("ContactsFilters"),
                                          FilterRecord::firstRun(FilterRecord::Kind::Contacts).toMap());
        NotificationCenter::defaultCenter().observe(QStringLiteral("SaveNewContactGroup"), &listener,
                                                    [this](const Notification &n) {
                                                        // The group is copied, so the test can look at it
                                                        // after the notification is over. An object of
                                                        // another type gives null and is passed over.
                                                        if (auto *g = n.objectAs<QMContactGroup>())
                                                            posted.push_back(*g);
                                                    });
    }
    void TearDown() override
    {
        // The callback writes into posted through this, so it is unhooked before the fixture goes.
        NotificationCenter::defaultCenter().removeObserver(&listener);
        RecordListFixture::TearDown();
    }
    // Without a group this shows the People tab. The former tab is destroyed before the next one
    // is built, so two of them never work on listArea and the stored filter at once.
    ContactViewController *show(EntityContactGroup *group = nullptr)
    {
        return showTab([this, group] {
            tab.reset();
            return std::make_unique<StubbedPeople>(group, listArea.get());
        });
    }
    // false makes an explicit group, which lists the members added to it; true and unset both make
    // a group that lists by criteria.
    EntityContactGroup *group(const QString &title, std::optional<bool> useGeneralFilter)
    {
        auto *g = store()->create<EntityContactGroup>();
        g->setTitle(title);
        g->setUseGeneralFilter(useGeneralFilter);
        return g;
    }
    // Reads the defaults afresh on each call, so a test sees what the tab has written since the
    // last one.
    FilterRecord stored() const
    {
        return FilterRecord::read(UserDefaults::standard().value(QStringLiteral("ContactsFilters")),
                                  FilterRecord::Kind::Contacts);
    }

    // Serves just as the key under which the callback is registered and removed.
    QObject listener;
    std::vector<QMContactGroup> posted;
};
} // namespace

// Capitals sort before small letters, which puts Zed ahead of anna; the empty name comes before
// both.
TEST_F(PeopleListTest, ListsEveryoneNamelessFirstThenByCaseSensitiveName)
{
    contact("anna");
    contact("Zed");
    contact("", "");
    contact("Bob", "Marsh");
    show();
    EXPECT_EQ(titles(), (QStringList{"", "Bob Marsh", "Zed", "anna"}));
}

TEST_F(PeopleListTest, ACellShowsTheCompanyAndTheJobTitlesColourElseGrey)
{
    EntityContacts *anna = contact("Anna", "Berg");
    EntityContacts *bob = contact("Bob");
    anna->setCompany(company("Northwind"));
    // Colour parts run from 0 to 1 here, so 1, 0, 0 comes out as QColor(255, 0, 0) below.
    anna->setContactCategory(jobTitle("Sales", 1, 0, 0));
    const CellCategoyTitleDetail::Content a = ContactViewController::cellContent(anna);
    EXPECT_EQ(a.title, "Anna Berg");
    EXPECT_EQ(a.detail, "Northwind");
    EXPECT_EQ(a.categoryColor, QColor(255, 0, 0));
    EXPECT_TRUE(a.priorityImage.isNull());
    const CellCategoyTitleDetail::Content b = ContactViewController::cellContent(bob);
    EXPECT_EQ(b.detail, "");
    EXPECT_EQ(b.categoryColor, QMColor::colorNone());

    // With a detail the title sits at 18 over it; without, centred.
    const CellCategoyTitleDetail::Layout la = CellCategoyTitleDetail::layout(QSizeF(300, 67), a);
    // The labels start at 23 and end 16 short of the cell's right edge: 300 - 16 - 23 = 261 wide.
    // The bar is centred in the height: (67 - 30) / 2 = 18.5.
    EXPECT_EQ(la.title, QRectF(23, 18, 300 - 16 - 23, 22));
    EXPECT_EQ(la.detail, QRectF(23, 38, 300 - 16 - 23, 19));
    EXPECT_EQ(la.bar, QRectF(0, 18.5, 5, 30));
    const CellCategoyTitleDetail::Layout lb = CellCategoyTitleDetail::layout(QSizeF(300, 67), b);
    // With the detail at height 0, the title of height 22 is centred: (67 - 22) / 2 = 22.5.
    EXPECT_EQ(lb.title, QRectF(23, 22.5, 300 - 16 - 23, 22));
    EXPECT_EQ(lb.detail.height(), 0);
    // A priority image narrows the labels to 13 before it.
    CellCategoyTitleDetail::Content withImage = a;
    QPixmap image(12, 12);
    withImage.priorityImage = image;
    const CellCategoyTitleDetail::Layout li = CellCategoyTitleDetail::layout(QSizeF(300, 67), withImage);
    EXPECT_EQ(li.priorityImage, QRectF(300 - 16 - 12, 21, 12, 12));
    // The image starts at 300 - 16 - 12 = 272, so the title ends at 259 and is 236 wide instead of
    // 261.
    EXPECT_EQ(li.title.right(), li.priorityImage.x() - 13);
}

TEST_F(PeopleListTest, TheHeaderShowsTheKindOfTab)
{
    struct Case {
        const char *name;
        // The outer optional says whether there is a group, the inner one is that group's flag.
        // std::nullopt leaves the outer empty, while std::optional<bool>() fills it with an unset
        // flag, so the two rows test different tabs.
        std::optional<std::optional<bool>> group; // none: People
        bool groupButton;
        QString groupLabel;
        bool filterButton;
        QString filterLabel;
        int filterState;
    };
    const Case cases[] = {
        {"people", std::nullopt, true, "Group", true, "Filter", 0},
        {"criteria group", std::optional<bool>(true), false, "", true, "Filtered", 1},
        {"criteria group, flag unset", std::optional<bool>(), false, "", true, "Filtered", 1},
        {"explicit group", std::optional<bool>(false), true, "Grouped", false, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        show(c.group ? group("G", *c.group) : nullptr);
        EXPECT_EQ(tab->buttonContactsGroup()->isVisible(), c.groupButton);
        EXPECT_EQ(tab->labelGroupeDescription()->isVisible(), c.groupButton);
        EXPECT_EQ(tab->buttonFilter()->isVisible(), c.filterButton);
        EXPECT_EQ(tab->labelFilterDescription()->isVisible(), c.filterButton);
        // QRect::right() is x + width - 1, hence the + 1 to reach the true edge before the gap of
        // 10. A button at x 10 and 24 wide has right() 33 and puts its neighbour at 44.
        const auto rightPlus10 = [](QWidget *w) { return w->geometry().right() + 1 + 10; };
        if (c.groupButton) {
            EXPECT_EQ(tab->labelGroupeDescription()->text(), c.groupLabel);
            EXPECT_EQ(tab->labelGroupeDescription()->x(), rightPlus10(tab->buttonContactsGroup()));
        }
        if (c.filterButton) {
            EXPECT_EQ(tab->labelFilterDescription()->text(), c.filterLabel);
            EXPECT_EQ(tab->buttonFilter()->state(), c.filterState);
            EXPECT_EQ(tab->labelFilterDescription()->x(), rightPlus10(tab->buttonFilter()));
            // In a criteria group the filter takes the Group button's place.
            EXPECT_EQ(tab->buttonFilter()->x(), c.groupButton ? rightPlus10(tab->labelGroupeDescription())
                                                              : tab->buttonContactsGroup()->x());
        }
    }
}

TEST_F(PeopleListTest, PeopleIgnoresAnEnabledFilterAndReEntryResetsIt)
{
    contact("Anna");
    contact("Bob")->addTaskObject(storedTask("call", 0));
    // Applied, this would keep just Bob, who has a task. Both names in the list show that People
    // does not use it.
    FilterWriter::contacts().storeValue(QStringLiteral("Active"), FilterValue::number(1));
    ASSERT_TRUE(stored().enabled());
    show();
    EXPECT_EQ(titles(), (QStringList{"Anna", "Bob"}));
    EXPECT_FALSE(stored().enabled());

    // 0 is a criterion as well, for contacts that are not active, and differs from any(). Hiding
    // and showing the same tab must clear it, without a new tab being built.
    FilterWriter::contacts().storeValue(QStringLiteral("Active"), FilterValue::number(0));
    tab->hide();
    tab->show();
    EXPECT_FALSE(stored().enabled());
    EXPECT_EQ(stored().entry(QStringLiteral("Active"))->value(), FilterValue::any());
}

TEST_F(PeopleListTest, GroupTabsListTheirMembers)
{
    EntityContacts *anna = contact("Anna");
    EntityContacts *bob = contact("Bob");
    EntityContacts *carl = contact("Carl");
    EntityCompany *firm = company("Firm");
    anna->setCompany(firm);
    bob->addTaskObject(storedTask("call", 0));

    struct Case {
        const char *name;
        std::optional<bool> useGeneralFilter;
        int criteria;
        bool allCompanies, allCategories;
        std::vector<EntityContacts *> members;
        QStringList listed;
    };
    // Criteria 1 keeps Bob, the one with a task, and 2 keeps the other two. With allCompanies off
    // and none added, Anna drops out because she has a company, while contacts without one stay.
    // The explicit group pays no heed to criteria 0 and the two flags, which would let Bob in.
    const Case cases[] = {
        {"criteria 0, both flags", true, 0, true, true, {}, {"Anna", "Bob", "Carl"}},
        {"no companies chosen", true, 0, false, true, {}, {"Bob", "Carl"}},
        {"active ones", std::nullopt, 1, true, true, {}, {"Bob"}},
        {"inactive ones", true, 2, true, true, {}, {"Anna", "Carl"}},
        {"explicit", false, 0, true, true, {carl, anna}, {"Anna", "Carl"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EntityContactGroup *g = group(QString::fromLatin1(c.name), c.useGeneralFilter);
        g->setCriteria(c.criteria);
        g->setAllCompanies(c.allCompanies);
        g->setAllCategories(c.allCategories);
        // In the explicit case Carl joins before Anna and is still listed after her: the tab sorts
        // members and does not keep the order of joining.
        for (EntityContacts *m : c.members)
            g->addContactsObject(m);
        show(g);
        EXPECT_EQ(titles(), c.listed);
    }
}

TEST_F(PeopleListTest, ACriteriaGroupWritesItsCriteriaIntoTheStoredFilter)
{
    EntityCompany *firm = company("Firm");
    EntityContactGroup *g = group("Clients", true);
    // Group and filter number this differently: criteria 2 (inactive) is stored as Active = 0, and
    // criteria 1 (active) as Active = 1. The editor turns the stored 0 back into 2 below.
    g->setCriteria(2);
    g->setAllCompanies(false);
    g->addCompaniesObject(firm);
    g->setAllCategories(false);
    show(g);
    const FilterRecord r = stored();
    EXPECT_TRUE(r.enabled());
    EXPECT_EQ(r.entry(QStringLiteral("Active"))->value(), FilterValue::number(0));
    // The filter holds record ids, not pointers; the editor finds the same company again from them
    // at the end of the test.
    EXPECT_EQ(r.entry(QStringLiteral("Companies"))->value(),
              FilterValue::references({DBWorker::getIdFromObject(firm)}));
    // "#±": no job title chosen.
    EXPECT_EQ(r.entry(QStringLiteral("Categories"))->value().toVariant(),
              QVariant(FilterValue::noneMarker()));

    // The popover opens on them; "#±" reads "None" and leaves the flag unset.
    ContactFilterEditor editor;
    editor.load();
    EXPECT_EQ(editor.shown().activity, ContactFilterEditor::Inactive);
    // The literal begins with the Cyrillic letter that looks like a Latin C, so retyping it on a
    // Latin keyboard makes the comparison fail.
    EXPECT_EQ(editor.pickListTitle(ContactFilterEditor::Companies), QString::fromUtf8("Сhoose 1 item"));
    EXPECT_EQ(editor.pickListTitle(ContactFilterEditor::Categories), "None");
    const QMContactGroup holder = editor.contactGroup();
    EXPECT_EQ(holder.allCompanies(), std::optional<bool>(false));
    EXPECT_EQ(holder.allCategories(), std::nullopt);
    EXPECT_EQ(holder.criteria(), std::optional<qint64>(2));
    EXPECT_EQ(holder.companies(), std::vector<EntityCompany *>{firm});
}

TEST_F(PeopleListTest, FilterSaveMakesAPrivateListFromPeopleAndChangesAShownGroup)
{
    contact("Anna");
    contact("Bob")->addTaskObject(storedTask("call", 0));
    show();
    ContactFilterEditor editor;
    editor.load();
    // People has no group to change, so saving posts a new one, filled from the reset filter:
    // criteria 0 and both flags true. Its general filter flag stays unset and the rows on show do
    // not change.
    tab->saveListFilterContacts(editor.contactGroup());
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].title(), "Private List");
    EXPECT_EQ(posted[0].criteria(), std::optional<qint64>(0));
    EXPECT_EQ(posted[0].allCompanies(), std::optional<bool>(true));
    EXPECT_EQ(posted[0].allCategories(), std::optional<bool>(true));
    EXPECT_EQ(posted[0].useGeneralFilter(), std::nullopt);
    EXPECT_EQ(titles(), (QStringList{"Anna", "Bob"}));

    EntityContactGroup *g = group("Mine", true);
    g->setAllCompanies(true);
    g->setAllCategories(true);
    show(g);
    // Showing the group has rewritten the stored filter, so the editor loads again; otherwise it
    // would hand over what it read for People.
    editor.load();
    editor.changeActivity(ContactFilterEditor::Active);
    tab->saveListFilterContacts(editor.contactGroup());
    // Still the one post from before: this save went into g itself, was stored, and left the title
    // alone. The rows then shrink to Bob, who has a task.
    EXPECT_EQ(posted.size(), 1u);
    EXPECT_EQ(g->criteria(), 1);
    EXPECT_EQ(g->title(), "Mine");
    EXPECT_FALSE(store()->hasChanges());
    EXPECT_EQ(titles(), QStringList{"Bob"});
}

TEST_F(PeopleListTest, OnlyPeopleDeletes)
{
    EntityContacts *anna = contact("Anna");
    EntityContactGroup *g = group("Team", false);
    g->addContactsObject(anna);
    show(g);
    tab->table()->selectRowAlone(0);
    tab->table()->setFocus();
    // In a group tab the key leads to no question and no deletion, even though a row is selected
    // and the table is the one receiving it.
    QTest::keyClick(tab->table(), Qt::Key_Delete);
    EXPECT_TRUE(alerts.shown().isEmpty());
    EXPECT_FALSE(anna->isDeleted());

    show();
    tab->table()->selectRowAlone(0);
    // The answer has to be in place before the key press, since the alert is asked and answered
    // within keyClick and the contact is checked right after it.
    alerts.answer("Delete");
    QTest::keyClick(tab->table(), Qt::Key_Delete);
    EXPECT_TRUE(anna->isDeleted());
    EXPECT_TRUE(titles().isEmpty());
}

TEST_F(PeopleListTest, TheGroupButtonOpensOneWindowAndRaisesIt)
{
    show();
    tab->buttonContactsGroup()->click();
    QPointer<WindowAddContactsGroup> window = tab->windowAddContactsGroup();
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->titleToolBar(), "Add contacts group");
    // The label does what the button does. As the window is already open, the same one must come
    // back, not a second.
    QTest::mouseClick(tab->labelGroupeDescription(), Qt::LeftButton);
    EXPECT_EQ(tab->windowAddContactsGroup(), window.data());
    window->close();
    // Gives whatever the close has queued a turn before the fixture is torn down.
    QApplication::processEvents();
}

TEST_F(PeopleListTest, TheFilterLabelOpensAndClosesThePopover)
{
    show();
    QTest::mouseClick(tab->labelFilterDescription(), Qt::LeftButton);
    EXPECT_TRUE(tab->buttonFilter()->isShowingPopover());
    QTest::mouseClick(tab->labelFilterDescription(), Qt::LeftButton);
    EXPECT_FALSE(tab->buttonFilter()->isShowingPopover());
}

TEST_F(PeopleListTest, AnotherRowRunsDoneInTheEditingPanelFirst)
{
    // Its own panels: the contact's edits are stored before Berta's panel
    // replaces Anna's.
    EntityContacts *anna = contact("Anna");
    EntityContacts *berta = contact("Berta");
    showTab([this] {
        tab.reset();
        return std::make_unique<ContactViewController>(nullptr, listArea.get());
    });
    tab->table()->selectRowAlone(titles().indexOf("Anna"));
    QPointer<DetailContactViewController> panel =
        qobject_cast<DetailContactViewController *>(tab->shownPanel());
    ASSERT_TRUE(panel);
    panel->clickButtonEdit();
    panel->textFieldFirstName()->setPlainText(QStringLiteral("Anna typed"));

    tab->table()->selectRowAlone(titles().indexOf("Berta"));
    EXPECT_EQ(anna->firstName(), QStringLiteral("Anna typed"));
    // No pending changes means that the edit was saved, not merely set on the record.
    EXPECT_FALSE(store()->hasChanges());
    EXPECT_EQ(tab->shownRecord(), berta);
    // Anna's new name changes a row while the selection is moving, and it must still end on Berta
    // alone.
    EXPECT_EQ(selectedTitles(), QStringList{"Berta"});
    EXPECT_TRUE(alerts.shown().isEmpty());
}

TEST_F(PeopleListTest, AFoundRecordRunsDoneInTheEditingPanelFirst)
{
    // The search's hand-off to the list on show: the panel it replaces
    // stores its edit first, also when it shows the found record itself.
    EntityContacts *anna = contact("Anna");
    EntityContacts *berta = contact("Berta");
    showTab([this] {
        tab.reset();
        return std::make_unique<ContactViewController>(nullptr, listArea.get());
    });
    // Berta covers the change to another record, Anna the case where the found record is the one
    // being edited.
    for (EntityContacts *found : {berta, anna}) {
        SCOPED_TRACE(found->firstName().toStdString());
        // The first pass leaves Berta on show, so each pass goes back to Anna before editing her.
        tab->selectItem(anna);
        QPointer<DetailContactViewController> panel =
            qobject_cast<DetailContactViewController *>(tab->shownPanel());
        ASSERT_TRUE(panel);
        ASSERT_EQ(tab->shownRecord(), anna);
        panel->clickButtonEdit();
        // The text must differ from the stored name on each pass, or the check would prove
        // nothing. The first pass types "Anna Berta"; by the second that is Anna's stored first
        // name, so it types "Anna Anna Berta".
        const QString typed = QStringLiteral("Anna ") + found->firstName();
        panel->textFieldFirstName()->setPlainText(typed);

        tab->selectItem(found);
        EXPECT_EQ(anna->firstName(), typed);
        EXPECT_FALSE(store()->hasChanges());
        EXPECT_EQ(tab->shownRecord(), found);
        EXPECT_EQ(tab->selectedRecords(), std::vector<Record *>{found});
    }
    EXPECT_TRUE(alerts.shown().isEmpty());
}

// Contacts added in bulk (an import) come sorted with their notification:
// the People tab merges them into its rows, as a full reload lists them,
// the selected contact kept selected. When the rows are not what they were
// (a listed contact renamed meanwhile) or nothing sorted comes, it reloads
// them all.
TEST_F(PeopleListTest, AddedContactsJoinTheRowsAsAFullReloadListsThem)
{
    struct Case {
        const char *what;
        bool renameListed;
        bool sortedCome;
    };
    for (const Case &c : {Case{"merged", false, true}, Case{"a listed one renamed", true, true},
                          Case{"nothing sorted", false, false}}) {
        SCOPED_TRACE(c.what);
        // Removes the contacts of the case before, which would otherwise turn up in both the rows
        // and the expected list.
        for (EntityContacts *old : store()->all<EntityContacts>().toVector())
            store()->deleteRecord(old);
        contact(QStringLiteral("anna"));
        contact(QStringLiteral(""), QStringLiteral(""));
        contact(QStringLiteral("Bob"), QStringLiteral("Marsh"));
        contact(QString(), QStringLiteral("Lee Ann"));
        EntityContacts *carl = contact(QStringLiteral("Carl"), QStringLiteral("Marsh"));
        ContactViewController *people = show();
        people->selectItem(carl);
        // Merging two sorted runs works only if both follow one order, so the keys take theirs
        // from the store's hooks and do not define their own.
        ContactOrder::Keys added(StoreHooks::displayOrder());
        // Names that are hard to place: two identical ones, a "Carl Marsh" that differs from the
        // listed one by a trailing space, two with an empty part, and one beginning with a letter
        // outside ASCII.
        const std::pair<QString, QString> names[] = {{"Ann", "Lee"}, {"Carl", "Marsh "}, {"Zed", ""},
                                                     {"", "Lee"},    {"Ann", "Lee"},     {"Émile", "Zola"}};
        for (const auto &[first, last] : names)
            added.add(contact(first, last), first, last);
        added.sort();
        // Done after the rows were built, so they still stand where Carl belonged, while Aaron
        // sorts ahead of Bob. Merging into rows that are no longer in order would misplace
        // contacts.
        if (c.renameListed)
            carl->setFirstName(QStringLiteral("Aaron"));
        // The notification carries a bare pointer to the local added, so a receiver may use it
        // only during the post. The empty QVariant is the case where nothing sorted comes.
        NotificationCenter::defaultCenter().post(
            QStringLiteral("CoreDataAddNewContact"),
            c.sortedCome ? QVariant::fromValue<const ContactOrder::Keys *>(&added) : QVariant());
        const std::vector<EntityContacts *> all = DBWorker::allDelegateds();
        // Compares records, not titles, so the two contacts named Ann Lee also have to stand in
        // the same order as in a full listing.
        EXPECT_EQ(people->model()->records(), std::vector<Record *>(all.begin(), all.end()));
        // The name is read after the post, so in the renamed case the row that must be selected is
        // Aaron's.
        EXPECT_EQ(selectedTitles(), QStringList{carl->fullName()});
    }
}
