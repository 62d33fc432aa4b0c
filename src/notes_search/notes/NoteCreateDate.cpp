/*
 * Words the creation date by how many local calendar days it lies from now, with short forms for
 * the days next to today and for today itself, and a full date with the time for the rest.
 */
#include "notes_search/notes/NoteCreateDate.h"

#include "platform/Localization.h"
#include "platform/SafeFormat.h"

#include <QLocale>

QString NoteCreateDate::text(const QDateTime &creationDate, const QDateTime &now)
{
    if (!creationDate.isValid())
        return QString();
    const QDateTime local = creationDate.toLocalTime();
    // Made on 3 May at 23:50 and read on 4 May at 00:10, a note gives -1, though only 20 minutes
    // have passed.
    const QLocale locale;
    // Whole calendar days, never 24-hour steps.
    const qint64 days = now.toLocalTime().date().daysTo(local.date());
    if (days == 1)
        return SafeFormat::fill(QStringLiteral("%@, %@"), QMLocalized("Due Date Tomorrow"),
                                locale.toString(local.date(), QStringLiteral("yyyy")));
    if (days == -1)
        return SafeFormat::fill(QStringLiteral("%@ %@ %@"), QMLocalized("Due"), QMLocalized("at"),
                                locale.toString(local.date(), QStringLiteral("d MMMM yyyy")));
    if (days == 0)
        return QMLocalized("Due Today");
    return SafeFormat::fill(QStringLiteral("%@ %@ %@ %@"), QMLocalized("Due Date on"),
                            locale.toString(local.date(), QStringLiteral("d MMMM")), QMLocalized("at"),
                            locale.toString(local, QStringLiteral("HH:mm, yyyy")));
}
