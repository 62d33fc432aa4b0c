#pragma once

#include "contacts/ContactFilterEditor.h"
#include "contacts/FilterContactController.h"
#include "tasks/FilterButton.h"
#include "uikit/controls/PopUpViewController.h"
#include "uikit/controls/QMPopUp.h"
#include "uikit/popover/Popover.h"

#include <QPointer>
#include <memory>

class QMContactGroup;

// Told by the contact filter button; both optional.
class FilterContactDelegate
{
public:
    virtual ~FilterContactDelegate() = default;
    // A stored value changed (the people list does not follow it live).
    virtual void changeDataFilterContacts(const QVariantMap &filter, const QMContactGroup &group)
    {
        (void)filter, (void)group;
    }
    // Save: the group built from the stored filter.
    virtual void saveListFilterContacts(const QMContactGroup &group) { (void)group; }
};

// The people list's filter button. Each opening makes a new popover with a
// new FilterContactController and reads "ContactsFilters"; every change is
// stored at once; Save closes the popover and hands the delegate a
// "Private List" group.
class FilterContact : public FilterButton, public PopUpDelegate
{
    Q_OBJECT
public:
    explicit FilterContact(QWidget *parent = nullptr);
    ~FilterContact() override;

    // Non-owning; the list outlives its button or clears it.
    void setDelegateButton(FilterContactDelegate *delegate) { m_delegate = delegate; }
    FilterContactController *controller() const { return m_controller; }
    ContactFilterEditor *editor() const { return m_editor.get(); }
    QMPopUp *popUp(ContactFilterEditor::PickList which) const;

    void showPopover() override;
    void clickButtonSave();

    void toPopUpMouseDown(QMPopUp *popUp) override;
    void toPopUpSelected(QMPopUp *popUp, const QList<QVariant> &selected) override;

protected:
    void popoverWillClose() override;

private:
    void setStartData();
    void popUpTitle(ContactFilterEditor::PickList which);
    void changed();
    ContactFilterEditor::PickList pickListOf(const QMPopUp *popUp) const;

    FilterContactDelegate *m_delegate = nullptr;
    QPointer<FilterContactController> m_controller;
    std::unique_ptr<ContactFilterEditor> m_editor;
};
