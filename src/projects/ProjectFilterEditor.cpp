/*
 * Keeps a project filter in two forms: the record behind m_writer and m_shown, the values to
 * display. load reads the record into m_shown; the change functions and pickListDone update both
 * and report through tell. Pop-up choices are stored as values, not positions, so fillItems has to
 * run before load or changePopUp can translate between the two.
 */
#include "projects/ProjectFilterEditor.h"

#include "model/Functional.h"
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/UserDefaults.h"
#include "store/DBWorker.h"
#include "store/TaskValues.h"

namespace
{
// Stored dates are read to the whole second.
QDateTime wholeSecond(const QDateTime &date)
{
    // 12:00:05.730 becomes 12:00:05.000; an invalid date is returned as it is.
    return date.isValid() ? date.addMSecs(-date.time().msec()) : date;
}
} // namespace

ProjectFilterEditor::ProjectFilterEditor() : m_writer(FilterWriter::projects()) {}

QString ProjectFilterEditor::keyOf(PopUp popUp)
{
    // Indexed by the enum value, so the keys must stand in the order of the enum.
    static const char *keys[] = {"Category", "Status", "Priority"};
    return QString::fromLatin1(keys[popUp]);
}

QStringList ProjectFilterEditor::rowKeys()
{
    return {QStringLiteral("Title"),    QStringLiteral("Category"), QStringLiteral("Status"),
            QStringLiteral("Priority"), QStringLiteral("Period"),   QStringLiteral("Delegate")};
}

QList<TaskFilterItem> ProjectFilterEditor::statusItems()
{
    // "All" has to stay at position 0, because load falls back to that position. The status at
    // position 2 of kTaskStatuses is therefore item 3.
    QList<TaskFilterItem> items{{QMLocalized("All"), FilterValue::any(), nullptr, std::nullopt}};
    for (TaskStatus status : kTaskStatuses)
        items.append({Functional::statusStringFromType(status), FilterValue::number(storedNumber(status)), nullptr,
                      std::nullopt});
    return items;
}

void ProjectFilterEditor::fillItems()
{
    m_items[Category] = TaskFilterItems::categoryItems(DBWorker::allCategories(-1));
    m_items[Status] = statusItems();
    m_items[Priority] = TaskFilterItems::priorityItems();
}

ProjectFilterEditor::Shown ProjectFilterEditor::load()
{
    m_writer.reload();
    // Back to defaults first, so that an entry missing from the record does not keep the value of
    // an earlier load.
    m_shown = Shown();
    const FilterRecord &record = m_writer.record();
    if (const FilterEntry *e = record.entry(QStringLiteral("Title")))
        m_shown.title = e->value().text();
    for (int p = Category; p <= Priority; ++p)
        if (const FilterEntry *e = record.entry(keyOf(PopUp(p))))
            // A value naming nothing listed shows "All" and stays stored.
            m_shown.popUps[p] = TaskFilterItems::indexOf(m_items[p], e->value()).value_or(0);
    if (const FilterEntry *e = record.entry(QStringLiteral("Delegate"))) {
        const FilterValue v = e->value();
        m_shown.selectedAll = v.isAny();
        // Identifiers that no longer lead to an object are left out of the shown choice; this loop
        // does not write the shortened list back.
        for (const QString &id : v.references())
            if (DBWorker::getObjectFromId(id))
                m_shown.chosen << id;
    }
    loadPeriod();
    return m_shown;
}

void ProjectFilterEditor::loadPeriod()
{
    // The clock is read once, so without a stored period both ends show the same second.
    const QDateTime now = wholeSecond(Clock::now());
    m_shown.from = now;
    m_shown.to = now;
    const FilterEntry *e = m_writer.record().entry(QStringLiteral("Period"));
    if (!e)
        return;
    const FilterValue from = e->from();
    if (from.isAny()) {
        // An open start still needs a date to show: the stored first run, or now when there is
        // none.
        const QDateTime firstRun = UserDefaults::standard().dateForKey(QStringLiteral("FirstRun"));
        m_shown.from = firstRun.isValid() ? wholeSecond(firstRun) : now;
    } else if (from.kind() == FilterValue::Kind::Date) {
        m_shown.from = wholeSecond(from.date());
    }
    const FilterValue to = e->to();
    // An open end keeps the current time set above.
    if (to.kind() == FilterValue::Kind::Date)
        m_shown.to = wholeSecond(to.date());
}

void ProjectFilterEditor::tell()
{
    if (changeDataFilterProjects)
        changeDataFilterProjects(dictionaryComponent());
}

void ProjectFilterEditor::changeTitle(const QString &text)
{
    m_writer.storeValue(QStringLiteral("Title"), FilterValue::text(text));
    m_shown.title = text;
    tell();
}

void ProjectFilterEditor::changePopUp(PopUp popUp, int index)
{
    // The position is turned into its value before storing, so the entry does not depend on the
    // order of the items.
    m_writer.storeValue(keyOf(popUp), TaskFilterItems::valueAt(m_items[popUp], index));
    m_shown.popUps[popUp] = index;
    tell();
}

void ProjectFilterEditor::changeFrom(const QDateTime &date)
{
    // Cut before storing, so the shown date and the stored one are equal. The shown date changes
    // even when storeFrom returns false and nothing is reported.
    m_shown.from = wholeSecond(date);
    if (m_writer.storeFrom(FilterValue::date(m_shown.from)))
        tell();
}

void ProjectFilterEditor::changeTo(const QDateTime &date)
{
    m_shown.to = wholeSecond(date);
    if (m_writer.storeTo(FilterValue::date(m_shown.to)))
        tell();
}

void ProjectFilterEditor::clearPeriod()
{
    if (m_writer.clearPeriod())
        tell();
    // Takes the shown dates from the record again, which brings back the defaults for an end that
    // is no longer stored.
    loadPeriod();
}

void ProjectFilterEditor::pickListDone(const QStringList &identifiers, bool selectedAll)
{
    m_shown.chosen = identifiers;
    m_shown.selectedAll = selectedAll;
    // With everything selected the entry becomes "any", and the identifiers go into m_shown but
    // not into the entry.
    m_writer.storeValue(QStringLiteral("Delegate"),
                        selectedAll ? FilterValue::any() : FilterValue::references(identifiers));
    tell();
}
