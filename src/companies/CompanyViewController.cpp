/*
 * Supplies the Companies tab with its records, cell contents, panels and deletion, while
 * RecordListTab runs the list itself. Records travel as plain Record pointers: fetchRecords hands
 * out companies only, and the other overrides cast back to EntityCompany on the strength of that.
 */
#include "companies/CompanyViewController.h"

#include "companies/CompanyDetailViewController.h"

#include "shell/main_window/ListRegistry.h"
#include "store/DBWorker.h"
#include "store/EntityAddress.h"
#include "store/EntityCompany.h"
#include "store/EntityEmail.h"
#include "store/EntityPhone.h"
#include "store/EntityURL.h"
#include "uikit/controls/ToolBarButton.h"
#include "uikit/views/TableViewExtended.h"

void CompanyViewController::install()
{
    // The maker is given a contact group too but ignores it: this list is not narrowed by group.
    ListRegistry::registerList(QStringLiteral("Companies"), [](QWidget *parent, EntityContactGroup *) {
        return new CompanyViewController(parent);
    });
}

CompanyViewController::CompanyViewController(QWidget *parent) : RecordListTab(parent)
{
    setObjectName(QStringLiteral("companyViewController"));
    table()->setObjectName(QStringLiteral("tableViewCompany"));
    m_buttonAdd = addToolBarButton(QStringLiteral("buttonAdd"), ToolBarButton::NewCompany, true);
    m_buttonImportContact =
        addToolBarButton(QStringLiteral("buttonImportContact"), ToolBarButton::ImportContacts, false);
}

// "CoreDataAddNewCompany" is the name WindowNewCompany puts in its spec; the two spellings must
// stay equal for a new company to be noticed here.
QStringList CompanyViewController::observedNotifications() const
{
    return {QStringLiteral("CoreDataAddNewCompany"), QStringLiteral("ChangeContactStatus"),
            QStringLiteral("iCloudChange")};
}

std::vector<Record *> CompanyViewController::fetchRecords()
{
    const std::vector<EntityCompany *> companies = DBWorker::allCompany();
    // A vector of company pointers does not convert to one of Record pointers, so the elements are
    // converted one by one.
    return std::vector<Record *>(companies.begin(), companies.end());
}

// Without a company the cell keeps the default content.
CellCategoyTitleDetail::Content CompanyViewController::cellContent(const EntityCompany *company)
{
    CellCategoyTitleDetail::Content c = CellCategoyTitleDetail::content();
    if (!company)
        return c;
    c.title = company->title();
    c.detail = company->employees();
    return c;
}

CellCategoyTitleDetail::Content CompanyViewController::contentOf(const Record *record) const
{
    return cellContent(static_cast<const EntityCompany *>(record));
}

// The panel is made without a parent. No record gives no panel.
DetailPanel *CompanyViewController::makePanel(Record *record)
{
    auto *company = static_cast<EntityCompany *>(record);
    return company ? new CompanyDetailViewController(company, PanelPlacement::Embedded) : nullptr;
}

// The addresses, phones, e-mails and URLs go first, while the company can still be asked for them;
// the company goes last. The record must not be null.
void CompanyViewController::deleteRecord(ObjectStore *store, Record *record)
{
    // Its contacts and tasks stay, no longer linked.
    auto *company = static_cast<EntityCompany *>(record);
    for (EntityAddress *r : company->address().toVector())
        store->deleteRecord(r);
    for (EntityPhone *r : company->phone().toVector())
        store->deleteRecord(r);
    for (EntityEmail *r : company->email().toVector())
        store->deleteRecord(r);
    for (EntityURL *r : company->url().toVector())
        store->deleteRecord(r);
    store->deleteRecord(company);
}

// Unlike cellContent, this needs a record that is not null.
QString CompanyViewController::photoNameOf(const Record *record) const
{
    return static_cast<const EntityCompany *>(record)->photoName();
}
