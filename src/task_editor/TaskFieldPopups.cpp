/*
 * Builds the pop-up contents of both task editors from the task copy and the store, and writes the
 * user's choice back to the copy. Each row has a fill step, which rebuilds items and selection,
 * and a change step, which receives an item's position. Arrays of records kept beside the items
 * turn that position into a record, so the two must be rebuilt together. For the panel the fills
 * also set preview texts and row heights from m_panel, which must be up to date before they run.
 * Finished changes call notify, so that the editor can redraw.
 */
#include "task_editor/TaskFieldPopups.h"

#include "model/Functional.h"
#include "model/QMTask.h"
#include "model/TaskManager.h"
#include "platform/Localization.h"
#include "recurrence/InternationalControl.h"
#include "recurrence/RepeatPickerModel.h"
#include "store/DBWorker.h"
#include "store/EntityCategory.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityProject.h"
#include "store/StoreHooks.h"
#include "store/TaskValues.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMString.h"

namespace
{
// Group titles are kept in the calendar array as text with one of these prefixes, so that headings
// and separators take up a position there just as they do in the pop-up.
const QString kHeader = QStringLiteral("header ");
const QString kSeparator = QStringLiteral("separator ");

// One shared empty content, so that content can return a reference for a row that was never
// filled.
const PopUpContent &emptyContent()
{
    static const PopUpContent empty;
    return empty;
}

// Gives the position among all entries, headings and separators included, though only real items
// can match. Of two equal titles the first wins; an empty or unknown title gives -1.
int indexOfTitle(const PopUpContent &content, const QString &title)
{
    if (title.isEmpty())
        return -1;
    for (size_t i = 0; i < content.items.size(); ++i)
        if (content.items[i].kind == PopUpItem::Kind::Item && content.items[i].title == title)
            return int(i);
    return -1;
}

std::vector<PopUpItem> itemsOf(const QStringList &titles)
{
    std::vector<PopUpItem> items;
    for (const QString &t : titles)
        items.push_back(PopUpItem::item(t));
    return items;
}
} // namespace

TaskFieldPopups::TaskFieldPopups(TaskEditorKind kind, QMTask &task, RepeatPickerModel &picker)
    : m_kind(kind), m_task(task), m_picker(picker)
{
}

// The order fixes the positions in the pop-up. The texts also serve as keys: changeType hands the
// chosen text to the task, and fillType finds the selection by comparing it with the text for the
// task's type, so the two sets of words must agree.
QStringList TaskFieldPopups::typeTitles()
{
    return {QMLocalized("ToDo"), QMLocalized("Appointment"), QMLocalized("Email/Call")};
}

// "Open" has to stay first, because fillStatus selects item 0 for a task without a status.
QStringList TaskFieldPopups::statusTitles()
{
    return {QMLocalized("Open"), QMLocalized("In Progress"), QMLocalized("Pending"), QMLocalized("Done")};
}

// "No Priority" has to stay first, because fillPriority selects item 0 for a task without a
// priority.
QStringList TaskFieldPopups::priorityTitles()
{
    return {QMLocalized("No Priority"), QMLocalized("High"), QMLocalized("Medium"), QMLocalized("Low")};
}

QString TaskFieldPopups::localizedPicker(const QString &key)
{
    // A look-up that gives back the key itself counts as a missing text.
    const QString text =
        InternationalControl(RepeatPickerModel::languageForCurrentLocale()).localizedString(key);
    // A language without the editor's texts shows them in English.
    return text == key ? InternationalControl(RecurrencePickerLanguage::English).localizedString(key) : text;
}

// Titles 0 to 6 are also the numbers that classifyRepeat returns and changeRepeat accepts: "every
// week" is 2 in all three places. A new title in between would shift them and needs the same
// change there.
QStringList TaskFieldPopups::repeatTitles(TaskEditorKind kind)
{
    QStringList titles;
    for (const char *key : {"basicRecurrence.never", "basicRecurrence.everyDay", "basicRecurrence.everyWeek",
                            "basicRecurrence.everyTwoWeeks", "basicRecurrence.everyMonth",
                            "basicRecurrence.everyYear", "basicRecurrence.everyWeekday"})
        titles << localizedPicker(QString::fromLatin1(key));
    const QString custom = localizedPicker(QStringLiteral("RecurrencePicker.textLabel.custom"));
    titles << custom + (kind == TaskEditorKind::NewTask ? QStringLiteral("... ") : QStringLiteral("..."));
    return titles;
}

const PopUpContent &TaskFieldPopups::content(TaskRow row) const
{
    // Uses find rather than the index operator, so asking for a row does not create an entry for
    // it.
    const auto it = m_contents.find(row);
    return it == m_contents.end() ? emptyContent() : it->second;
}

