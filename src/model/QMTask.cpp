/*
 * Holds the editable copy of a task and turns what the user does in lists, menus and date pickers
 * into changes of that copy. Values come in from the record through setTask(), which fills gaps,
 * or setTaskValues(), which overwrites; save() writes them back. Field changes are announced to
 * observers through notify(), and takeRecordChanges() merges changes made to the record meanwhile.
 * Status changes can be saved at once through TaskManager, which also receives picked start and
 * due dates. The date picker methods follow one field from the click that opens it, through its
 * set-up, to the Done or Close button.
 */
#include "model/QMTask.h"
#include "platform/MakerInfo.h"

#include "calendar_sync/CalendarEvent.h"
#include "model/Functional.h"
#include "model/OptionalTaskValue.h"
#include "model/QMDate.h"
#include "model/TaskManager.h"
#include "platform/Localization.h"
#include "platform/TaskDateField.h"
#include "store/DBWorker.h"
#include "store/EntityCategory.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityEmail.h"
#include "store/EntityLocation.h"
#include "store/EntityProject.h"
#include "store/EntityTags.h"
#include "store/EntityTask.h"
#include "store/StoreStacks.h"
#include "store/TaskValues.h"

#include <QTextDocument>
#include <tuple>

namespace
{
// Keeps a stored 0.0 apart from no value at all, which decimal() alone would not show.
std::optional<double> optionalDecimal(const Record *r, int attr)
{
    return r->isNull(attr) ? std::nullopt : std::optional<double>(r->decimal(attr));
}

// An absent value has to clear the attribute; skipping the write would leave the record's old
// number in place.
void setOptionalDecimal(Record *r, int attr, std::optional<double> v)
{
    if (v)
        r->setDecimal(attr, *v);
    else
        r->setNull(attr);
}

// Absent, or (for the texts that say so) the empty text.
bool emptyText(const QString &s)
{
    return s.isEmpty();
}

// An empty text counts as a gap here, so "" in the copy is overwritten by the record's text when
// setTask() binds it.
void fillText(QString &field, const QString &value)
{
    if (emptyText(field))
        field = value;
}
void fillDate(QDateTime &field, const QDateTime &value)
{
    if (!field.isValid())
        field = value;
}
template <class T> void fillOptional(std::optional<T> &field, const std::optional<T> &value)
{
    if (!field)
        field = value;
}
// Null means absent: a relation cleared in the copy is filled again on binding.
template <class T> void fillPointer(T *&field, T *value)
{
    if (!field)
        field = value;
}

std::vector<EntityTags *> tagsOf(const EntityTask *task)
{
    return task->tags().toVector();
}

// Texts equal when both absent or both present and equal ("" differs from none).
bool sameText(const QString &a, const QString &b)
{
    // QString's own == takes a null and an empty string as equal, so absence has to be tested
    // first.
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a == b;
}
// Two invalid dates are equal. Valid ones are compared as instants, so the same moment given in
// two time zones counts as the same.
bool sameDate(const QDateTime &a, const QDateTime &b)
{
    if (!a.isValid() || !b.isValid())
        return !a.isValid() && !b.isValid();
    return a.toMSecsSinceEpoch() == b.toMSecsSinceEpoch();
}

// Every byte of the UTF-8 form as "%XX".
QString percentEncodeAll(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    const QByteArray utf8 = text.toUtf8();
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        // Plain char may be signed, and a byte from 0x80 up would then give a negative table
        // index. For "é" the bytes are C3 and A9: 0xC3 gives 12 and 3, hence "%C3", and the whole
        // result is "%C3%A9".
        const auto b = static_cast<unsigned char>(c);
        out += QLatin1Char('%');
        out += QLatin1Char(hex[b >> 4]);
        out += QLatin1Char(hex[b & 0xF]);
    }
    return out;
}

// Lets the HTML parser drop the tags and turn entities back into characters, so an escaped "&lt;"
// reads as "<" again.
QString plainTextOfHtml(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

} // namespace

// Shared between the task's observer list, which owns it, and the handle, which refers to it
// weakly. The flag lets a handle switch its observer off without access to the list.
struct QMTask::ObserverHandle::Entry {
    Observer observer;
    bool removed = false;
};

void QMTask::ObserverHandle::reset()
{
    // The lock fails when the entry no longer exists, for instance after the task was destroyed;
    // then there is nothing to switch off.
    if (const std::shared_ptr<Entry> entry = m_entry.lock()) {
        entry->removed = true;
        // Frees whatever the function captured right away, although the entry itself stays in the
        // list until the next addObserver() sweeps it out.
        entry->observer = nullptr;
    }
    m_entry.reset();
}

// The observer is shared with the returned handle through its entry, and calling reset() on that
// handle is what ends the notices.
QMTask::ObserverHandle QMTask::addObserver(Observer observer)
{
    auto entry = std::make_shared<ObserverHandle::Entry>();
    entry->observer = std::move(observer);
    // Drop the entries of handles already gone.
    std::erase_if(m_observers.list, [](const auto &e) { return e->removed; });
    m_observers.list.push_back(entry);
    ObserverHandle handle;
    handle.m_entry = entry;
    return handle;
}

