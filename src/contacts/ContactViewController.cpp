/*
 * Lists contacts in one of three modes, worked out from the group pointer whenever it is needed:
 * no group, a group with criteria, or a group with explicit members. The mode decides the header
 * set up by activeFilterButtons(), the rows returned by fetchRecords() and where a saved filter
 * goes. For a criteria group the stored contact filter is the hand-over: setFilter() writes the
 * group's criteria into it, and saveListFilterContacts() copies the edited ones back to the group
 * and reloads. Notifications arrive in notified(), which holds the added contacts in m_added only
 * while it reloads.
 */
#include "contacts/ContactViewController.h"

#include "contacts/DetailContactViewController.h"
#include "contacts/RecordListModel.h"
#include "contacts/WindowAddContactsGroup.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "shell/DataConteiner.h"
#include "shell/main_window/DetailPanel.h"
#include "shell/main_window/ListRegistry.h"
#include "store/DBWorker.h"
#include "store/EntityAddress.h"
#include "store/EntityCompany.h"
#include "store/EntityContactCategory.h"
#include "store/EntityContactGroup.h"
#include "store/EntityContacts.h"
#include "store/EntityEmail.h"
#include "store/EntityPhone.h"
#include "store/EntityURL.h"
#include "store/FilterWriter.h"
#include "uikit/controls/ToolBarButton.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"
#include "uikit/views/FlippedView.h"
#include "uikit/views/TableViewExtended.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QToolButton>

