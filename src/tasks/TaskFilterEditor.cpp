/*
 * Translates between the stored filter record of one task list and the plain values its controls
 * show. Call fillItems() before load(), because stored pop-up values are turned into indexes by
 * searching those items. Each change handler updates m_shown, writes through m_writer and then
 * hands the whole record to reloadBlock, for dates only if the write reports success. Clearing the
 * period instead reads the shown dates back from the record.
 */
#include "tasks/TaskFilterEditor.h"

#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/SafeFormat.h"
#include "platform/UserDefaults.h"
#include "store/DBWorker.h"

namespace
{
// The pick-list key begins with CYRILLIC CAPITAL LETTER ES (U+0421), as in
// the main table.
QString chooseKey()
{
    // A Latin C looks the same but makes a different key, which would miss the entry in the table.
    return QString(QChar(0x0421)) + QStringLiteral("hoose");
}
} // namespace

TaskFilterEditor::TaskFilterEditor(int tasksType)
    : m_tasksType(tasksType), m_writer(FilterWriter::taskList(tasksType))
{
}

// The array follows the order of the PopUp enum, which indexes it directly; a new or moved enum
// value needs the same change here. The same values also index m_items and Shown::popUps.
QString TaskFilterEditor::keyOf(PopUp popUp)
{
    static const char *keys[] = {"Type", "Category", "Status", "Priority", "Location", "Project"};
    return QString::fromLatin1(keys[popUp]);
}

QString TaskFilterEditor::keyOf(PickList pickList)
{
    return pickList == Delegate ? QStringLiteral("Delegate") : QStringLiteral("Company");
}

QStringList TaskFilterEditor::rowKeys()
{
    return {QStringLiteral("Title"),    QStringLiteral("Type"),     QStringLiteral("Category"),
            QStringLiteral("Status"),   QStringLiteral("Priority"), QStringLiteral("Period"),
            QStringLiteral("Location"), QStringLiteral("Delegate"), QStringLiteral("Company"),
            QStringLiteral("Project")};
}

void TaskFilterEditor::fillItems()
{
    m_items[Type] = TaskFilterItems::typeItems();
    m_items[Category] = TaskFilterItems::categoryItems(DBWorker::allCategories(-1));
    m_items[Status] = TaskFilterItems::statusItems();
    m_items[Priority] = TaskFilterItems::priorityItems();
    m_items[Location] = TaskFilterItems::locationItems(DBWorker::allLocations());
    m_items[Project] = TaskFilterItems::projectItems(DBWorker::allProjects());
}

// Starts from a blank Shown, so a key without an entry leaves its control at the default: empty
// title, item 0, nothing chosen.
TaskFilterEditor::Shown TaskFilterEditor::load()
{
    m_writer.reload();
    m_shown = Shown();
    const FilterRecord &record = m_writer.record();
    if (const FilterEntry *e = record.entry(QStringLiteral("Title")))
        m_shown.title = e->value().text();
    for (int p = Type; p <= Project; ++p) {
        const FilterEntry *e = record.entry(keyOf(PopUp(p)));
        if (!e)
            continue;
        // A stored value that is no longer among the items, such as a deleted project, shows item
        // 0. The record itself is not changed by this.
        m_shown.popUps[p] = TaskFilterItems::indexOf(m_items[p], e->value()).value_or(0);
    }
    for (int l = Delegate; l <= Company; ++l) {
        const FilterEntry *e = record.entry(keyOf(PickList(l)));
        if (!e)
            continue;
        const FilterValue v = e->value();
        m_shown.selectedAll[l] = v.isAny();
        // References of records that are gone are dropped.
        for (const QString &id : v.references())
            if (DBWorker::getObjectFromId(id))
                m_shown.chosen[l] << id;
    }
    loadPeriod();
    return m_shown;
}

// Both ends start as now, which stays for a missing entry and for an end that is neither a date
// nor handled below. An open From shows the first-run date, or now if none is kept; an open To
// stays at now. So an open period first run on 1 March and loaded on 9 May shows 1 March to 9 May.
void TaskFilterEditor::loadPeriod()
{
    const QDateTime now = Clock::now();
    m_shown.from = now;
    m_shown.to = now;
    const FilterEntry *e = m_writer.record().entry(QStringLiteral("Period"));
    if (!e)
        return;
    const FilterValue from = e->from();
    if (from.isAny()) {
        const QDateTime firstRun = UserDefaults::standard().dateForKey(QStringLiteral("FirstRun"));
        m_shown.from = firstRun.isValid() ? firstRun : now;
    } else if (from.kind() == FilterValue::Kind::Date) {
        m_shown.from = from.date();
    }
    const FilterValue to = e->to();
    if (to.kind() == FilterValue::Kind::Date)
        m_shown.to = to.date();
}

// Goes through rowKeys() rather than the record, so the result is in row order and leaves out
// entries that have no row.
QStringList TaskFilterEditor::enabledRowKeys() const
{
    QStringList keys;
    for (const QString &key : rowKeys())
        if (m_writer.record().entry(key))
            keys << key;
    return keys;
}

void TaskFilterEditor::reload()
{
    if (reloadBlock)
        reloadBlock(dictionaryComponent());
}

void TaskFilterEditor::changeTitle(const QString &text)
{
    m_writer.storeValue(QStringLiteral("Title"), FilterValue::text(text));
    m_shown.title = text;
    reload();
}

// The index must come from the list given by items(popUp), since the stored value is looked up
// there by position.
void TaskFilterEditor::changePopUp(PopUp popUp, int index)
{
    m_writer.storeValue(keyOf(popUp), TaskFilterItems::valueAt(m_items[popUp], index));
    m_shown.popUps[popUp] = index;
    reload();
}

// The shown date changes even if the writer stores nothing; only the reload depends on the write.
void TaskFilterEditor::changeFrom(const QDateTime &date)
{
    m_shown.from = date;
    if (m_writer.storeFrom(FilterValue::date(date)))
        reload();
}

void TaskFilterEditor::changeTo(const QDateTime &date)
{
    m_shown.to = date;
    if (m_writer.storeTo(FilterValue::date(date)))
        reload();
}

void TaskFilterEditor::clearPeriod()
{
    if (m_writer.clearPeriod())
        reload();
    // Runs whether or not anything was cleared, so the shown dates again follow the record.
    loadPeriod();
}

// With selectedAll set, the record gets the "any" value and the identifiers stay only in m_shown.
// Otherwise the identifiers are stored as references, even when the list is empty.
void TaskFilterEditor::pickListDone(PickList pickList, const QStringList &identifiers, bool selectedAll)
{
    m_shown.chosen[pickList] = identifiers;
    m_shown.selectedAll[pickList] = selectedAll;
    m_writer.storeValue(keyOf(pickList),
                        selectedAll ? FilterValue::any() : FilterValue::references(identifiers));
    reload();
}

// The flag is tested first, so the count does not matter when all are selected. Otherwise 0 or
// less gives "None", 1 takes "item" and 3 takes "items"; each part is localized separately.
QString TaskFilterEditor::pickListTitle(bool selectedAll, int count)
{
    if (selectedAll)
        return QMLocalized("All");
    if (count <= 0)
        return QMLocalized("None");
    return Localization::localized(chooseKey()) +
           SafeFormat::format(QStringLiteral(" %ld "), {qint64(count)}) +
           QMLocalized(count == 1 ? "item" : "items");
}