// Moves the selection only; the task copy is left alone, so the caller has to change it too. The
// index is taken unchecked.
void TaskFieldPopups::select(TaskRow row, int index)
{
    m_contents[row].selected = index;
    notify();
}

void TaskFieldPopups::selectStatus(TaskStatus status)
{
    // The status is found by its title, and a text that is not among the titles gives -1, which
    // selects nothing.
    select(TaskRow::Status, int(statusTitles().indexOf(Functional::statusStringFromType(status))));
}

void TaskFieldPopups::selectPriority(TaskPriority priority)
{
    select(TaskRow::Priority, int(priorityTitles().indexOf(Functional::priorityStringFromType(priority))));
}

void TaskFieldPopups::notify()
{
    // The callback is optional, so contents can be filled before an editor listens.
    if (changed)
        changed();
}

void TaskFieldPopups::fillAll()
{
    if (isPanel()) {
        // The delegate must be filled before the company: in the panel, filling the delegate can
        // give the copy that contact's company, which fillCompany then shows.
        fillCalendar();
        fillCategory();
        fillPriority();
        fillProject();
        fillDelegate();
        fillCompany();
        fillStatus();
        fillType();
        fillRepeat();
    } else {
        fillPriority();
        fillDelegate();
        fillCompany();
        fillProject();
        fillStatus();
        fillRepeat();
        fillCategory();
        fillType();
        fillCalendar();
    }
}

// ---------------------------------------------------------------- calendar

void TaskFieldPopups::fillCalendar()
{
    PopUpContent &c = m_contents[TaskRow::Calendar];
    c = PopUpContent();
    // Emptied together with the items, because a position in one is used as a position in the
    // other.
    m_arrayCalendar.clear();
    std::vector<CalendarListEntry> data;
    std::vector<SystemCalendar> chosen;
    CalendarEvent::sortingAndGroupingByTitleForData(data, chosen, true);
    // Each group title becomes a heading, with a separator before it except for the first group.
    // Title A, one calendar, title B, one calendar become five entries: heading, calendar,
    // separator, heading, calendar. The second calendar is at position 4.
    for (size_t i = 0; i < data.size(); ++i) {
        if (const QString *title = std::get_if<QString>(&data[i])) {
            if (i != 0)
                m_arrayCalendar.emplace_back(kSeparator + *title);
            m_arrayCalendar.emplace_back(kHeader + *title);
        } else {
            m_arrayCalendar.push_back(data[i]);
        }
    }
    // Exactly one item is added per entry, which lets changeCalendar use the pop-up's index on the
    // array directly.
    for (const CalendarListEntry &entry : m_arrayCalendar) {
        if (const SystemCalendar *calendar = std::get_if<SystemCalendar>(&entry)) {
            c.items.push_back(PopUpItem::item(CalendarEvent::localizedTitleCalendar(*calendar),
                                              QMColor::colorWithCalendar(calendar->color)));
        } else {
            const QString marker = std::get<QString>(entry);
            if (marker.startsWith(kHeader))
                c.items.push_back(PopUpItem::heading(marker.mid(kHeader.size())));
            else
                c.items.push_back(PopUpItem::separator());
        }
    }
    // Compares identifiers rather than titles, so calendars of the same name stay apart. A
    // calendar that is not offered gives -1.
    auto indexOfCalendar = [this](const SystemCalendar &calendar) {
        for (size_t i = 0; i < m_arrayCalendar.size(); ++i)
            if (const SystemCalendar *c = std::get_if<SystemCalendar>(&m_arrayCalendar[i]))
                if (c->identifier == calendar.identifier)
                    return int(i);
        return -1;
    };
    // A copy without a calendar among those offered shows "None", as the
    // preview does, and no item stands for it.
    c.emptyTitle = QMLocalized("None");
    const bool access = CalendarEvent::hasAccesToAppleCalendar();
    const QString chooseTip = QMLocalized("Choose calendars to sync with in Quillmate > Preferences");
    const QString noAccessTip = QMLocalized("The app does not have access to the system calendar");
    if (!isPanel()) {
        // In the new-task window, filling also chooses: the default calendar is written into the
        // copy over whatever was there. refillCalendar exists to protect an earlier choice from
        // this.
        if (const std::optional<SystemCalendar> def = CalendarEvent::getDefaultAccessCalendar()) {
            c.selected = indexOfCalendar(*def);
            m_task.setTypeCalendarID(CalendarEvent::identifierOfCalendar(*def));
        }
        // The single "None" item has no entry in the array, so changeCalendar turns position 0
        // away even if it arrives.
        if (m_arrayCalendar.empty()) {
            PopUpItem none = PopUpItem::item(QMLocalized("None"));
            none.checkable = false;
            c.items = {none};
            c.selected = 0;
            c.showArrow = false;
            c.enabled = false;
            c.toolTip = access ? chooseTip : noAccessTip;
        }
    } else {
        // The panel only reads the copy. A calendar that is known but not among those offered is
        // still named in the preview, while the pop-up's selection is -1.
        if (const std::optional<SystemCalendar> calendar =
                CalendarEvent::calendarOfIdentifier(m_task.typeCalendarID())) {
            c.selected = indexOfCalendar(*calendar);
            m_preview.calendar = CalendarEvent::localizedTitleCalendar(*calendar);
        } else {
            m_preview.calendar = QMLocalized("None");
            if (access && m_arrayCalendar.empty())
                c.toolTip = chooseTip;
            else if (!access)
                c.toolTip = noAccessTip;
        }
    }
    notify();
}

