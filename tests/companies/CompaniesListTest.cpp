/*
 * Checks the Companies tab over a real store: its rows, order, selection, delete prompt, and what
 * a deletion does to linked records and photo files. Tests create records first, then show the
 * tab, select rows and press delete with a scripted answer already waiting. Detail panels are
 * replaced by stubs that only remember their record, so a test can ask which company is shown and
 * how many panels were built. Changes made outside the tab reach it through a save followed by a
 * posted notification.
 */
#include "../contacts/RecordListFixture.h"

#include "companies/CompanyViewController.h"
#include "platform/NotificationCenter.h"
#include "platform/objectstore/StoreUndoLog.h"
#include "store/DBWorker.h"
#include "store/EntityAddress.h"
#include "store/EntityEmail.h"
#include "store/ReleasedPhotos.h"
#include "uikit/controls/ToolBarButton.h"

namespace
{
// The Companies tab with stub panels, counted.
class StubbedCompanies : public CompanyViewController
{
public:
    // The counter belongs to the caller and must outlive the tab, which writes to it whenever it
    // builds a panel.
    StubbedCompanies(int *made, QWidget *parent) : CompanyViewController(parent), m_made(made) {}

protected:
    DetailPanel *makePanel(Record *record) override
    {
        ++*m_made;
        return new StubPanel(record);
    }

private:
    int *m_made;
};

// Keeps the panel count outside the tab.
class CompaniesListTest : public RecordListFixture<CompanyViewController>
{
protected:
    // The tab is built inside the callback, with the list area as its parent, so the fixture
    // decides when that happens.
    CompanyViewController *show()
    {
        return showTab([this] { return std::make_unique<StubbedCompanies>(&panelsMade, listArea.get()); });
    }
    // Gives an empty string when no panel is shown. The cast relies on this tab showing companies
    // only.
    QString panelTitle() const
    {
        Record *record = panelRecord();
        return record ? static_cast<EntityCompany *>(record)->title() : QString();
    }

    int panelsMade = 0;
};
} // namespace

TEST_F(CompaniesListTest, ListsCompaniesByTitleWithTheirEmployeesAndNoBar)
{
    // Northwind is created before Acme, so the expected order can only come from sorting by title.
    EntityCompany *north = company("Northwind");
    company("Acme");
    for (const char *name : {"A", "B", "C"})
        contact(QString::fromLatin1(name))->setCompany(north);
    show();
    EXPECT_EQ(titles(), (QStringList{"Acme", "Northwind"}));
    const CellCategoyTitleDetail::Content acme = tab->model()->contentAt(0);
    const CellCategoyTitleDetail::Content nw = tab->model()->contentAt(1);
    EXPECT_EQ(acme.detail, "0 employees");
    EXPECT_EQ(nw.detail, "3 employees");
    EXPECT_FALSE(nw.categoryColor.has_value());
    EXPECT_TRUE(nw.priorityImage.isNull());
    EXPECT_EQ(tab->buttonAdd()->actionType(), ToolBarButton::NewCompany);
    EXPECT_TRUE(tab->buttonAdd()->drawingPopupSection());
    EXPECT_EQ(tab->buttonImportContact()->actionType(), ToolBarButton::ImportContacts);
    EXPECT_FALSE(tab->buttonImportContact()->drawingPopupSection());
    EXPECT_EQ(tab->toolBarView()->findChildren<ToolBarButton *>().size(), 2);
}

TEST_F(CompaniesListTest, ChangesElsewhereResortAndKeepTheSelection)
{
    EntityCompany *beta = company("Beta");
    company("Gamma");
    show();
    tab->table()->selectRowAlone(0);
    ASSERT_EQ(panelTitle(), "Beta");
    // Beta sits in row 0, and as Zeta it sorts behind Gamma into row 1. The selection must follow
    // the record, not the row number.
    beta->setTitle("Zeta");
    save();
    NotificationCenter::defaultCenter().post(QStringLiteral("ChangeContactStatus"));
    EXPECT_EQ(titles(), (QStringList{"Gamma", "Zeta"}));
    EXPECT_EQ(selectedTitles(), QStringList{"Zeta"});

    company("Alpha");
    save();
    NotificationCenter::defaultCenter().post(QStringLiteral("CoreDataAddNewCompany"));
    EXPECT_EQ(titles(), (QStringList{"Alpha", "Gamma", "Zeta"}));
    EXPECT_EQ(selectedTitles(), QStringList{"Zeta"});
    // Two re-sorts later the count is still 1: the panel is kept as long as its record stays
    // selected.
    EXPECT_EQ(panelsMade, 1);

    // A search hand-off on the selected row still builds a new panel.
    tab->selectItem(beta);
    EXPECT_EQ(panelsMade, 2);
    EXPECT_EQ(panelTitle(), "Zeta");
}