void QMTask::notify(Field field)
{
    if (m_observers.list.empty())
        return;
    // A snapshot: observers may add or remove observers, or set fields.
    const std::vector<std::shared_ptr<ObserverHandle::Entry>> snapshot = m_observers.list;
    for (const auto &entry : snapshot) {
        // An observer called earlier in this round may have removed a later one, which must then
        // stay silent. One added during the round is not in the snapshot and first hears the next
        // notice.
        if (entry->removed || !entry->observer)
            continue;
        // Keep the function alive even when the call removes it.
        const Observer call = entry->observer;
        call(field);
    }
}

QMTask::QMTask() = default;

QMTask::QMTask(EntityTask *task)
{
    setTask(task);
}

void QMTask::setTask(EntityTask *task)
{
    m_task = task;
    // Null only drops the binding; the copy keeps its values and its new-task flag.
    if (!task)
        return;
    // Binding marks the task as not new, so save() has to set the flag again after it calls
    // setTask().
    m_isNew = false;
    fillText(m_title, task->title());
    fillText(m_details, task->details());
    fillOptional(m_type, OptionalTaskValue::read<TaskType>(task, EntityTask::Attr::type));
    fillOptional(m_status, OptionalTaskValue::read<TaskStatus>(task, EntityTask::Attr::status));
    fillOptional(m_priority, OptionalTaskValue::read<TaskPriority>(task, EntityTask::Attr::priority));
    fillDate(m_startDate, task->startDate());
    fillDate(m_dueDate, task->dueDate());
    fillOptional(m_dueSomeDay, task->optionalBoolean(EntityTask::Attr::dueSomeDay));
    fillDate(m_alert, task->alert());
    fillDate(m_secondAlert, task->secondAlert());
    fillText(m_repeat, task->repeat());
    fillDate(m_endRepeat, task->endRepeat());
    fillDate(m_expirationDate, task->expirationDate());
    fillDate(m_creationDate, task->creationDate());
    fillDate(m_lastModificationDate, task->lastModificationDate());
    fillOptional(m_position, task->optionalInteger(EntityTask::Attr::position));
    fillText(m_remindID, task->remindID());
    fillText(m_repeatInfoUser, task->repeatInfoUser());
    fillText(m_calendarID, task->calendarID());
    fillText(m_typeCalendarID, task->typeCalendarID());
    fillText(m_calendarTitle, task->calendarTitle());
    fillOptional(m_colorCalendarR, optionalDecimal(task, EntityTask::Attr::colorCalendarR));
    fillOptional(m_colorCalendarG, optionalDecimal(task, EntityTask::Attr::colorCalendarG));
    fillOptional(m_colorCalendarB, optionalDecimal(task, EntityTask::Attr::colorCalendarB));
    fillOptional(m_colorCalendarA, optionalDecimal(task, EntityTask::Attr::colorCalendarA));
    fillOptional(m_allowsContentModifications,
                 task->optionalBoolean(EntityTask::Attr::allowsContentModifications));
    fillOptional(m_wasCreatedOffCalendar, task->optionalBoolean(EntityTask::Attr::wasCreatedOffCalendar));
    fillPointer(m_category, task->category());
    fillPointer(m_company, task->company());
    fillPointer(m_delegateToUser, task->delegateToUser());
    fillPointer(m_location, task->location());
    fillPointer(m_project, task->project());
    // Only a missing list is filled. An empty one means the tags were taken out, and it stays
    // empty.
    if (!m_tags)
        m_tags = tagsOf(task);
}

