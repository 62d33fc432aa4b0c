#pragma once

#include "contacts/FilterContact.h"
#include "contacts/RecordListTab.h"
#include "contacts/WindowAddContactsGroup.h"
#include "store/ContactOrder.h"

#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <functional>

class EntityContactGroup;
class EntityContacts;

// The People tab and the contact-group tabs: every contact, a criteria
// group's matches or an explicit group's members, by full name; a header
// with the Group button and the filter; "New Contact" and "Import contacts"
// in the toolbar. Only the People tab deletes.
class ContactViewController : public RecordListTab, public FilterContactDelegate
{
    Q_OBJECT
public:
    enum class TabKind { People, CriteriaGroup, ExplicitGroup };
    static constexpr int kTopViewHeight = 40;

    explicit ContactViewController(EntityContactGroup *group = nullptr, QWidget *parent = nullptr);
    ~ContactViewController() override;

    // Registers the tab for the sidebar's "People" row and its group rows.
    static void install();

    static TabKind kindOf(const EntityContactGroup *group);
    TabKind tabKind() const { return kindOf(m_contactGroup); }
    EntityContactGroup *contactGroup() const { return m_contactGroup; }
    // The cell of a contact: full name, company title, the job title's bar.
    static CellCategoyTitleDetail::Content cellContent(const EntityContacts *contact);

    void saveListFilterContacts(const QMContactGroup &group) override;
    // Opens the group window, or raises a visible one.
    void clickButtonContactsGroup();
    // The filter label: opens or closes the popover.
    void tapLabelFilter();
    // Writes the shown criteria group into "ContactsFilters".
    void setFilter();

    FilterContact *buttonFilter() const { return m_buttonFilter; }
    QToolButton *buttonContactsGroup() const { return m_buttonContactsGroup; }
    QLabel *labelFilterDescription() const { return m_labelFilterDescription; }
    QLabel *labelGroupeDescription() const { return m_labelGroupeDescription; }
    ToolBarButton *buttonAddContact() const { return m_buttonAddContact; }
    ToolBarButton *buttonImportContact() const { return m_buttonImportContact; }
    WindowAddContactsGroup *windowAddContactsGroup() const { return m_windowAddContactsGroup; }

protected:
    std::vector<Record *> fetchRecords() override;
    CellCategoyTitleDetail::Content contentOf(const Record *record) const override;
    // The contact panel of the right area (type 0).
    DetailPanel *makePanel(Record *record) override;
    QStringList observedNotifications() const override;
    // Contacts added in bulk come sorted: the People tab merges them into
    // its rows instead of sorting every contact again.
    void notified(const Notification &notification) override;
    bool canDelete() const override { return tabKind() == TabKind::People; }
    void deleteRecord(ObjectStore *store, Record *record) override;
    QString photoNameOf(const Record *record) const override;
    void willAppear() override;
    void willDisappear() override;
    void layoutTopView() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void activeFilterButtons();

    EntityContactGroup *m_contactGroup = nullptr;
    // While a notification of added contacts is taken.
    const ContactOrder::Keys *m_added = nullptr;
    QPointer<WindowAddContactsGroup> m_windowAddContactsGroup;
    QPointer<FilterContact> m_buttonFilter;
    QPointer<QToolButton> m_buttonContactsGroup;
    QPointer<QLabel> m_labelFilterDescription;
    QPointer<QLabel> m_labelGroupeDescription;
    ToolBarButton *m_buttonAddContact = nullptr;
    ToolBarButton *m_buttonImportContact = nullptr;
};