// Offers the calendars afresh while keeping the user's choice. The panel needs no extra step,
// since its fill reads the choice from the copy.
void TaskFieldPopups::refillCalendar()
{
    if (isPanel()) {
        fillCalendar();
        return;
    }
    const QString kept = m_task.typeCalendarID();
    // The default calendar, or none when it is not chosen.
    m_task.setTypeCalendarID(QString());
    fillCalendar();
    // From here the default is already selected. It is replaced only if the kept calendar is still
    // offered; if not, the default stands.
    if (kept.isEmpty())
        return;
    for (size_t i = 0; i < m_arrayCalendar.size(); ++i)
        if (const SystemCalendar *calendar = std::get_if<SystemCalendar>(&m_arrayCalendar[i]))
            if (CalendarEvent::identifierOfCalendar(*calendar) == kept) {
                m_task.setTypeCalendarID(kept);
                m_contents[TaskRow::Calendar].selected = int(i);
                notify();
                return;
            }
}

void TaskFieldPopups::changeCalendar(int index)
{
    if (index < 0 || index >= int(m_arrayCalendar.size()))
        return;
    // Headings and separators are stored as text, so a position that falls on one changes nothing.
    const SystemCalendar *calendar = std::get_if<SystemCalendar>(&m_arrayCalendar[size_t(index)]);
    if (!calendar)
        return;
    m_task.setTypeCalendarID(CalendarEvent::identifierOfCalendar(*calendar));
    m_contents[TaskRow::Calendar].selected = index;
    // Filling again renews the preview's calendar name and derives the selection from the copy.
    if (isPanel())
        fillCalendar();
    notify();
}

// ---------------------------------------------------------------- category

void TaskFieldPopups::fillCategory()
{
    PopUpContent &c = m_contents[TaskRow::Category];
    c = PopUpContent();
    m_arrayCategory = DBWorker::allCategories(-1);
    const bool sample = DBWorker::isSample();
    // "None" takes position 0 and moves each category down by one: the third category, array index
    // 2, is item 3. The sample store has no "None", so there it is item 2. The other category
    // methods repeat this shift.
    if (!sample)
        c.items.push_back(PopUpItem::item(QMLocalized("None"), QMColor::colorWithCategory(std::nullopt)));
    QStringList titles;
    // Each title is worked out against those already given, so it has to join the list before the
    // next category is named.
    for (EntityCategory *category : m_arrayCategory) {
        const QString title =
            Functional::getUnicalCategoryTitleWithArray(titles, DBWorker::displayTitle(category));
        titles << title;
        c.items.push_back(PopUpItem::item(title, QMColor::colorWithCategory(category)));
    }
    if (!c.items.empty()) {
        // Item 0 remains selected when the copy has no category or has one that is not in the
        // list.
        c.selected = 0;
        if (EntityCategory *own = m_task.category()) {
            const auto it = std::find(m_arrayCategory.begin(), m_arrayCategory.end(), own);
            if (it != m_arrayCategory.end())
                c.selected = int(it - m_arrayCategory.begin()) + (sample ? 0 : 1);
        }
    }
    if (isPanel()) {
        EntityCategory *shown = m_task.category();
        // The preview shows the first category, matching the item selected in the pop-up, but the
        // copy is not given it.
        if (!shown && sample && !m_arrayCategory.empty())
            shown = m_arrayCategory.front();
        m_preview.categoryColor = QMColor::colorWithCategory(shown);
        m_preview.category = shown ? DBWorker::displayTitle(shown) : QMLocalized("None");
        setHeight(TaskRow::Category, m_panel.editing || m_panel.allowsModifyEvent ? 40 : 0);
    }
    notify();
}