// Writes the whole copy into the record, creating and binding one first if there is none. Without
// an open store it returns with nothing written and the new-task flag false.
QMTask &QMTask::save()
{
    m_isNew = false;
    // Read once, so that the creation, done and modification times set by one save are identical.
    const QDateTime now = QMDate::date();
    if (!m_task) {
        ObjectStore *store = DBWorker::store();
        if (!store) // no store open: nothing to write into
            return *this;
        EntityTask *record = store->create<EntityTask>();
        // Binding comes before the flag and the stamps because setTask() clears m_isNew and fills
        // gaps from the fresh record.
        setTask(record);
        m_isNew = true;
        m_creationDate = now;
        // The flag is raised only when the calendar could not be reached; with access, the value
        // the copy already has is written.
        if (!CalendarEvent::hasAccesToCalendar())
            m_wasCreatedOffCalendar = true;
        record->setCreationDate(now);
        record->setOptionalBoolean(EntityTask::Attr::wasCreatedOffCalendar, m_wasCreatedOffCalendar);
    }
    EntityTask *r = m_task;
    // A new to-do without a start date goes behind the present ones: with a highest position of 7
    // it gets 8. Other saves leave the record's position alone.
    if (!m_startDate.isValid() && isToDo() && m_isNew)
        r->setPosition(DBWorker::maxPositionTaskInbox() + 1);
    // The done moment is the time of this save, not the one held in the copy.
    if (m_status == TaskStatus::Done)
        r->setExpirationDate(now);
    m_lastModificationDate = now;

    r->setTitle(m_title);
    r->setAlert(m_alert);
    r->setSecondAlert(m_secondAlert);
    r->setDueDate(m_dueDate);
    r->setStartDate(m_startDate);
    r->setOptionalBoolean(EntityTask::Attr::dueSomeDay, m_dueSomeDay);
    r->setOptionalInteger(EntityTask::Attr::status, OptionalTaskValue::stored(m_status));
    r->setDetails(m_details);
    r->setOptionalInteger(EntityTask::Attr::priority, OptionalTaskValue::stored(m_priority));
    r->setOptionalInteger(EntityTask::Attr::type, OptionalTaskValue::stored(m_type));
    // Absent and empty tag lists both end as an empty vector, which leaves the record without
    // tags.
    std::vector<Record *> tags;
    if (m_tags)
        tags.assign(m_tags->begin(), m_tags->end());
    r->setToMany(EntityTask::Rel::tags, tags);
    r->setCategory(m_category);
    r->setCompany(m_company);
    r->setDelegateToUser(m_delegateToUser);
    r->setLocation(m_location);
    r->setProject(m_project);
    r->setRepeat(m_repeat);
    r->setEndRepeat(m_endRepeat);
    r->setCalendarID(m_calendarID);
    r->setCalendarTitle(m_calendarTitle);
    r->setTypeCalendarID(m_typeCalendarID);
    r->setOptionalBoolean(EntityTask::Attr::allowsContentModifications, m_allowsContentModifications);
    setOptionalDecimal(r, EntityTask::Attr::colorCalendarR, m_colorCalendarR);
    setOptionalDecimal(r, EntityTask::Attr::colorCalendarG, m_colorCalendarG);
    setOptionalDecimal(r, EntityTask::Attr::colorCalendarB, m_colorCalendarB);
    setOptionalDecimal(r, EntityTask::Attr::colorCalendarA, m_colorCalendarA);
    r->setLastModificationDate(m_lastModificationDate);
    r->setRemindID(m_remindID);
    r->setRepeatInfoUser(m_repeatInfoUser);
    r->setOptionalBoolean(EntityTask::Attr::wasCreatedOffCalendar, m_wasCreatedOffCalendar);
    return *this;
}

// Unlike setTask(), this overwrites every mirrored field, so unsaved edits are lost.
void QMTask::setTaskValues()
{
    const EntityTask *t = m_task;
    if (!t) {
        // The fresh object below would clear the new-task flag too, so it is kept aside and
        // restored.
        const bool wasNew = m_isNew;
        *this = QMTask();
        m_isNew = wasNew;
        return;
    }
    // Field by field through the setters, so that each one notifies.
    setCreationDate(t->creationDate());
    setPosition(t->optionalInteger(EntityTask::Attr::position));
    setExpirationDate(t->expirationDate());
    setTitle(t->title());
    setAlert(t->alert());
    setSecondAlert(t->secondAlert());
    setDueDate(t->dueDate());
    setDueSomeDay(t->optionalBoolean(EntityTask::Attr::dueSomeDay));
    setStartDate(t->startDate());
    setStatus(OptionalTaskValue::read<TaskStatus>(t, EntityTask::Attr::status));
    setDetails(t->details());
    setPriority(OptionalTaskValue::read<TaskPriority>(t, EntityTask::Attr::priority));
    setType(OptionalTaskValue::read<TaskType>(t, EntityTask::Attr::type));
    setTags(tagsOf(t));
    setCategory(t->category());
    setCompany(t->company());
    setDelegateToUser(t->delegateToUser());
    setLocation(t->location());
    setProject(t->project());
    setRepeat(t->repeat());
    setEndRepeat(t->endRepeat());
    setCalendarID(t->calendarID());
    setCalendarTitle(t->calendarTitle());
    setTypeCalendarID(t->typeCalendarID());
    setAllowsContentModifications(t->optionalBoolean(EntityTask::Attr::allowsContentModifications));
    setColorCalendarR(optionalDecimal(t, EntityTask::Attr::colorCalendarR));
    setColorCalendarG(optionalDecimal(t, EntityTask::Attr::colorCalendarG));
    setColorCalendarB(optionalDecimal(t, EntityTask::Attr::colorCalendarB));
    setColorCalendarA(optionalDecimal(t, EntityTask::Attr::colorCalendarA));
    setLastModificationDate(t->lastModificationDate());
    setRemindID(t->remindID());
    setRepeatInfoUser(t->repeatInfoUser());
    setWasCreatedOffCalendar(t->optionalBoolean(EntityTask::Attr::wasCreatedOffCalendar));
}

