/*
 * Collects the names of records found deleted and turns them into the texts shown to the user.
 * check() feeds the name list, through nameOf(), and the title and message methods read it, so
 * they have something to say only after a check has returned true, which any() tells.
 */
#include "store/DeletedChoices.h"

#include "platform/Localization.h"
#include "platform/objectstore/Record.h"
#include "store/DBWorker.h"
#include "store/EntityCategory.h"
#include "store/EntityContacts.h"

bool DeletedChoices::check(const Record *record)
{
    if (!record || !record->isDeleted())
        return false;
    const QString name = nameOf(record);
    if (!m_names.contains(name))
        m_names << name;
    // True even when the name was already listed, so keptOf() drops every deleted record while a
    // shared name is shown once.
    return true;
}

QString DeletedChoices::nameOf(const Record *record)
{
    if (!record)
        return {};
    if (const auto *contact = dynamic_cast<const EntityContacts *>(record))
        return contact->fullName();
    if (const auto *category = dynamic_cast<const EntityCategory *>(record))
        return DBWorker::displayTitle(category);
    // Without a title attribute the name is empty, and check() still lists it.
    const int title = record->entity().attributeIndex(QStringLiteral("title"));
    return title >= 0 ? record->text(title) : QString();
}

// Needs at least one noted name, since takeLast() requires a non-empty list.
QString DeletedChoices::title() const
{
    QStringList quoted;
    for (const QString &name : m_names)
        quoted << QStringLiteral("\u201c%1\u201d").arg(name);
    if (quoted.size() == 1)
        return QMLocalized("%1 was deleted while this window was open.").arg(quoted.first());
    // Taken off before the join: A, B, C give “A”, “B” and “C”. The two-argument arg() fills both
    // places in one pass, so a "%2" inside a name stays as typed.
    const QString last = quoted.takeLast();
    return QMLocalized("%1 and %2 were deleted while this window was open.")
        .arg(quoted.join(QStringLiteral(", ")), last);
}

QString DeletedChoices::message() const
{
    // Counts distinct names, as title() does, so both agree on singular or plural.
    return m_names.size() == 1
               ? QMLocalized("It is no longer chosen here; everything else you entered is kept. "
                             "Save again to save without it.")
               : QMLocalized("They are no longer chosen here; everything else you entered is "
                             "kept. Save again to save without them.");
}

QString DeletedChoices::panelMessage() const
{
    return m_names.size() == 1
               ? QMLocalized("It is no longer chosen here; the record keeps what it was linked to before, "
                             "and everything else you entered is kept.")
               : QMLocalized("They are no longer chosen here; the record keeps what it was linked to before, "
                             "and everything else you entered is kept.");
}