void TaskFieldPopups::changeCategory(int index)
{
    PopUpContent &c = m_contents[TaskRow::Category];
    if (c.items.empty() || index < 0 || index >= int(c.items.size()))
        return;
    const bool sample = DBWorker::isSample();
    // Outside the sample store item 0 becomes -1 and so clears the category, while item 3 becomes
    // array index 2.
    const int record = sample ? index : index - 1;
    m_task.setCategory(record >= 0 && record < int(m_arrayCategory.size()) ? m_arrayCategory[size_t(record)]
                                                                           : nullptr);
    c.selected = index;
    notify();
}

// Falls back to the store's custom category. If there is none, the copy's category is cleared and
// item 0 is selected.
void TaskFieldPopups::resetCategory()
{
    PopUpContent &c = m_contents[TaskRow::Category];
    if (c.items.empty())
        return;
    EntityCategory *custom = EntityCategory::getCustom();
    m_task.setCategory(custom);
    const auto it = std::find(m_arrayCategory.begin(), m_arrayCategory.end(), custom);
    c.selected = custom && it != m_arrayCategory.end()
                     ? int(it - m_arrayCategory.begin()) + (DBWorker::isSample() ? 0 : 1)
                     : 0;
    if (isPanel())
        fillCategory();
    notify();
}

// ---------------------------------------------------------------- enumerations

void TaskFieldPopups::fillType()
{
    PopUpContent &c = m_contents[TaskRow::Type];
    c = PopUpContent();
    c.items = itemsOf(typeTitles());
    // The selection comes from the type's text and is -1 if no title equals it.
    c.selected = indexOfTitle(c, Functional::typeStringFromType(m_task.type()));
    if (isPanel()) {
        m_preview.type = Functional::typeStringFromType(m_task.type());
        setHeight(TaskRow::Type, m_panel.editing || m_panel.allowsModifyEvent ? 40 : 0);
    }
    notify();
}

void TaskFieldPopups::changeType(int index)
{
    const QStringList titles = typeTitles();
    if (index < 0 || index >= titles.size())
        return;
    // The start, the due date and both alerts are dropped on a change of type, so the new type
    // starts without the old one's dates.
    auto clearDates = [this] {
        m_task.setSecondAlert(QDateTime());
        m_task.setStartDate(QDateTime());
        m_task.setDueDate(QDateTime());
        m_task.setAlert(QDateTime());
    };
    // The order differs between the editors. The panel clears the dates after the type has
    // changed, so none remain; the new-task window clears them first, so a date that the type
    // change itself sets is kept.
    if (isPanel()) {
        m_task.changeType(titles[index]);
        fillType();
        clearDates();
        m_preview.type = Functional::typeStringFromType(m_task.type());
    } else {
        clearDates();
        m_task.changeType(titles[index]);
        m_contents[TaskRow::Type].selected = index;
        // An email or a call has no start date of its own to pick.
        m_startPickerVisible = !m_task.isEmailCall();
    }
    notify();
}

void TaskFieldPopups::fillStatus()
{
    PopUpContent &c = m_contents[TaskRow::Status];
    c = PopUpContent();
    c.items = itemsOf(statusTitles());
    c.selected = 0;
    if (isPanel()) {
        // A task without a status keeps "Open" selected, and the preview text is not touched.
        if (m_task.status()) {
            m_preview.status = m_task.statusString();
            c.selected = indexOfTitle(c, m_preview.status);
        }
        m_checkBoxDone = m_task.status() == TaskStatus::Done;
        setHeight(TaskRow::Status, m_panel.editing || m_panel.allowsModifyEvent ? 40 : 0);
    }
    notify();
}

void TaskFieldPopups::changeStatus(int index)
{
    const QStringList titles = statusTitles();
    if (index < 0 || index >= titles.size())
        return;
    m_task.changeStatus(titles[index], false);
    m_contents[TaskRow::Status].selected = index;
    // Read back from the copy after the change, so the box follows the status the task really
    // holds. A missing status counts as not done.
    m_checkBoxDone = m_task.status() == TaskStatus::Done;
    if (isPanel())
        m_preview.status = m_task.statusString();
    notify();
}

void TaskFieldPopups::fillPriority()
{
    PopUpContent &c = m_contents[TaskRow::Priority];
    c = PopUpContent();
    c.items = itemsOf(priorityTitles());
    c.selected = 0;
    if (isPanel()) {
        if (m_task.priority()) {
            m_preview.priority = m_task.priorityString();
            c.selected = indexOfTitle(c, m_preview.priority);
            m_preview.priorityImage = Functional::priorityTypeFromNumber(*m_task.priority());
        } else {
            m_preview.priorityImage = TaskPriority::None;
        }
        // Outside editing the row needs both a real priority and an event that may be modified:
        // High on such an event gives height 40, None gives 0. While editing it is shown
        // regardless.
        const bool shown =
            m_panel.editing || (m_task.priority().value_or(TaskPriority::None) != TaskPriority::None &&
                                m_panel.allowsModifyEvent);
        setHeight(TaskRow::Priority, shown ? 40 : 0);
    }
    notify();
}

