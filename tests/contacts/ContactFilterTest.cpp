/*
 * Tests the contact filter button, its popover and the pick lists against the filter record in the
 * user defaults. A change in the popover goes straight to the "ContactsFilters" entry, which
 * stored() reads back, while the popover's Save hands a QMContactGroup to the delegate, here a
 * Recorder. SetUp() writes the first-run record before it makes the button, so each test starts
 * from the same filter.
 */
#include "ContactsFixture.h"

#include "contacts/Contacts.h"
#include "contacts/FilterContact.h"
#include "contacts/FilterContactController.h"
#include "platform/UserDefaults.h"
#include "store/FilterRecord.h"
#include "uikit/controls/PopUpCompany.h"
#include "uikit/controls/PopUpContactCategory.h"
#include "uikit/controls/QMSegmentView.h"
#include "uikit/fields/Label.h"
#include "uikit/fields/QMButton.h"
#include "tasks/TaskFilterItems.h"

namespace
{
// Keeps the groups in the order they arrive, so a test can check how many saves were made as well
// as what each one held.
class Recorder : public FilterContactDelegate
{
public:
    void saveListFilterContacts(const QMContactGroup &group) override { saved.push_back(group); }
    std::vector<QMContactGroup> saved;
};

class ContactFilterTest : public ContactsFixture
{
protected:
    void SetUp() override
    {
        ContactsFixture::SetUp();
        UserDefaults::standard().setValue(QStringLiteral("ContactsFilters"),
                                          FilterRecord::firstRun(FilterRecord::Kind::Contacts).toMap());
        TaskFilterItems::registerPickListLoaders();
        Contacts::install();
        button = std::make_unique<FilterContact>(listArea.get());
        button->setDelegateButton(&recorder);
        button->show();
    }
    void TearDown() override
    {
        // The button is built on listArea but owned here, so it goes while the base fixture still
        // stands.
        button.reset();
        ContactsFixture::TearDown();
    }
    // Clicks only when the popover is closed, because a click on an open one would close it. Can
    // be called repeatedly.
    FilterContactController *open()
    {
        // A popover closed a moment ago is not reopened by the same press.
        QApplication::processEvents();
        if (!button->isShowingPopover())
            button->click();
        return button->controller();
    }
    // Marks exactly these titles (every row with `all`) and presses Done.
    void pick(ContactFilterEditor::PickList which, const QStringList &titles, bool all = false)
    {
        QMPopUp *list = button->popUp(which);
        button->toPopUpMouseDown(list);
        list->showPopover();
        // Brings the list to nothing marked first. Mark All works as a switch: with one of two
        // rows marked, the first click marks both and the second clears them; with all marked, one
        // click is enough.
        if (list->list().selectedAll() || list->list().checkedCount() > 0) {
            if (!list->list().selectedAll())
                list->clickButtonMarkAll();
            list->clickButtonMarkAll();
        }
        // The list is empty of marks at this point, so a single click marks every row.
        if (all)
            list->clickButtonMarkAll();
        for (const QString &t : titles)
            for (int i = 0; i < list->list().rowCount(); ++i)
                if (list->list().row(i).title == t)
                    list->clickRow(i);
        list->clickDone();
    }
    FilterRecord stored() const
    {
        return FilterRecord::read(UserDefaults::standard().value(QStringLiteral("ContactsFilters")),
                                  FilterRecord::Kind::Contacts);
    }

    std::unique_ptr<FilterContact> button;
    Recorder recorder;
};
} // namespace

TEST_F(ContactFilterTest, OpensOnTheDefaultFilter)
{
    FilterContactController *c = open();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->size(), QSize(563, 189));
    EXPECT_EQ(c->segmentControllerActivity->items(), (QStringList{"All", "Active", "Inactive"}));
    EXPECT_EQ(c->segmentControllerActivity->selectedIndex(), 0);
    EXPECT_EQ(c->popUpCompany->title(), "All");
    EXPECT_EQ(c->popUpCategory->title(), "All");
    EXPECT_EQ(c->labelCompany->text(), "Companies");
    EXPECT_EQ(c->labelCatigories->text(), "Job Title");
}