namespace
{
QLabel *headerLabel(const char *name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(QMFont::SFUIDisplayRegular14());
    label->setTextFormat(Qt::PlainText);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

// adjustSize() must follow the text change, because layoutTopView() places the next control from
// this label's right edge. The palette is copied, changed and set again, so its other colours are
// kept.
void setLabel(QLabel *label, const char *text, const QColor &color)
{
    label->setText(QMLocalized(text));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    label->adjustSize();
}

// Each control's x: the right edge of the one before it + 10.
int after(const QWidget *before)
{
    // QRect::right() is left + width - 1, hence the + 1: a control at x 8 that is 26 wide has
    // right() 33, so the next one starts at 44.
    return before->geometry().right() + 1 + 10;
}

QStringList identifiers(const std::vector<Record *> &records)
{
    QStringList out;
    for (Record *r : records)
        out << DBWorker::getIdFromObject(r);
    return out;
}

// "±#" for all, else the records, or "#±" for none.
FilterValue groupValue(bool all, const QStringList &ids)
{
    // The flag wins over the list: with `all` set, the identifiers are not stored.
    if (all)
        return FilterValue::any();
    return ids.isEmpty() ? FilterValue::none() : FilterValue::references(ids);
}
} // namespace

void ContactViewController::install()
{
    ListRegistry::registerList(QStringLiteral("People"), [](QWidget *parent, EntityContactGroup *group) {
        return new ContactViewController(group, parent);
    });
}

ContactViewController::TabKind ContactViewController::kindOf(const EntityContactGroup *group)
{
    if (!group)
        return TabKind::People;
    // A group whose flag was never set counts as a criteria group.
    return group->useGeneralFilter().value_or(true) ? TabKind::CriteriaGroup : TabKind::ExplicitGroup;
}

ContactViewController::ContactViewController(EntityContactGroup *group, QWidget *parent)
    : RecordListTab(parent), m_contactGroup(group)
{
    setObjectName(QStringLiteral("contactViewController"));
    table()->setObjectName(QStringLiteral("tableViewContact"));
    setTopViewHeight(kTopViewHeight);

    m_buttonContactsGroup = new QToolButton(topView());
    m_buttonContactsGroup->setObjectName(QStringLiteral("buttonContactsGroup"));
    m_buttonContactsGroup->setAutoRaise(true);
    m_buttonContactsGroup->setIconSize(QSize(20, 20));
    m_buttonContactsGroup->setFixedSize(26, 26);
    connect(m_buttonContactsGroup, &QToolButton::clicked, this, &ContactViewController::clickButtonContactsGroup);
    m_labelGroupeDescription = headerLabel("labelGroupeDescription", topView());
    m_buttonFilter = new FilterContact(topView());
    m_labelFilterDescription = headerLabel("labelFilterDescription", topView());
    // QLabel has no clicked signal, so eventFilter() turns mouse releases on the two labels into
    // the actions of the buttons beside them.
    m_labelGroupeDescription->installEventFilter(this);
    m_labelFilterDescription->installEventFilter(this);

    m_buttonAddContact = addToolBarButton(QStringLiteral("buttonAddContact"), ToolBarButton::NewContact, true);
    m_buttonImportContact =
        addToolBarButton(QStringLiteral("buttonImportContact"), ToolBarButton::ImportContacts, false);

    // Comes after the controls are made because it uses the buttons and labels without testing
    // them. For a criteria group it also overwrites the stored filter, so constructing such a tab
    // has an effect outside the tab.
    activeFilterButtons();
}

ContactViewController::~ContactViewController()
{
    // The delegate is cleared before the popover is closed, so the button no longer refers to this
    // object while it is being destroyed. The QPointer is null if the button has already gone.
    if (m_buttonFilter) {
        m_buttonFilter->setDelegateButton(nullptr);
        m_buttonFilter->closePopover();
    }
    // The window was not given this tab as its parent, so destroying the tab would not take it
    // down.
    if (m_windowAddContactsGroup)
        m_windowAddContactsGroup->close();
}

// ---------------------------------------------------------------- header

void ContactViewController::activeFilterButtons()
{
    DataConteiner &icons = DataConteiner::shared();
    switch (tabKind()) {
    case TabKind::People:
        m_buttonContactsGroup->setIcon(QIcon(icons.iconGroup()));
        setLabel(m_labelGroupeDescription, "Group", QMColor::controlButtonText());
        m_buttonFilter->setState(0);
        m_buttonFilter->setShowing(true);
        setLabel(m_labelFilterDescription, "Filter", QMColor::controlButtonText());
        break;
    case TabKind::CriteriaGroup:
        // The stored filter opens on the group's criteria.
        setFilter();
        // The hidden button still matters: layoutTopView() places it as usual and then puts the
        // filter button at its x.
        m_buttonContactsGroup->hide();
        m_labelGroupeDescription->hide();
        m_buttonFilter->setState(1);
        m_buttonFilter->setShowing(true);
        setLabel(m_labelFilterDescription, "Filtered", QMColor::controlButtonSelectText());
        break;
    case TabKind::ExplicitGroup:
        m_buttonContactsGroup->setIcon(QIcon(icons.iconGroupActive()));
        setLabel(m_labelGroupeDescription, "Grouped", QMColor::controlButtonSelectText());
        m_buttonFilter->hide();
        m_labelFilterDescription->hide();
        break;
    }
    // The new texts changed the widths of the labels, so the positions are worked out again.
    layoutTopView();
}

void ContactViewController::layoutTopView()
{
    // The constructor sets the top view's height before this button exists; a layout asked for in
    // between has nothing to place.
    if (!m_buttonContactsGroup)
        return;
    const int h = topView()->height();
    // Centres vertically by the widget's current height: in a view 40 high, a button 26 high gets
    // y 7.
    const auto centre = [h](QWidget *w, int x) { w->move(x, (h - w->height()) / 2); };
    // The calls must run from left to right, since after() reads the geometry that the previous
    // call has just set.
    centre(m_buttonContactsGroup, 8);
    centre(m_labelGroupeDescription, after(m_buttonContactsGroup));
    // The size is set before the move, because both the vertical centring and the x of the label
    // after it depend on it.
    m_buttonFilter->resize(m_buttonFilter->sizeHint());
    if (tabKind() == TabKind::CriteriaGroup)
        centre(m_buttonFilter, m_buttonContactsGroup->x()); // in the Group button's place
    else
        centre(m_buttonFilter, after(m_labelGroupeDescription));
    centre(m_labelFilterDescription, after(m_buttonFilter));
}

bool ContactViewController::eventFilter(QObject *watched, QEvent *event)
{
    // The type is tested before the cast, as only then is the event known to be a QMouseEvent.
    // Returning true below ends the handling, so the label itself does not get the release.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == m_labelGroupeDescription) {
            clickButtonContactsGroup();
            return true;
        }
        if (watched == m_labelFilterDescription) {
            tapLabelFilter();
            return true;
        }
    }
    return RecordListTab::eventFilter(watched, event);
}

void ContactViewController::tapLabelFilter()
{
    // isHidden() is true for a widget hidden explicitly, as this button is in an explicit group,
    // where the tap then does nothing.
    if (m_buttonFilter && !m_buttonFilter->isHidden())
        m_buttonFilter->click();
}