void TaskFieldPopups::changePriority(int index)
{
    const QStringList titles = priorityTitles();
    if (index < 0 || index >= titles.size())
        return;
    m_task.changePriority(titles[index]);
    m_contents[TaskRow::Priority].selected = index;
    if (isPanel() && m_task.priority())
        m_preview.priorityImage = Functional::priorityTypeFromNumber(*m_task.priority());
    notify();
}

// ---------------------------------------------------------------- records

void TaskFieldPopups::fillDelegate()
{
    if (isPanel() && !m_panel.allowsModifyEvent) {
        // A read-only event: the pop-up stays as it is; the row shows the
        // invitation's organizer, or nothing without attendees.
        if (!m_panel.hasAttendees) {
            setHeight(TaskRow::Contacts, 0);
        } else {
            m_preview.contactTitle = QMLocalized("Invitation from");
            // A contact record is preferred to a bare name. The button is enabled only for a
            // contact; with just a name, the name is shown and the button is transparent.
            if (EntityContacts *organizer = m_panel.organizerContact) {
                m_preview.contactPhoto = organizer->photoName();
                m_preview.contact = organizer->fullName();
                m_preview.contactButtonEnabled = true;
                m_preview.contactButtonAlpha = 1;
            } else if (!m_panel.organizerName.isEmpty()) {
                m_preview.contactPhoto = QString();
                m_preview.contact = m_panel.organizerName;
                m_preview.contactButtonEnabled = false;
                m_preview.contactButtonAlpha = 0;
            } else {
                m_preview.contactPhoto = std::nullopt;
                m_preview.contact = QString();
                m_preview.contactButtonEnabled = false;
                m_preview.contactButtonAlpha = 0;
            }
        }
        notify();
        return;
    }
    // The panel lists every contact only when its pop-up is about to open
    // (prepareDelegate): its Done and its reloads after a save would sort ten
    // thousand contacts for a pop-up shown closed. Until then it holds the
    // delegate alone.
    fillDelegateList(!isPanel());
}

// Can be called at each opening: once the whole list is in place it does nothing until a later
// fill shortens it again. A read-only event is left alone.
void TaskFieldPopups::prepareDelegate()
{
    if (isPanel() && !m_delegateListed && m_panel.allowsModifyEvent)
        fillDelegateList(true);
}

// With whole unset the pop-up holds "None" and the copy's delegate at most. m_delegateListed
// records which form is in place, and so whether a position can be trusted to mean the whole list.
void TaskFieldPopups::fillDelegateList(bool whole)
{
    PopUpContent &c = m_contents[TaskRow::Contacts];
    c = PopUpContent();
    m_delegateListed = whole;
    c.items.push_back(PopUpItem::item(QMLocalized("None")));
    c.selected = 0;
    EntityContacts *own = m_task.delegateToUser();
    if (whole) {
        // The display order asked once, not once per contact named.
        const StoreHooks::OrderHeld order;
        m_arrayContacts = DBWorker::allDelegateds();
        c.items.reserve(m_arrayContacts.size() + 1);
        for (EntityContacts *contact : m_arrayContacts)
            c.items.push_back(PopUpItem::item(contact->fullName()));
        // The delegate is found by full name, so of two contacts with the same name the first is
        // selected. One that is not found leaves "None" selected.
        if (own) {
            const int at = indexOfTitle(c, own->fullName());
            c.selected = at < 0 ? 0 : at;
        }
    } else {
        m_arrayContacts.clear();
        // A deleted contact is not offered, which leaves "None" alone in the list.
        if (own && !own->isDeleted()) {
            m_arrayContacts.push_back(own);
            c.items.push_back(PopUpItem::item(own->fullName()));
            c.selected = 1;
        }
    }
    if (isPanel()) {
        EntityContacts *delegate = m_task.delegateToUser();
        // Filling changes the copy here: the delegate's company replaces the task's. The company
        // pop-up has to be filled after this to show it.
        if (delegate && delegate->company())
            m_task.setCompany(delegate->company());
        m_preview.contactTitle = QMLocalized("Delegate to user");
        m_preview.contactPhoto = delegate ? delegate->photoName() : QString();
        // Taken from the selected item, so the preview and the closed pop-up show the same text.
        m_preview.contact = c.selectedTitle();
        m_preview.contactButtonEnabled = delegate != nullptr;
        m_preview.contactButtonAlpha = delegate ? 1 : 0;
        setHeight(TaskRow::Contacts, m_panel.editing || delegate ? 40 : 0);
    }
    notify();
}