TEST_F(ContactFilterTest, EveryChangeIsStoredAtOnce)
{
    EntityCompany *harbor = company("Harbor");
    EntityCompany *north = company("Northwind");
    jobTitle("Sales", 1, 0, 0);
    save();
    FilterContactController *c = open();

    // "Inactive" stores 0 and enables the record.
    button->editor()->changeActivity(ContactFilterEditor::Inactive);
    EXPECT_TRUE(stored().enabled());
    EXPECT_EQ(stored().entry(QStringLiteral("Active"))->value(), FilterValue::number(0));

    pick(ContactFilterEditor::Companies, {"Harbor", "Northwind"});
    // The first letter of this title is a Cyrillic one that looks like a Latin C, so retyping it
    // would break the comparison.
    EXPECT_EQ(c->popUpCompany->title(), QString::fromUtf8("Сhoose 2 items"));
    const QStringList chosen = stored().entry(QStringLiteral("Companies"))->value().references();
    // Compared as sets, since the order of the stored identifiers does not matter here.
    EXPECT_EQ(QSet<QString>(chosen.begin(), chosen.end()),
              (QSet<QString>{DBWorker::getIdFromObject(harbor), DBWorker::getIdFromObject(north)}));
    // Replaces the earlier choice: pick() clears both marks, then sets Harbor alone.
    pick(ContactFilterEditor::Companies, {"Harbor"});
    EXPECT_EQ(c->popUpCompany->title(), QString::fromUtf8("Сhoose 1 item"));

    // Unmarking every job title stores an empty list.
    pick(ContactFilterEditor::Categories, {});
    EXPECT_EQ(c->popUpCategory->title(), "None");
    EXPECT_EQ(stored().entry(QStringLiteral("Categories"))->value(), FilterValue::references({}));
    pick(ContactFilterEditor::Categories, {}, true);
    EXPECT_EQ(c->popUpCategory->title(), "All");
    // Everything marked is stored as "any", not as a list of all identifiers, which keeps it apart
    // from the empty list stored for None.
    EXPECT_EQ(stored().entry(QStringLiteral("Categories"))->value(), FilterValue::any());

    // A second click closes the popover and keeps every change.
    button->click();
    EXPECT_FALSE(button->isShowingPopover());
    // Fetched again, because the popover was closed in between.
    c = open();
    // Position 2 is Inactive in the order All, Active, Inactive.
    EXPECT_EQ(c->segmentControllerActivity->selectedIndex(), 2);
    EXPECT_EQ(c->popUpCompany->title(), QString::fromUtf8("Сhoose 1 item"));
    EXPECT_EQ(c->labelCompany->text(), "Companies");
}

TEST_F(ContactFilterTest, SaveClosesAndHandsOutAPrivateList)
{
    EntityCompany *harbor = company("Harbor");
    save();
    open();
    // Save on the untouched filter: criteria 0 and both "all" flags set.
    button->controller()->buttonSave->click();
    EXPECT_FALSE(button->isShowingPopover());
    ASSERT_EQ(recorder.saved.size(), 1u);
    EXPECT_EQ(recorder.saved[0].title(), "Private List");
    EXPECT_EQ(recorder.saved[0].criteria(), std::optional<qint64>(0));
    EXPECT_EQ(recorder.saved[0].allCompanies(), std::optional<bool>(true));
    EXPECT_EQ(recorder.saved[0].allCategories(), std::optional<bool>(true));

    open();
    button->editor()->changeActivity(ContactFilterEditor::Active);
    pick(ContactFilterEditor::Companies, {"Harbor"});
    button->controller()->buttonSave->click();
    ASSERT_EQ(recorder.saved.size(), 2u);
    // Active gives criteria 1, and naming a company turns allCompanies off.
    EXPECT_EQ(recorder.saved[1].criteria(), std::optional<qint64>(1));
    EXPECT_EQ(recorder.saved[1].allCompanies(), std::optional<bool>(false));
    EXPECT_EQ(recorder.saved[1].companies(), std::vector<EntityCompany *>{harbor});
}

TEST_F(ContactFilterTest, IdentifiersOfRecordsGoneOrOfAnotherStoreAreSkipped)
{
    EntityCompany *harbor = company("Harbor");
    EntityCompany *gone = company("Gone");
    save();
    // Taken while the record still exists; after the deletion is saved it points to nothing.
    const QString goneId = DBWorker::getIdFromObject(gone);
    store()->deleteRecord(gone);
    save();
    // Written directly to the stored filter, before open(), so the popover has to load it. Of the
    // three identifiers only Harbor's leads to a record, hence the count of 1 in the title.
    FilterWriter::contacts().storeValue(
        QStringLiteral("Companies"),
        FilterValue::references({DBWorker::getIdFromObject(harbor), goneId, "x-other-store://EntityCompany/p1"}));
    FilterContactController *c = open();
    EXPECT_EQ(c->popUpCompany->title(), QString::fromUtf8("Сhoose 1 item"));
    EXPECT_EQ(button->editor()->contactGroup().companies(), std::vector<EntityCompany *>{harbor});
}
