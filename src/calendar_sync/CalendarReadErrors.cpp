/*
 * Turns the read state of calendars into messages for the user and keeps a lasting error from
 * being told again at each refresh. The message builders look only at what they are passed; note
 * and noteSettings compare it with three function-local statics that remember which runs were
 * told. A new message goes to the log first, then to its slot if one is set. The statics outlive
 * any one store, so reset has to empty them.
 */
#include "calendar_sync/CalendarReadErrors.h"

#include "calendar_sync/CalendarEvent.h"
#include "platform/Localization.h"
#include "platform/Log.h"

#include <QSet>

namespace
{
// The calendars whose run of errors was told.
QSet<QString> &told()
{
    static QSet<QString> calendars;
    return calendars;
}

// The calendars whose run of unusable events was told.
QSet<QString> &toldUnusable()
{
    static QSet<QString> calendars;
    return calendars;
}

QString quoted(const QString &name)
{
    return QStringLiteral("“%1”").arg(name);
}

// The files named in a sentence: a few by name, the rest counted.
QString fileList(const QStringList &names)
{
    constexpr int Named = 3;
    QStringList shown;
    for (qsizetype i = 0; i < names.size() && i < Named; ++i)
        shown << quoted(names[i]);
    if (names.size() <= Named)
        return shown.join(QStringLiteral(", "));
    // With five names, the first three are quoted and the rest become "and 2 more files".
    return QMLocalized("%1 and %2 more files").arg(shown.join(QStringLiteral(", "))).arg(names.size() - Named);
}

// The settings file whose run of read failures was told.
QString &toldSettings()
{
    static QString file;
    return file;
}

bool holdsBack(const SystemCalendar &c)
{
    // Read errors alone hold nothing back: with heldUidsKnown set, no deletion has to wait.
    return c.hasReadErrors() && !c.heldUidsKnown;
}
} // namespace

QString CalendarReadErrors::heldBackMessage(const SystemCalendar &c)
{
    if (!holdsBack(c))
        return QString();
    const QString title = CalendarEvent::localizedTitleCalendar(c);
    if (c.untoldFiles.isEmpty())
        return QMLocalized("Events deleted from %1 are kept as tasks until its folder can be read.").arg(title);
    // Both texts go in through one arg call, so a "%2" within a calendar's title is not taken for
    // a place marker.
    return QMLocalized("Events deleted from %1 are kept as tasks until %2 can be read.")
        .arg(title, fileList(c.untoldFiles));
}

QString CalendarReadErrors::unusableEventsMessage(const SystemCalendar &c)
{
    if (c.partlyReadFiles.isEmpty())
        return QString();
    return QMLocalized("Some events in %1 cannot be read (%2); they are left as they are until mended.")
        .arg(CalendarEvent::localizedTitleCalendar(c), fileList(c.partlyReadFiles));
}

QString CalendarReadErrors::summary(const SystemCalendar &c)
{
    if (!c.hasReadErrors())
        return QString();
    // Errors with no file listed are put down to the folder itself.
    if (c.unreadableFiles.isEmpty())
        return QMLocalized("Cannot read its folder");
    if (c.unreadableFiles.size() == 1)
        return QMLocalized("Cannot read %1").arg(quoted(c.unreadableFiles.first()));
    return QMLocalized("Cannot read %1 files").arg(c.unreadableFiles.size());
}

QString CalendarReadErrors::unreadableSettingsMessage(const QString &file)
{
    return QMLocalized("The calendar settings %1 cannot be read: the calendars are kept as they were.")
        .arg(quoted(file));
}

void CalendarReadErrors::noteSettings(const QString &file)
{
    if (file == toldSettings())
        return;
    // Stored even when empty: that ends the run, so the same file failing again later is told
    // again.
    toldSettings() = file;
    if (file.isEmpty())
        return;
    const QString message = unreadableSettingsMessage(file);
    Log::line(QStringLiteral("calendar: %@"), message);
    if (deletionsHeldBack)
        deletionsHeldBack(message);
}

void CalendarReadErrors::note(const QList<SystemCalendar> &calendars, bool settingsUnread)
{
    for (const SystemCalendar &c : calendars) {
        // Unusable events have a run of their own, handled before the held-back check because that
        // one may skip the rest of the loop.
        if (c.partlyReadFiles.isEmpty()) {
            toldUnusable().remove(c.identifier);
        } else if (!toldUnusable().contains(c.identifier)) {
            toldUnusable().insert(c.identifier);
            const QString message = unusableEventsMessage(c);
            Log::line(QStringLiteral("calendar %@: %@"), c.identifier, message);
            if (eventsUnusable)
                eventsUnusable(message);
        }
        if (!holdsBack(c)) {
            told().remove(c.identifier);
            continue;
        }
        // A calendar skipped for settingsUnread is not added to told, so if it still holds
        // deletions back it is told by the first later call without that flag.
        if (told().contains(c.identifier) || settingsUnread)
            continue;
        // Marked before the slot is called, so a note made from within the slot does not tell it
        // twice.
        told().insert(c.identifier);
        const QString message = heldBackMessage(c);
        Log::line(QStringLiteral("calendar %@: %@"), c.identifier, message);
        if (deletionsHeldBack)
            deletionsHeldBack(message);
    }
}

void CalendarReadErrors::reset()
{
    told().clear();
    toldUnusable().clear();
    toldSettings().clear();
}