void TaskFieldPopups::changeDelegate(int index)
{
    // A position of the whole list, the one the user chooses from.
    if (isPanel() && !m_delegateListed && index > 0)
        prepareDelegate();
    // Item 0 is "None" and item n is record n - 1, so an index equal to the array's size is valid:
    // with three contacts, 0 to 3 are accepted.
    if (index < 0 || index > int(m_arrayContacts.size()))
        return;
    m_task.setDelegateToUser(index == 0 ? nullptr : m_arrayContacts[size_t(index - 1)]);
    m_contents[TaskRow::Contacts].selected = index;
    // Returns the panel to the short list. Choosing item 57 leaves "None" and that contact, now
    // item 1, so the copy must have the contact before this runs.
    if (isPanel())
        fillDelegate();
    notify();
}

void TaskFieldPopups::fillCompany()
{
    // The panel lists every company only when its pop-up is about to open
    // (prepareCompany), as it does the contacts.
    fillCompanyList(!isPanel());
}

void TaskFieldPopups::prepareCompany()
{
    if (isPanel() && !m_companyListed)
        fillCompanyList(true);
}

void TaskFieldPopups::fillCompanyList(bool whole)
{
    PopUpContent &c = m_contents[TaskRow::Company];
    c = PopUpContent();
    // Set for both forms, so that prepareCompany knows whether it still has to list them all.
    m_companyListed = whole;
    EntityCompany *own = m_task.company();
    if (whole)
        m_arrayCompany = DBWorker::allCompany();
    else if (own && !own->isDeleted())
        m_arrayCompany = {own};
    else
        m_arrayCompany.clear();
    c.items.reserve(m_arrayCompany.size() + 1);
    c.items.push_back(PopUpItem::item(QMLocalized("None")));
    for (EntityCompany *company : m_arrayCompany)
        c.items.push_back(PopUpItem::item(company->title()));
    c.selected = 0;
    // Found by title, so of two companies with the same title the first is selected, and one
    // missing from the list shows "None".
    if (own) {
        const int at = indexOfTitle(c, own->title());
        c.selected = at < 0 ? 0 : at;
    }
    if (isPanel()) {
        EntityCompany *company = m_task.company();
        m_preview.companyPhoto = company ? company->photoName() : QString();
        m_preview.company = c.selectedTitle();
        setHeight(TaskRow::Company, m_panel.editing || company ? 40 : 0);
    }
    notify();
}

void TaskFieldPopups::changeCompany(int index)
{
    // A position of the whole list, the one the user chooses from.
    if (isPanel() && !m_companyListed && index > 0)
        prepareCompany();
    // Position 0 is "None", which makes the array's size itself the last valid index.
    if (index < 0 || index > int(m_arrayCompany.size()))
        return;
    m_task.setCompany(index == 0 ? nullptr : m_arrayCompany[size_t(index - 1)]);
    m_contents[TaskRow::Company].selected = index;
    if (isPanel())
        fillCompany();
    notify();
}

// Moves the pop-up to a company that the copy already has. It does not set the company, so the
// caller must do that first.
void TaskFieldPopups::selectCompanyTitled(const QString &title)
{
    // Listed alone: the copy's company (now the one named) alone.
    if (isPanel() && !m_companyListed) {
        fillCompanyList(false);
        return;
    }
    PopUpContent &c = m_contents[TaskRow::Company];
    const int at = indexOfTitle(c, title);
    // An unknown title leaves the earlier selection in place.
    if (at >= 0)
        c.selected = at;
    if (isPanel()) {
        m_preview.company = c.selectedTitle();
        if (EntityCompany *company = m_task.company())
            m_preview.companyPhoto = company->photoName();
    }
    notify();
}

void TaskFieldPopups::fillProject()
{
    // The panel lists every project only when its pop-up is about to open
    // (prepareProject).
    fillProjectList(!isPanel());
}

// Has an effect once per short list: the flag stays set until the next fill brings the short form
// back.
void TaskFieldPopups::prepareProject()
{
    if (isPanel() && !m_projectListed)
        fillProjectList(true);
}