void ContactViewController::setFilter()
{
    if (!m_contactGroup || m_contactGroup->isDeleted())
        return;
    FilterWriter writer = FilterWriter::contacts();
    // Reverses the mapping of ContactFilterEditor::contactGroup(): 0 becomes "any", 1 the number 1
    // and 2 the number 0. Another value leaves the stored "Active" entry as it was.
    switch (m_contactGroup->criteria()) {
    case 0:
        writer.storeValue(QStringLiteral("Active"), FilterValue::any());
        break;
    case 1:
        writer.storeValue(QStringLiteral("Active"), FilterValue::number(1));
        break;
    case 2:
        writer.storeValue(QStringLiteral("Active"), FilterValue::number(0));
        break;
    default:
        break;
    }
    // These vectors hold typed pointers, and a vector of derived pointers does not convert to a
    // vector of Record pointers. The iterator copies below convert element by element.
    const auto companies = m_contactGroup->companies().toVector();
    const auto categories = m_contactGroup->categories().toVector();
    writer.storeValue(QStringLiteral("Companies"),
                      groupValue(m_contactGroup->allCompanies(),
                                 identifiers(std::vector<Record *>(companies.begin(), companies.end()))));
    writer.storeValue(QStringLiteral("Categories"),
                      groupValue(m_contactGroup->allCategories(),
                                 identifiers(std::vector<Record *>(categories.begin(), categories.end()))));
}

void ContactViewController::saveListFilterContacts(const QMContactGroup &group)
{
    if (tabKind() == TabKind::People) {
        // The notification carries the address of this local copy, which is gone once the function
        // returns. A receiver must copy what it needs while post() runs.
        QMContactGroup holder = group;
        NotificationCenter::defaultCenter().post(QStringLiteral("SaveNewContactGroup"),
                                                 QVariant::fromValue(&holder));
        return;
    }
    if (!m_contactGroup || m_contactGroup->isDeleted())
        return;
    // Values the editor left unset get plain defaults: false for the flags and 0 for the criteria,
    // which setFilter() later writes as "any" activity.
    m_contactGroup->setAllCategories(group.allCategories().value_or(false));
    m_contactGroup->setAllCompanies(group.allCompanies().value_or(false));
    m_contactGroup->setCriteria(int(group.criteria().value_or(0)));
    // The old companies are removed before the new ones are added, so one that is in both lists
    // ends up in the group. In the opposite order it would be taken out again. The categories
    // below follow the same rule.
    for (EntityCompany *c : m_contactGroup->companies().toVector())
        m_contactGroup->removeCompaniesObject(c);
    for (EntityCompany *c : group.companies())
        m_contactGroup->addCompaniesObject(c);
    for (EntityContactCategory *c : m_contactGroup->categories().toVector())
        m_contactGroup->removeCategoriesObject(c);
    for (EntityContactCategory *c : group.categories())
        m_contactGroup->addCategoriesObject(c);
    DBWorker::saveContextAndGoOn();
    // Reloading comes last because the rows of a criteria group are fetched from the group, which
    // must already hold the new criteria.
    reloadData();
}

void ContactViewController::clickButtonContactsGroup()
{
    if (m_windowAddContactsGroup && m_windowAddContactsGroup->isVisible()) {
        m_windowAddContactsGroup->raise();
        m_windowAddContactsGroup->activateWindow();
        return;
    }
    // A window that still exists but is not visible is replaced, not shown again. deleteLater()
    // postpones its destruction to the event loop, and the QPointer is free to take the new window
    // at once.
    if (m_windowAddContactsGroup)
        m_windowAddContactsGroup->deleteLater();
    m_windowAddContactsGroup = new WindowAddContactsGroup(m_contactGroup);
    ScreenHost::registerWindow(m_windowAddContactsGroup);
    m_windowAddContactsGroup->show();
}

// ---------------------------------------------------------------- lifecycle

QStringList ContactViewController::observedNotifications() const
{
    return {QStringLiteral("CoreDataAddNewContact"), QStringLiteral("ChangeContactStatus"),
            QStringLiteral("ReloadContactGroup"), QStringLiteral("iCloudChange")};
}

void ContactViewController::notified(const Notification &notification)
{
    // The rollback restores the previous m_added on every way out, so the pointer to the
    // notification's keys is not kept beyond this call. The other notifications set it to null,
    // which makes fetchRecords() do a full fetch. The keys are of use only to a fetch that runs
    // inside reloadData().
    const QScopedValueRollback<const ContactOrder::Keys *> added(
        m_added, notification.name == QLatin1String("CoreDataAddNewContact")
                     ? notification.objectAs<const ContactOrder::Keys>()
                     : nullptr);
    reloadData();
}

