#pragma once

#include "contacts/RecordListTab.h"

#include <functional>

class EntityCompany;

// The Companies tab: every company by title, each with its number of
// employees; the selected company's panel at the right; "New Company" and
// "Import contacts" in the toolbar; deletion with the company's items.
class CompanyViewController : public RecordListTab
{
    Q_OBJECT
public:
    explicit CompanyViewController(QWidget *parent = nullptr);

    // Registers the tab for the sidebar's "Companies" row.
    static void install();

    // The cell of a company: its title over its employees, no bar.
    static CellCategoyTitleDetail::Content cellContent(const EntityCompany *company);

    ToolBarButton *buttonAdd() const { return m_buttonAdd; }
    ToolBarButton *buttonImportContact() const { return m_buttonImportContact; }

protected:
    std::vector<Record *> fetchRecords() override;
    CellCategoyTitleDetail::Content contentOf(const Record *record) const override;
    DetailPanel *makePanel(Record *record) override;
    QStringList observedNotifications() const override;
    void deleteRecord(ObjectStore *store, Record *record) override;
    QString photoNameOf(const Record *record) const override;

private:
    ToolBarButton *m_buttonAdd = nullptr;
    ToolBarButton *m_buttonImportContact = nullptr;
};