void TaskFieldPopups::fillProjectList(bool whole)
{
    PopUpContent &c = m_contents[TaskRow::Project];
    c = PopUpContent();
    m_projectListed = whole;
    EntityProject *own = m_task.project();
    if (whole)
        m_arrayProject = DBWorker::allProjects();
    else if (own && !own->isDeleted())
        m_arrayProject = {own};
    else
        m_arrayProject.clear();
    c.items.reserve(m_arrayProject.size() + 1);
    c.items.push_back(PopUpItem::item(QMLocalized("None")));
    for (EntityProject *project : m_arrayProject)
        c.items.push_back(PopUpItem::item(project->title()));
    c.selected = 0;
    // Compares the records themselves, unlike contacts and companies, so two projects of the same
    // title are told apart. The added 1 makes room for "None".
    if (own) {
        const auto it = std::find(m_arrayProject.begin(), m_arrayProject.end(), own);
        if (it != m_arrayProject.end())
            c.selected = int(it - m_arrayProject.begin()) + 1;
    }
    if (isPanel()) {
        m_preview.project = c.selectedTitle();
        setHeight(TaskRow::Project, m_panel.editing || m_task.project() ? 40 : 0);
    }
    notify();
}

void TaskFieldPopups::changeProject(int index)
{
    // A position of the whole list, the one the user chooses from.
    if (isPanel() && !m_projectListed && index > 0)
        prepareProject();
    if (index < 0 || index > int(m_arrayProject.size()))
        return;
    if (index == 0) {
        m_task.setProject(nullptr);
    } else {
        EntityProject *project = m_arrayProject[size_t(index - 1)];
        // True means the task's dates do not suit the project's: the project is then not set and
        // the copy keeps the one it had. "None" needs no such check.
        if (!TaskManager::incorrectTaskTimeMessageProjectStartDate(project->startDate(), project->dueDate(),
                                                                   m_task.startDate(), m_task.dueDate()))
            m_task.setProject(project);
    }
    if (isPanel()) {
        // Needed after a refusal too, since the selection must return to the project the copy
        // still has.
        fillProject();
    } else {
        // Shows the copy's project again; a refused one leaves it as it was.
        PopUpContent &c = m_contents[TaskRow::Project];
        c.selected = 0;
        if (EntityProject *own = m_task.project()) {
            const auto it = std::find(m_arrayProject.begin(), m_arrayProject.end(), own);
            if (it != m_arrayProject.end())
                c.selected = int(it - m_arrayProject.begin()) + 1;
        }
    }
    notify();
}

// ---------------------------------------------------------------- repeat

QDateTime TaskFieldPopups::occurrenceDate() const
{
    // The start date counts when there is one, otherwise the due date, which is the case for an
    // email or a call. The result is invalid when the task has neither.
    return m_task.startDate().isValid() ? m_task.startDate() : m_task.dueDate();
}

// Gives the picker the rule as text: empty for no rule, unchanged when isProgramRuleString accepts
// it, and otherwise converted by ruleForICalendar.
QString TaskFieldPopups::pickerText() const
{
    if (m_task.repeat().isEmpty())
        return QString();
    if (m_task.isProgramRuleString())
        return m_task.repeat();
    return m_task.ruleForICalendar();
}

// Returns the position of the item that fits the copy's rule. It also loads that rule into the
// shared picker, and fillRepeat depends on this when it asks the picker for the text of a custom
// rule.
int TaskFieldPopups::classifyRepeat()
{
    m_picker.setRepeatString(pickerText());
    // Without a rule, or with a text that yields none, the task does not
    // repeat as far as the editors can tell: item 0.
    if (m_task.repeat().isEmpty() || !m_picker.rule())
        return 0;
    // Several tests take this date, so the answer can be out of date once the task's dates change
    // and has to be worked out again.
    const QDateTime date = occurrenceDate();
    if (m_picker.isDailyRecurrence())
        return 1;
    if (m_picker.isWeeklyRecurrence(date))
        return 2;
    if (m_picker.isBiWeeklyRecurrence(date))
        return 3;
    if (m_picker.isMonthlyRecurrence(date))
        return 4;
    if (m_picker.isYearlyRecurrence(date))
        return 5;
    if (m_picker.isWeekdayRecurrence())
        return 6;
    // There is a valid rule, but none of the six presets describes it.
    return kCustomRepeatItem;
}