// The one table that pairs each mirrored member with its Field value. takeRecordChanges() and
// changedFields() both walk it, so a new field must be added here or it is neither merged nor
// reported. Visitors get a pointer to member, which lets them read the same field from several
// objects. The binding and the new-task flag are left out, as they are not values of the record.
template <class Visit> void QMTask::forEachField(Visit &&visit)
{
    visit(&QMTask::m_creationDate, Field::CreationDate);
    visit(&QMTask::m_position, Field::Position);
    visit(&QMTask::m_expirationDate, Field::ExpirationDate);
    visit(&QMTask::m_title, Field::Title);
    visit(&QMTask::m_alert, Field::Alert);
    visit(&QMTask::m_secondAlert, Field::SecondAlert);
    visit(&QMTask::m_dueDate, Field::DueDate);
    visit(&QMTask::m_dueSomeDay, Field::DueSomeDay);
    visit(&QMTask::m_startDate, Field::StartDate);
    visit(&QMTask::m_status, Field::Status);
    visit(&QMTask::m_details, Field::Details);
    visit(&QMTask::m_priority, Field::Priority);
    visit(&QMTask::m_type, Field::Type);
    visit(&QMTask::m_tags, Field::Tags);
    visit(&QMTask::m_category, Field::Category);
    visit(&QMTask::m_company, Field::Company);
    visit(&QMTask::m_delegateToUser, Field::DelegateToUser);
    visit(&QMTask::m_location, Field::Location);
    visit(&QMTask::m_project, Field::Project);
    visit(&QMTask::m_repeat, Field::Repeat);
    visit(&QMTask::m_endRepeat, Field::EndRepeat);
    visit(&QMTask::m_calendarID, Field::CalendarID);
    visit(&QMTask::m_calendarTitle, Field::CalendarTitle);
    visit(&QMTask::m_typeCalendarID, Field::TypeCalendarID);
    visit(&QMTask::m_allowsContentModifications, Field::AllowsContentModifications);
    visit(&QMTask::m_colorCalendarR, Field::ColorCalendarR);
    visit(&QMTask::m_colorCalendarG, Field::ColorCalendarG);
    visit(&QMTask::m_colorCalendarB, Field::ColorCalendarB);
    visit(&QMTask::m_colorCalendarA, Field::ColorCalendarA);
    visit(&QMTask::m_lastModificationDate, Field::LastModificationDate);
    visit(&QMTask::m_remindID, Field::RemindID);
    visit(&QMTask::m_repeatInfoUser, Field::RepeatInfoUser);
    visit(&QMTask::m_wasCreatedOffCalendar, Field::WasCreatedOffCalendar);
}

void QMTask::takeRecordChanges(QMTask &base)
{
    if (!m_task)
        return;
    // A scratch copy without observers, so reloading it through the setters notifies nobody.
    QMTask now;
    now.m_task = m_task;
    now.setTaskValues();
    // First every value, then the notices: a rule that reacts to one field
    // sees the others as they now are.
    std::vector<Field> taken;
    forEachField([&](auto member, Field field) {
        // With base 3 and record 5, a copy still at 3 takes 5 and one edited to 4 keeps 4. The
        // last condition leaves out fields where nothing changed, so they cause no notice. Tags
        // follow the same rule as one value: an edited list stays whole and is not merged tag by
        // tag.
        if (this->*member == base.*member && !(this->*member == now.*member)) {
            this->*member = now.*member;
            taken.push_back(field);
        }
    });
    // Moved on before the notices, so whatever an observer then sets in the copy counts as an edit
    // against the new base.
    base = now;
    for (Field field : taken)
        notify(field);
}

// The result follows the order of forEachField(). Texts are compared with ==, so a change from
// none to "" is not reported here, though differsFromRecord() does see it.
std::vector<QMTask::Field> QMTask::changedFields(const QMTask &base) const
{
    std::vector<Field> changed;
    forEachField([&](auto member, Field field) {
        if (!(this->*member == base.*member))
            changed.push_back(field);
    });
    return changed;
}

bool QMTask::saveStatus()
{
    const QDateTime now = QMDate::date();
    // The done moment goes straight to the bound record, ahead of the save; a copy without a
    // record skips this step.
    if (m_status == TaskStatus::Done && m_task)
        m_task->setExpirationDate(now);
    m_lastModificationDate = now;
    // A tick in a list, the menu's Status: written over the event as it is
    // now, never from the copy the list read.
    return TaskManager::saveTaskOverEvent(*this);
}

// The strict form: an optional value such as the priority counts as a difference even when both
// the copy and the record lack it.
bool QMTask::isChangedTask() const
{
    return differsFromRecord(true);
}

// The lenient form: a value missing on both sides counts as equal, so only real differences from
// the record remain.
bool QMTask::hasEditsToSave() const
{
    return differsFromRecord(false);
}

