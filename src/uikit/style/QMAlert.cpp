/*
 * Builds alert requests with localized texts for questions that screens share. The caller runs a
 * returned request and reads the answer by button position, so the order in the button lists is
 * part of the contract. Only the calendar alert sets a parent and runs itself.
 */
#include "uikit/style/QMAlert.h"

#include "platform/Localization.h"
#include "platform/SafeFormat.h"

static AlertRequest request(const QString &title, const QString &message, const QStringList &buttons)
{
    AlertRequest r;
    r.title = title;
    r.message = message;
    r.buttons = buttons;
    return r;
}

AlertRequest QMAlert::alertSelectOneTask()
{
    return request(QMLocalized("Select one task"), QString(), {QMLocalized("OK")});
}

AlertRequest QMAlert::alertSelectOneProject()
{
    return request(QMLocalized("Select one project"), QString(), {QMLocalized("OK")});
}

AlertRequest QMAlert::alertRemoveItem()
{
    // The informative text is set, and empty.
    return request(QMLocalized("Are you sure you want to delete the selected item?"), QLatin1String(""),
                   {QMLocalized("Delete"), QMLocalized("Cancel")});
}

AlertRequest QMAlert::alertRemoveItems()
{
    return request(QMLocalized("Are you sure you want to delete the selected items?"), QLatin1String(""),
                   {QMLocalized("Delete"), QMLocalized("Cancel")});
}

AlertRequest QMAlert::alertDontSave()
{
    // Cancel is second here as in the two removal alerts, so 1001 means Cancel in all three.
    return request(QMLocalized("Do you want to save the changes you have made?"),
                   QMLocalized("Your changes will be lost if you don't save them"),
                   {QMLocalized("Save"), QMLocalized("Cancel"), QMLocalized("Don't Save")});
}

void QMAlert::alertEditingEventWithCalendarTitle(const QString &calendarTitle, QWidget *parent)
{
    // The fixed text is localized before the title goes in, so the lookup key does not depend on
    // the calendar.
    AlertRequest r = request(SafeFormat::fill(QMLocalized("You can't change events in the %@ calendar"), calendarTitle),
                             QMLocalized("Only the calendar administrator can make changes to read-only calendar"),
                             {QMLocalized("OK")});
    r.parent = parent;
    // With a single button there is no choice to pass back.
    Alert::run(r);
}