TEST_F(CompaniesListTest, DeletingTakesTheItemsAlongAndLeavesContactsUnlinked)
{
    EntityCompany *firm = company("Firm");
    company("Other");
    EntityContacts *anna = contact("Anna");
    anna->setCompany(firm);
    auto *mail = store()->create<EntityEmail>();
    mail->setMail("info@firm.example");
    firm->addEmailObject(mail);
    auto *address = store()->create<EntityAddress>();
    firm->addAddressObject(address);
    show();
    tab->table()->selectRowAlone(0);
    // Each answer is queued before the key press that raises the alert. The cancelled prompt is
    // shown()[0], so the confirmed one is shown()[1].
    alerts.answer("Cancel");
    pressDelete();
    EXPECT_EQ(titles(), (QStringList{"Firm", "Other"}));
    EXPECT_EQ(panelTitle(), "Firm");

    alerts.answer("Delete");
    pressDelete();
    ASSERT_EQ(alerts.shown().size(), 2);
    EXPECT_EQ(alerts.shown()[1].title, "Are you sure you want to delete the selected item?");
    EXPECT_EQ(titles(), QStringList{"Other"});
    EXPECT_EQ(count(EntityEmail::EntityIndex), 0u);
    EXPECT_EQ(count(EntityAddress::EntityIndex), 0u);
    // The e-mail and address go with the company, but an employee is a record of its own and only
    // loses the link.
    EXPECT_FALSE(anna->isDeleted());
    EXPECT_EQ(anna->company(), nullptr);
    EXPECT_EQ(panelTitle(), "Other");

    tab->table()->selectRowAlone(0);
    alerts.answer("Delete");
    pressDelete();
    EXPECT_TRUE(titles().isEmpty());
    EXPECT_TRUE(selectedTitles().isEmpty());
    EXPECT_EQ(tab->shownPanel(), nullptr);
}

TEST_F(CompaniesListTest, APhotoAnotherRecordNamesStays)
{
    const QString withContact = photoFile("with-contact.png", "one");
    const QString withCompany = photoFile("with-company.png", "two");
    const QString alone = photoFile("alone.png", "three");
    // A shares its photo with a contact and B shares one with company D, which is not deleted.
    // Only C's photo has no other user.
    company("A")->setPhotoName(withContact);
    company("B")->setPhotoName(withCompany);
    company("C")->setPhotoName(alone);
    company("D")->setPhotoName(withCompany);
    contact("Anna")->setPhotoName(withContact);
    show();
    tab->table()->selectRows({0, 1, 2});
    alerts.answer("Delete");
    pressDelete();
    EXPECT_EQ(alerts.shown().back().title, "Are you sure you want to delete the selected items?");
    EXPECT_EQ(titles(), QStringList{"D"});
    EXPECT_TRUE(photoExists(withContact));
    EXPECT_TRUE(photoExists(withCompany));
    EXPECT_TRUE(photoExists(alone)) << "kept while Undo can bring C back";
    // The undo log must be emptied first: while it can still restore C, the clean-up has to treat
    // C's photo as reachable.
    StoreUndoLog::of(DBWorker::store())->removeAllActions();
    ReleasedPhotos::removeUnreachable();
    EXPECT_TRUE(photoExists(withContact));
    EXPECT_TRUE(photoExists(withCompany));
    EXPECT_FALSE(photoExists(alone));
}

TEST_F(CompaniesListTest, AfterADeleteTheRowAtTheHighestIndexShowsItsPanel)
{
    struct Case {
        const char *name;
        QList<int> rows;
        const char *selected;
    };
    // The highest selected index is looked up again in the shortened list. Without C2 and C5,
    // index 5 holds C7; without C9, index 9 is past the end, so the last row, C8, is taken.
    const Case cases[] = {
        {"rows 2 and 5 of 10", {2, 5}, "C7"},
        {"the last row", {9}, "C8"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Companies left from the round before would shift the row numbers, so they go first.
        for (EntityCompany *old : store()->all<EntityCompany>())
            if (!old->isDeleted())
                store()->deleteRecord(old);
        // One-digit numbers make the title order the same as the creation order, so row n is Cn.
        for (int i = 0; i < 10; ++i)
            company(QStringLiteral("C%1").arg(i));
        show();
        tab->table()->selectRows(c.rows);
        alerts.answer("Delete");
        pressDelete();
        EXPECT_EQ(titles().size(), 10 - c.rows.size());
        EXPECT_EQ(selectedTitles(), QStringList{c.selected});
        EXPECT_EQ(panelTitle(), c.selected);
    }
}