bool QMTask::differsFromRecord(bool absentNumbersDiffer) const
{
    // With no priority on either side, isChangedTask() gets a difference and hasEditsToSave() does
    // not. A value present on one side only differs for both.
    const auto sameNumber = [absentNumbersDiffer](const auto &a, const auto &b) {
        if (!a && !b)
            return !absentNumbersDiffer;
        return a && b && *a == *b;
    };
    const EntityTask *t = m_task;
    // With no record to compare to, everything in the copy is still unsaved.
    if (!t)
        return true;
    // Kept apart from sameNumber because a position missing on both sides is equal in either mode.
    // Presence is compared first, so position() is not read from a null attribute.
    if (!(m_position.has_value() == !t->isNull(EntityTask::Attr::position) &&
          (!m_position || *m_position == t->position())))
        return true;
    if (!sameDate(m_lastModificationDate, t->lastModificationDate()) ||
        !sameDate(m_startDate, t->startDate()) || !sameDate(m_dueDate, t->dueDate()) ||
        !sameDate(m_alert, t->alert()) || !sameDate(m_secondAlert, t->secondAlert()) ||
        !sameDate(m_endRepeat, t->endRepeat()))
        return true;
    if (!sameText(m_title, t->title()) || !sameText(m_details, t->details()) ||
        !sameText(m_repeat, t->repeat()) || !sameText(m_calendarID, t->calendarID()) ||
        !sameText(m_calendarTitle, t->calendarTitle()) || !sameText(m_remindID, t->remindID()) ||
        !sameText(m_repeatInfoUser, t->repeatInfoUser()))
        return true;
    const QString recordCalendar = t->typeCalendarID();
    // Looser than sameText(): an empty calendar type in the record also matches none in the copy.
    // The reverse, none in the record and "" in the copy, is still a difference.
    const bool calendarSame =
        (recordCalendar.isEmpty() && m_typeCalendarID.isNull()) ||
        (!recordCalendar.isNull() && !m_typeCalendarID.isNull() && recordCalendar == m_typeCalendarID);
    if (!calendarSame)
        return true;
    if (!sameNumber(m_allowsContentModifications,
                    t->optionalBoolean(EntityTask::Attr::allowsContentModifications)) ||
        !sameNumber(m_colorCalendarR, optionalDecimal(t, EntityTask::Attr::colorCalendarR)) ||
        !sameNumber(m_colorCalendarG, optionalDecimal(t, EntityTask::Attr::colorCalendarG)) ||
        !sameNumber(m_colorCalendarB, optionalDecimal(t, EntityTask::Attr::colorCalendarB)) ||
        !sameNumber(m_colorCalendarA, optionalDecimal(t, EntityTask::Attr::colorCalendarA)) ||
        !sameNumber(m_type, OptionalTaskValue::read<TaskType>(t, EntityTask::Attr::type)) ||
        !sameNumber(m_status, OptionalTaskValue::read<TaskStatus>(t, EntityTask::Attr::status)) ||
        !sameNumber(m_priority, OptionalTaskValue::read<TaskPriority>(t, EntityTask::Attr::priority)) ||
        !sameNumber(m_dueSomeDay, t->optionalBoolean(EntityTask::Attr::dueSomeDay)) ||
        !sameNumber(m_wasCreatedOffCalendar, t->optionalBoolean(EntityTask::Attr::wasCreatedOffCalendar)))
        return true;
    // Related records are compared by pointer, so an edit inside the same category or project does
    // not count as a change of this task.
    return m_category != t->category() || m_company != t->company() ||
           m_delegateToUser != t->delegateToUser() || m_location != t->location() ||
           m_project != t->project();
}

QString QMTask::priorityString() const
{
    // A task without a priority shows the text for High.
    return Functional::priorityStringFromType(m_priority.value_or(TaskPriority::High));
}

QString QMTask::statusString() const
{
    return Functional::statusStringFromType(m_status.value_or(TaskStatus::Open));
}

bool QMTask::isProgramRuleString() const
{
    // Looks for the form with a colon, whereas ruleForICalendar() looks for the word set between
    // spaces.
    return m_repeat.contains(QLatin1String("RRULE:"));
}

// Returns the first rule only, or a null string when there is no marker. In "x RRULE FREQ=DAILY
// RRULE FREQ=WEEKLY" the marker is found at 1, the rule starts at 8 and the next marker is at 18,
// so ten characters are taken and the result is "RRULE:FREQ=DAILY".
QString QMTask::ruleForICalendar() const
{
    static const QLatin1String marker(" RRULE ");
    const qsizetype first = m_repeat.indexOf(marker);
    if (first < 0)
        return QString();
    const qsizetype from = first + marker.size();
    // With no second marker the length becomes -1, which makes mid() take the rest of the text.
    const qsizetype next = m_repeat.indexOf(marker, from);
    return QStringLiteral("RRULE:") + m_repeat.mid(from, next < 0 ? -1 : next - from);
}

namespace
{
// Seconds from the reference to the alert, negative when the alert comes first: 15 minutes ahead
// gives -900. A missing date gives 0 as well, so 0 alone does not tell an alert at the exact time
// from no alert.
double alertOffset(const QDateTime &alert, const QDateTime &reference)
{
    if (!alert.isValid() || !reference.isValid())
        return 0;
    return double(reference.msecsTo(alert)) / 1000.0;
}
QDateTime referenceOf(const EntityTask *task)
{
    // An e-mail or call is timed by its due date, every other type by its start date.
    return task->type() == TaskType::EmailCall ? task->dueDate() : task->startDate();
}
} // namespace

