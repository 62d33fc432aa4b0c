/*
 * Translates between the stored contact filter and the state a popover displays. load() fills
 * m_shown from the record held by m_writer; changeActivity() and pickListDone() then update both
 * sides within one call. contactGroup() draws on both: the flags and the criteria come from the
 * record, the companies and categories from the identifiers in m_shown. So load() has to run first
 * if the group is to reflect what was stored earlier.
 */
#include "contacts/ContactFilterEditor.h"

#include "platform/Localization.h"
#include "store/DBWorker.h"
#include "store/EntityCompany.h"
#include "store/EntityContactCategory.h"
#include "tasks/TaskFilterEditor.h"

namespace
{
// The records of the identifiers that name one in the active store.
template <class T> std::vector<T *> recordsOf(const QStringList &identifiers)
{
    // Identifiers that find no record, or a deleted one, are dropped, so the result can be shorter
    // than the input; the order of the rest is kept.
    std::vector<T *> out;
    for (const QString &id : identifiers)
        if (T *record = DBWorker::getObjectFromId<T>(id); record && !record->isDeleted())
            out.push_back(record);
    return out;
}

// Goes through the records and back to identifiers to weed out stale ones: of three identifiers,
// one naming a deleted record, two are returned.
template <class T> QStringList identifiersOf(const QStringList &identifiers)
{
    QStringList out;
    for (T *record : recordsOf<T>(identifiers))
        out << DBWorker::getIdFromObject(record);
    return out;
}
} // namespace

QString ContactFilterEditor::key(PickList which)
{
    return which == Companies ? QStringLiteral("Companies") : QStringLiteral("Categories");
}

void ContactFilterEditor::load()
{
    m_writer.reload();
    // Starting from a fresh Shown means that a missing or disabled entry leaves NoActivity or an
    // empty list, not the values of the previous load.
    m_shown = Shown();
    const FilterRecord &record = m_writer.record();
    if (const FilterEntry *active = record.entry(QStringLiteral("Active")); active && active->enabled()) {
        const FilterValue v = active->value();
        if (v.isAny())
            m_shown.activity = All;
        else if (v.kind() == FilterValue::Kind::Number)
            m_shown.activity = v.number() ? Active : Inactive;
    }
    // The enumerators also index the two-element arrays of Shown, so their values must stay 0 and
    // 1.
    for (PickList which : {Companies, Categories}) {
        const FilterEntry *entry = record.entry(key(which));
        if (!entry || !entry->enabled())
            continue;
        const FilterValue v = entry->value();
        if (v.isAny())
            m_shown.selectedAll[which] = true;
        else if (v.kind() == FilterValue::Kind::ReferenceList)
            m_shown.chosen[which] = which == Companies ? identifiersOf<EntityCompany>(v.references())
                                                       : identifiersOf<EntityContactCategory>(v.references());
    }
}

void ContactFilterEditor::changeActivity(int index)
{
    switch (index) {
    case All:
        m_writer.storeValue(QStringLiteral("Active"), FilterValue::any());
        break;
    case Active:
        m_writer.storeValue(QStringLiteral("Active"), FilterValue::number(1));
        break;
    case Inactive:
        m_writer.storeValue(QStringLiteral("Active"), FilterValue::number(0));
        break;
    default:
        // Leaves before the assignment below, so the shown segment keeps its value as well.
        return;
    }
    m_shown.activity = index;
}

void ContactFilterEditor::pickListDone(PickList which, const QStringList &identifiers, bool selectedAll)
{
    m_shown.selectedAll[which] = selectedAll;
    m_shown.chosen[which] = identifiers;
    m_writer.storeValue(key(which), selectedAll ? FilterValue::any() : FilterValue::references(identifiers));
}

QString ContactFilterEditor::pickListTitle(PickList which) const
{
    return TaskFilterEditor::pickListTitle(m_shown.selectedAll[which], int(m_shown.chosen[which].size()));
}

QMContactGroup ContactFilterEditor::contactGroup() const
{
    QMContactGroup group;
    group.setTitle(QMLocalized("Private List"));
    const FilterRecord &record = m_writer.record();
    // A flag is left unset unless its entry holds "±#" or a list.
    const auto flag = [&record](const QString &key) -> std::optional<bool> {
        const FilterEntry *entry = record.entry(key);
        if (!entry || !entry->enabled())
            return std::nullopt;
        const FilterValue v = entry->value();
        if (v.isAny())
            return true;
        if (v.kind() == FilterValue::Kind::ReferenceList)
            return false;
        // Any other kind of value, a number for instance, counts as unset.
        return std::nullopt;
    };
    group.setAllCompanies(flag(key(Companies)));
    group.setAllCategories(flag(key(Categories)));
    group.setCompanies(recordsOf<EntityCompany>(m_shown.chosen[Companies]));
    group.setCategories(recordsOf<EntityContactCategory>(m_shown.chosen[Categories]));
    qint64 criteria = 0;
    if (const FilterEntry *active = record.entry(QStringLiteral("Active")); active && active->enabled()) {
        const FilterValue v = active->value();
        // The number 1 gives criteria 1 and the number 0 gives 2. An "any" value fails this test
        // and keeps 0, the same as a missing or disabled entry.
        if (v.kind() == FilterValue::Kind::Number)
            criteria = v.number() ? 1 : 2;
    }
    group.setCriteria(criteria);
    return group;
}
