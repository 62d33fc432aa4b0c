/*
 * Joins the popover's controls to a ContactFilterEditor. showPopover makes a fresh pair of the
 * two, and setStartData fills the controls from the editor and connects them. From then on an edit
 * goes to the editor first, then to the pick list's title where there is one, then through
 * changed() to the delegate. Closing drops the controller but leaves the editor in place until the
 * next opening, so popUp() checks for the controller and the handlers check for the editor.
 */
#include "contacts/FilterContact.h"

#include "contacts/FilterContactController.h"
#include "platform/Localization.h"
#include "uikit/controls/PopUpCompany.h"
#include "uikit/controls/PopUpContactCategory.h"
#include "uikit/controls/QMSegmentView.h"
#include "uikit/fields/Label.h"
#include "uikit/fields/QMButton.h"
#include "uikit/popover/Popover.h"

FilterContact::FilterContact(QWidget *parent) : FilterButton(parent)
{
    setObjectName(QStringLiteral("buttonFilter"));
}

FilterContact::~FilterContact() = default;

QMPopUp *FilterContact::popUp(ContactFilterEditor::PickList which) const
{
    // Null before the first opening and after a close, so callers outside an opening must check
    // the result.
    if (!m_controller)
        return nullptr;
    return which == ContactFilterEditor::Companies ? static_cast<QMPopUp *>(m_controller->popUpCompany)
                                                   : m_controller->popUpCategory;
}

ContactFilterEditor::PickList FilterContact::pickListOf(const QMPopUp *list) const
{
    // A non-null list that is not the companies one counts as Categories, even when the controller
    // is gone and popUp() gives null.
    return list == popUp(ContactFilterEditor::Companies) ? ContactFilterEditor::Companies
                                                          : ContactFilterEditor::Categories;
}

void FilterContact::showPopover()
{
    m_editor = std::make_unique<ContactFilterEditor>();
    Popover *popover = newPopover(QStringLiteral("contactFilterPopover"));
    m_controller = new FilterContactController;
    popover->setContentWidget(m_controller);
    popover->setContentSize(QSize(FilterContactController::kWidth, FilterContactController::kHeight));
    // Needs both the editor and the controller in place, and runs before the popover shows so that
    // it opens already filled.
    setStartData();
    popover->showRelativeToRect(rect(), this, PopoverEdge::Below);
}

void FilterContact::popoverWillClose()
{
    if (m_controller) {
        // The pick lists have popovers of their own, which are closed here while the lists can
        // still be reached.
        m_controller->popUpCompany->closePopover();
        m_controller->popUpCategory->closePopover();
    }
    m_controller = nullptr;
}

void FilterContact::setStartData()
{
    m_editor->load();
    FilterContactController *c = m_controller;
    connect(c->buttonSave, &QPushButton::clicked, this, &FilterContact::clickButtonSave);

    c->segmentControllerActivity->setItems({QMLocalized("All"), QMLocalized("Active"), QMLocalized("Inactive")});
    // The stored activity doubles as the segment index, and changeActivity gets that index back,
    // so the order of the titles above must match the enum. With NoActivity no segment is chosen
    // here.
    if (m_editor->shown().activity != ContactFilterEditor::NoActivity)
        c->segmentControllerActivity->setSelectedIndex(m_editor->shown().activity);
    c->segmentControllerActivity->sizeToFit();
    QPointer<FilterContact> self(this);
    // Set after the stored segment is selected, so filling the control does not count as a change.
    // The QPointer turns the block into a no-op once the button is destroyed.
    c->segmentControllerActivity->setSelectBlock([self](int index) {
        if (!self || !self->m_editor)
            return;
        self->m_editor->changeActivity(index);
        self->changed();
    });

    c->labelCompany->setText(QMLocalized("Companies"));
    c->labelCatigories->setText(QMLocalized("Job Title"));
    for (auto which : {ContactFilterEditor::Companies, ContactFilterEditor::Categories}) {
        QMPopUp *list = popUp(which);
        list->setSelectedAll(m_editor->shown().selectedAll[which]);
        list->setDelegatePopUp(this);
        popUpTitle(which);
    }
}

void FilterContact::popUpTitle(ContactFilterEditor::PickList which)
{
    QMPopUp *list = popUp(which);
    if (!list || !m_editor)
        return;
    list->setTitle(m_editor->pickListTitle(which));
    // The setFixedWidth of the previous call is lifted first, or the list would stay at its old
    // size: one fixed at 120 for a short title could not grow towards 300 for a longer one.
    list->setMinimumWidth(0);
    list->setMaximumWidth(QWIDGETSIZE_MAX);
    list->sizeToFitMax(FilterContactController::kPopUpMaxWidth);
    list->setFixedWidth(list->width());
    list->update();
}

void FilterContact::toPopUpMouseDown(QMPopUp *list)
{
    if (!m_editor)
        return;
    QList<QVariant> records;
    for (const QString &id : m_editor->shown().chosen[pickListOf(list)])
        records << QVariant(id);
    list->setSelectedItems(records);
}

void FilterContact::toPopUpSelected(QMPopUp *list, const QList<QVariant> &selected)
{
    if (!m_editor)
        return;
    list->closePopover();
    const ContactFilterEditor::PickList which = pickListOf(list);
    QStringList ids;
    for (const QVariant &r : selected)
        ids << r.toString();
    // The editor takes the choice before the next two calls, as the title and the delegate's group
    // are both read back from it.
    m_editor->pickListDone(which, ids, list->selectedAll());
    popUpTitle(which);
    changed();
}

void FilterContact::changed()
{
    if (m_delegate && m_editor)
        m_delegate->changeDataFilterContacts(FilterWriter::contacts().dictionary(), m_editor->contactGroup());
}

void FilterContact::clickButtonSave()
{
    if (!m_editor)
        return;
    // Taken before closing, so the delegate gets the group as it stood when Save was clicked.
    const QMContactGroup group = m_editor->contactGroup();
    closePopover();
    if (m_delegate)
        m_delegate->saveListFilterContacts(group);
}