double QMTask::timeIntervalAlertOfTask(const QMTask &task)
{
    return alertOffset(task.m_alert, task.alertReference());
}

double QMTask::timeIntervalSecondAlertOfTask(const QMTask &task)
{
    return alertOffset(task.m_secondAlert, task.alertReference());
}

double QMTask::timeIntervalAlertOfTask(const EntityTask *task)
{
    // Works from the stored dates, so unsaved edits in a copy have no effect; a null task gives 0.
    return task ? alertOffset(task->alert(), referenceOf(task)) : 0;
}

double QMTask::timeIntervalSecondAlertOfTask(const EntityTask *task)
{
    return task ? alertOffset(task->secondAlert(), referenceOf(task)) : 0;
}

// Returns a mailto: link, not HTML. The summary is built as HTML and then reduced to plain text
// for the body of the mail.
QString QMTask::htmlBody() const
{
    const QLocale locale;
    auto formatted = [&](const QDateTime &d) {
        // A to-do shows the date alone, since its pickers offer no clock for start and due; other
        // types show the time too. Both are in local time.
        return isToDo() ? locale.toString(d.toLocalTime().date(), QLocale::ShortFormat)
                        : locale.toString(d.toLocalTime(), QLocale::ShortFormat);
    };
    // Every value from the task is escaped: the summary is read back as HTML.
    auto esc = [](const QString &s) { return s.toHtmlEscaped(); };
    QString html = QStringLiteral("<html><body><br/>");
    // Each piece is completed by its own arg() before it is appended, so a "%1" typed into a title
    // is never taken for a placeholder.
    html += QStringLiteral("<span><b>Project:</b> %1 </span><br>")
                .arg(esc(m_project ? m_project->title() : QString()));
    html += QStringLiteral("<span><b>Task:</b> %1 <span><br>").arg(esc(m_title));
    if (m_startDate.isValid())
        html += QStringLiteral("<span><b>Start date:</b> %1 </span><br>").arg(esc(formatted(m_startDate)));
    if (m_dueDate.isValid())
        html += QStringLiteral("<span><b>Due date:</b> %1 </span><br/><br>").arg(esc(formatted(m_dueDate)));
    if (!m_details.isEmpty())
        html += QStringLiteral("<span><b>Details:</b> %1 </span><br>").arg(esc(m_details));
    const QString site = QString::fromLatin1(MakerInfo::webSite);
    html += QStringLiteral("<br><span>Sent with Quillmate - <a href=\"%1\">%1</a></span>").arg(esc(site));
    html += QStringLiteral("</body></html>");

    // Each address is encoded on its own, so a "?", "&" or "," in a stored
    // address can neither add a header nor another recipient.
    QStringList recipients;
    // Without a contact, or with no filled address, the list stays empty and the link simply names
    // no recipient.
    if (m_delegateToUser)
        for (const EntityEmail *email : m_delegateToUser->email())
            if (!email->mail().isEmpty())
                recipients << QString::fromLatin1(QUrl::toPercentEncoding(email->mail(), "@"));
    // Encoding every byte keeps "&" and line breaks inside the subject and body: a newline in the
    // summary becomes "%0A".
    return QStringLiteral("mailto:") + recipients.join(QLatin1Char(',')) + QStringLiteral("?subject=") +
           percentEncodeAll(plainTextOfHtml(QStringLiteral("Quillmate"))) + QStringLiteral("&body=") +
           percentEncodeAll(plainTextOfHtml(html));
}

// ---------------------------------------------------------------- status, type, priority

void QMTask::changeStatus(const QString &statusText, bool autoSaved)
{
    // Only a repeating task has to pass this check. When it fails, the status, the done moment and
    // the store are all left untouched.
    if (!m_repeat.isEmpty() && !CalendarEvent::isAccessChangeRepeatTaskWithMessage(false))
        return;
    // The text is matched against the display strings. If none fits, the status stays, and
    // applyStatus() still runs for the present one.
    for (TaskStatus status : kTaskStatuses)
        if (statusText == Functional::statusStringFromType(status)) {
            setStatus(status);
            break;
        }
    applyStatus(autoSaved);
}

void QMTask::changeStatusType(TaskStatus status, bool autoSaved)
{
    // The same check as in changeStatus(), for callers that already hold the status value.
    if (!m_repeat.isEmpty() && !CalendarEvent::isAccessChangeRepeatTaskWithMessage(false))
        return;
    setStatus(status);
    applyStatus(autoSaved);
}

void QMTask::applyStatus(bool autoSaved)
{
    // Reads m_status, so setStatus() must come first. Any status but Done clears the done moment
    // in the copy, so a reopened task no longer carries one.
    setExpirationDate(m_status == TaskStatus::Done ? QMDate::date() : QDateTime());
    // A refused or failed save was reported by the task services.
    if (autoSaved)
        std::ignore = saveStatus();
}

// A text that fits no type changes nothing; a match changes the copy only and saves nothing.
void QMTask::changeType(const QString &typeText)
{
    for (TaskType type : kTaskTypes)
        if (typeText == Functional::typeStringFromType(type)) {
            setType(type);
            return;
        }
}