void ContactViewController::willAppear()
{
    table()->setEnabled(true);
    m_buttonFilter->setShowing(true);
    m_buttonFilter->setDelegateButton(this);
    // The People tab's popover always opens with no restriction.
    if (tabKind() == TabKind::People)
        FilterWriter::contacts().reset();
}

void ContactViewController::willDisappear()
{
    // Only the popover is closed here; the delegate stays set until the destructor clears it.
    if (m_buttonFilter)
        m_buttonFilter->closePopover();
}

// ---------------------------------------------------------------- rows

std::vector<Record *> ContactViewController::fetchRecords()
{
    std::vector<EntityContacts *> members;
    // The shortcut needs both conditions: no group, and keys that notified() is holding at this
    // moment. The rows of a group are always fetched in full.
    if (!m_contactGroup && m_added) {
        // The rows listed are every contact there was before the added ones.
        std::vector<EntityContacts *> listed;
        listed.reserve(model()->records().size());
        for (Record *r : model()->records())
            listed.push_back(static_cast<EntityContacts *>(r));
        // The merge gets the rows now in the model, the added keys and the store's number of
        // contacts, or 0 without a store. If it returns no value, control falls through to the
        // full fetch below, so the list does not depend on the merge succeeding.
        const ObjectStore *store = DBWorker::store();
        if (auto merged =
                ContactOrder::merged(listed, *m_added, store ? store->all<EntityContacts>().size() : 0))
            return std::vector<Record *>(merged->begin(), merged->end());
    }
    // The null and deleted cases are settled before anything is read from the group. A deleted
    // group gives an empty list.
    if (!m_contactGroup)
        members = DBWorker::allDelegateds();
    else if (m_contactGroup->isDeleted())
        members = {};
    else if (tabKind() == TabKind::CriteriaGroup)
        members = DBWorker::sortContacta(m_contactGroup->allDelegateds());
    else
        members = DBWorker::sortContacta(m_contactGroup->contacts().toVector());
    return std::vector<Record *>(members.begin(), members.end());
}

CellCategoyTitleDetail::Content ContactViewController::cellContent(const EntityContacts *contact)
{
    CellCategoyTitleDetail::Content c = CellCategoyTitleDetail::content();
    // Without a contact the cell keeps the content that content() supplies.
    if (!contact)
        return c;
    c.title = contact->fullName();
    if (const EntityCompany *company = contact->company())
        c.detail = company->title();
    // Set before the category is looked up, so a contact without one gets colorNone().
    c.categoryColor = QMColor::colorNone();
    if (const EntityContactCategory *category = contact->contactCategory())
        c.categoryColor = QMColor::colorWithContactCategory(category);
    return c;
}

CellCategoyTitleDetail::Content ContactViewController::contentOf(const Record *record) const
{
    // The cast is unchecked and relies on fetchRecords() putting nothing but EntityContacts into
    // the list. The other casts from Record in this class rest on the same rule.
    return cellContent(static_cast<const EntityContacts *>(record));
}

DetailPanel *ContactViewController::makePanel(Record *record)
{
    // A static_cast of null stays null, so a missing record yields no panel.
    auto *contact = static_cast<EntityContacts *>(record);
    return contact ? new DetailContactViewController(contact, PanelPlacement::Embedded) : nullptr;
}

// Deletes the contact's addresses, phones, e-mails and web addresses, then the contact itself. The
// contact goes last because its relations are what lead to the other records. Its company and
// category are not deleted, and nothing is saved here. Both arguments must be non-null.
void ContactViewController::deleteRecord(ObjectStore *store, Record *record)
{
    auto *contact = static_cast<EntityContacts *>(record);
    for (EntityAddress *r : contact->address().toVector())
        store->deleteRecord(r);
    for (EntityPhone *r : contact->phone().toVector())
        store->deleteRecord(r);
    for (EntityEmail *r : contact->email().toVector())
        store->deleteRecord(r);
    for (EntityURL *r : contact->url().toVector())
        store->deleteRecord(r);
    store->deleteRecord(contact);
}

QString ContactViewController::photoNameOf(const Record *record) const
{
    return static_cast<const EntityContacts *>(record)->photoName();
}