void TaskFieldPopups::fillRepeat()
{
    PopUpContent &c = m_contents[TaskRow::Repeat];
    // The new-task window starts at the first item, "never", without looking at the copy's rule.
    if (!isPanel()) {
        c = PopUpContent();
        const QStringList titles = repeatTitles(m_kind);
        for (int i = 0; i < titles.size(); ++i) {
            // The separator takes a position of its own, so title number kCustomRepeatItem - 1
            // lands at position kCustomRepeatItem. The titles before it keep their own numbers.
            if (i == kCustomRepeatItem - 1)
                c.items.push_back(PopUpItem::separator());
            c.items.push_back(PopUpItem::item(titles[i]));
        }
        c.selected = 0;
        notify();
        return;
    }
    c = PopUpContent();
    // Without a date there is nothing to repeat from, so the pop-up stays empty, and changeRepeat
    // refuses any choice in the same state.
    if (!occurrenceDate().isValid()) {
        notify();
        return;
    }
    const QStringList titles = repeatTitles(m_kind);
    for (int i = 0; i < titles.size(); ++i) {
        if (i == kCustomRepeatItem - 1)
            c.items.push_back(PopUpItem::separator());
        c.items.push_back(PopUpItem::item(titles[i]));
    }
    c.selected = classifyRepeat();
    // Must follow classifyRepeat, which has just loaded the picker. Presets lie before the
    // separator, so their position picks the right title.
    m_preview.repeat = c.selected == kCustomRepeatItem ? m_picker.recurrenceRuleToTextForUser()
                                                       : c.items[size_t(c.selected)].title;
    const bool access = CalendarEvent::hasAccesToCalendar();
    if (m_panel.editing && access) {
        // Stricter than occurrenceDate: a to-do with a due date but no start gets its items
        // filled, yet its row has height 0, because only an email or a call repeats from the due
        // date.
        const QDateTime reference = m_task.isEmailCall() ? m_task.dueDate() : m_task.startDate();
        setHeight(TaskRow::Repeat, reference.isValid() ? 40 : 0);
    } else {
        // Outside editing the row appears only for a task that has a rule, and only with access to
        // the calendar.
        setHeight(TaskRow::Repeat, access && !m_task.repeat().isEmpty() ? 40 : 0);
    }
    notify();
}

// The index is the position in the pop-up, with headings and separators counted. Rows without a
// pop-up are ignored.
void TaskFieldPopups::change(TaskRow row, int index)
{
    switch (row) {
    case TaskRow::Calendar:
        return changeCalendar(index);
    case TaskRow::Type:
        return changeType(index);
    case TaskRow::Category:
        return changeCategory(index);
    case TaskRow::Status:
        return changeStatus(index);
    case TaskRow::Priority:
        return changePriority(index);
    case TaskRow::Repeat:
        return changeRepeat(index);
    case TaskRow::Contacts:
        return changeDelegate(index);
    case TaskRow::Company:
        return changeCompany(index);
    case TaskRow::Project:
        return changeProject(index);
    default:
        return;
    }
}

void TaskFieldPopups::changeRepeat(int index)
{
    const QDateTime date = occurrenceDate();
    if (!date.isValid()) {
        // The new-task window's Repeat row is collapsed then; the panel's
        // pop-up has no items.
        notify();
        return;
    }
    PopUpContent &c = m_contents[TaskRow::Repeat];
    // Choosing the custom item does not change the rule yet; the copy gets one only when the
    // picker reports it through customRepeatChanged.
    if (index == kCustomRepeatItem) {
        prepareCustomRepeat();
        if (openRepeatPicker)
            openRepeatPicker();
    } else if (index == 0) {
        m_task.setRepeat(QString(""));
        c.selected = 0;
    } else if (index >= 1 && index <= 6) {
        // The picker builds the rule from the preset's number and the task's date, so its text can
        // be read only after this call.
        m_picker.updateRecurrenceRuleWithIndex(index, date);
        m_task.setRepeat(m_picker.stringRule());
        c.selected = index;
    } else {
        // Reached for the separator's position or an index out of range; neither the copy nor the
        // selection changes.
        return;
    }
    if (isPanel()) {
        // Derives the selection from the copy's rule again. After the custom item was chosen, this
        // shows the rule still in force until the picker delivers another.
        fillRepeat();
        if (repeatChosen)
            repeatChosen();
    }
    notify();
}

// Loads the copy's rule into the picker and sets its two callbacks, so it must run before the
// picker is opened. The callbacks use this object, which must still exist when the picker ends.
void TaskFieldPopups::prepareCustomRepeat()
{
    m_picker.setRepeatString(pickerText());
    m_picker.customRepeatChanged = [this](const QString &rule) {
        // The copy takes the rule first, because the panel's fill classifies it from there: a rule
        // equal to a preset then selects that preset. The new-task window stays on the custom
        // item.
        m_task.setRepeat(rule);
        if (isPanel())
            fillRepeat();
        else
            m_contents[TaskRow::Repeat].selected = kCustomRepeatItem;
        notify();
    };
    // The copy still has its old rule, but the new-task pop-up may be resting on the custom item,
    // so the selection is worked out from the copy again.
    m_picker.customRepeatCancel = [this] {
        if (isPanel())
            fillRepeat();
        else
            m_contents[TaskRow::Repeat].selected = classifyRepeat();
        notify();
    };
}