// Works like changeType(): the first matching display text wins, and an unknown one leaves the
// priority alone.
void QMTask::changePriority(const QString &priorityText)
{
    for (TaskPriority priority :
         {TaskPriority::None, TaskPriority::High, TaskPriority::Medium, TaskPriority::Low})
        if (priorityText == Functional::priorityStringFromType(priority)) {
            setPriority(priority);
            return;
        }
}

// ---------------------------------------------------------------- date fields

namespace
{
// Shows the reason and keeps the popover shut. It returns void, so callers can refuse and leave in
// one return statement.
void refuseToOpen(TaskDateField *field, const char *title, const char *reason)
{
    Functional::messageAlertWithTitle(QMLocalized(title), QMLocalized(reason));
    field->setShowPopover(false);
}

const char kCantOpenAlert[] = "Can't open Alert";
const char kFillStart[] = "You should fill in Start Date to open this alert!";
const char kFillDue[] = "You should fill in Due Date to open this alert!";
} // namespace

// Decides whether a click may open the picker. Alerts and the end of a repeat depend on another
// date, so they are refused until that date is filled in.
void QMTask::datePickerMouseDown(TaskDateField *field, bool editing)
{
    if (!field)
        return;
    const bool hasStart = m_startDate.isValid();
    const bool hasDue = m_dueDate.isValid();
    switch (field->typePicker()) {
    case TaskDateField::Alert:
    case TaskDateField::SecondAlert:
        // Mirrors the reference used for alert offsets: the start date for to-dos and
        // appointments, the due date for e-mails and calls.
        if ((isToDo() || isAppointment()) && !hasStart)
            return refuseToOpen(field, kCantOpenAlert, kFillStart);
        if (isEmailCall() && !hasDue)
            return refuseToOpen(field, kCantOpenAlert, kFillDue);
        break;
    case TaskDateField::EndRepeat:
        // Calendar access is checked before the dates, so a user without it gets the permission
        // message even when dates are missing too.
        if (!CalendarEvent::hasAccesToCalendar())
            return refuseToOpen(field, "Permission denied!",
                                "To access local repeat events, please go to device Settings -> Private -> "
                                "Calendars and enable access for Quillmate app.");
        if ((isToDo() || isAppointment()) && !hasStart)
            return refuseToOpen(field, kCantOpenAlert, kFillStart);
        // An appointment needs both dates here: with a start but no due date it passes the check
        // above and is refused by this one.
        if ((isAppointment() || isEmailCall()) && !hasDue)
            return refuseToOpen(field, kCantOpenAlert, kFillDue);
        break;
    default:
        break;
    }
    // Start and due fields reach this line without any check. The caller's `editing` decides, so
    // false closes the popover.
    field->setShowPopover(editing);
}

void QMTask::datePickerWillShowPopover(TaskDateField *field)
{
    if (!field)
        return;
    const QDateTime now = QMDate::date();
    switch (field->typePicker()) {
    case TaskDateField::StartDate: {
        field->setPopoverTitle(QMLocalized("Edit Start Date"));
        field->setShowClock(!isToDo());
        field->setShowCheckBox(false);
        field->setCheckBoxTitle(QString(""));
        // Proposes the present start, else one hour before the due date, else now: a due date of
        // 15:00 suggests 14:00.
        field->setDateValue(m_startDate.isValid() ? m_startDate
                            : m_dueDate.isValid() ? m_dueDate.addSecs(-3600)
                                                  : now);
        // The start has to stay a minute or more ahead of the due date, so 15:00 allows at most
        // 14:59. A to-do has no clock and may use the due date itself. An appointment is also held
        // to the day it is due. A task due someday gets no limits.
        if (m_dueDate.isValid() && !isDueSomeDay()) {
            field->setMaxDate(isToDo() ? m_dueDate : m_dueDate.addSecs(-60));
            field->setMinDate(isAppointment() ? QMDate::getStartOfDay(m_dueDate) : QDateTime());
        } else {
            // Both limits are reset, so none stays on the field from an earlier opening.
            field->setMaxDate(QDateTime());
            field->setMinDate(QDateTime());
        }
        break;
    }
    case TaskDateField::DueDate: {
        // For an e-mail or call the due date is the moment it takes place, so the user sees it as
        // the start date.
        field->setPopoverTitle(isEmailCall() ? QMLocalized("Edit Start Date") : QMLocalized("Edit Due Date"));
        field->setShowClock(!isToDo());
        field->setShowCheckBox(isToDo());
        if (isToDo()) {
            field->setCheckBoxTitle(QMLocalized("Due Someday"));
            field->setCheckBoxState(isDueSomeDay() ? 1 : 0);
        }
        // Proposes the present due date, else one hour after the start, else one hour from now.
        field->setDateValue(m_dueDate.isValid()     ? m_dueDate
                            : m_startDate.isValid() ? m_startDate.addSecs(3600)
                                                    : now.addSecs(3600));
        if (m_startDate.isValid()) {
            // The counterpart of the limit on the start date: a start of 10:00 allows 10:01 at the
            // earliest, and an appointment has to end on the same day.
            field->setMinDate(m_startDate.addSecs(60));
            field->setMaxDate(isAppointment() ? QMDate::getEndOfDay(m_startDate) : QDateTime());
        } else {
            field->setMinDate(QDateTime());
            field->setMaxDate(QDateTime());
        }
        break;
    }
    case TaskDateField::Alert:
    case TaskDateField::SecondAlert: {
        const bool first = field->typePicker() == TaskDateField::Alert;
        const QDateTime current = first ? m_alert : m_secondAlert;
        field->setPopoverTitle(first ? QMLocalized("Alert") : QMLocalized("Second Alert"));
        field->setShowClock(true);
        field->setCheckBoxTitle(QMLocalized("At time of Start Date"));
        field->setShowCheckBox(!isToDo());
        // Validity is tested first; otherwise a missing alert and a missing reference would
        // compare as equal and tick the box.
        field->setCheckBoxState(current.isValid() && current == alertReference() ? 1 : 0);
        field->setDateValue(current.isValid() ? current : now);
        // A to-do may alert until the end of its due day, as it has no time of its own. An
        // appointment may alert up to its start, an e-mail or call up to its due date.
        if (isToDo() && m_dueDate.isValid())
            field->setMaxDate(QMDate::getEndOfDay(m_dueDate));
        else if (isAppointment() && m_startDate.isValid())
            field->setMaxDate(m_startDate);
        else if (isEmailCall() && m_dueDate.isValid())
            field->setMaxDate(m_dueDate);
        break;
    }
    case TaskDateField::EndRepeat:
        field->setPopoverTitle(QMLocalized("End Repeat"));
        field->setShowClock(false);
        field->setShowCheckBox(false);
        field->setCheckBoxTitle(QString(""));
        field->setDateValue(m_endRepeat.isValid() ? m_endRepeat : now);
        // A repeat cannot end before the task takes place. With neither date set, a limit already
        // on the field is kept, and now is used only when there is none.
        if (m_startDate.isValid())
            field->setMinDate(m_startDate);
        else if (m_dueDate.isValid())
            field->setMinDate(m_dueDate);
        else if (!field->minDate().isValid())
            field->setMinDate(now);
        break;
    default:
        break;
    }
}

void QMTask::datePickerClickButtonDone(TaskDateField *field, const QDateTime &newDate)
{
    if (!field)
        return;
    field->hiddenDatePickerPopover();
    switch (field->typePicker()) {
    case TaskDateField::StartDate:
        // Start and due dates are handed to TaskManager together with this copy, whereas the
        // alerts and the end of the repeat are set directly below.
        TaskManager::saveStartDate(newDate, *this);
        break;
    case TaskDateField::DueDate:
        TaskManager::saveDueDate(newDate, *this);
        break;
    case TaskDateField::Alert:
        setAlert(Functional::dateWithZeroSeconds(newDate));
        // The field is set from the copy, so it shows the value that was kept and not the one
        // picked.
        field->setDateValue(m_alert);
        break;
    case TaskDateField::SecondAlert:
        setSecondAlert(Functional::dateWithZeroSeconds(newDate));
        field->setDateValue(m_secondAlert);
        break;
    case TaskDateField::EndRepeat:
        // Moved to the end of the picked day, so occurrences on that day still fall inside the
        // repeat. An invalid date clears the end.
        setEndRepeat(newDate.isValid() ? QMDate::getEndOfDay(newDate) : QDateTime());
        field->setDateValue(m_endRepeat);
        break;
    default:
        break;
    }
}

// Closing takes over nothing from the picker: the copy stays as it was.
void QMTask::datePickerClickButtonClose(TaskDateField *field)
{
    if (field)
        field->hiddenDatePickerPopover();
}

// Reacts to the check box while the popover is open. The box means "someday" for a due date and
// "at the reference time" for the alerts.
void QMTask::datePickerChangeStateCheck(TaskDateField *field)
{
    if (!field)
        return;
    const bool ticked = field->checkBoxState() == 1;
    switch (field->typePicker()) {
    case TaskDateField::DueDate:
        if (isAppointment())
            return;
        if (ticked) {
            // The date is cleared before the flag is raised, so an observer of DueSomeDay already
            // finds the due date gone.
            setDueDate(QDateTime());
            field->hiddenDatePickerPopover();
            setDueSomeDay(true);
        } else if (isToDo()) {
            // Unticking only puts a proposal into the field, the end of the start day or nothing;
            // the copy's due date waits for the Done button.
            field->setDateValue(m_startDate.isValid() ? QMDate::getEndOfDay(m_startDate) : QDateTime());
        }
        break;
    case TaskDateField::Alert:
        // Takes the same reference that datePickerWillShowPopover() compares with, so the box is
        // ticked again at the next opening. Unticking leaves the alert as it is.
        if (ticked)
            setAlert(alertReference());
        break;
    case TaskDateField::SecondAlert:
        if (ticked)
            setSecondAlert(alertReference());
        break;
    default:
        break;
    }
}
