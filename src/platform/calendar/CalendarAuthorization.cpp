/*
 * Turns an authorization state into its settings text and back. Reading searches the texts that
 * writing produces, so the two directions share one spelling.
 */
#include "platform/calendar/CalendarAuthorization.h"

QString calendarAuthorizationText(CalendarAuthorization authorization)
{
    switch (authorization) {
    case CalendarAuthorization::NotDetermined:
        return QStringLiteral("notDetermined");
    case CalendarAuthorization::Restricted:
        return QStringLiteral("restricted");
    case CalendarAuthorization::Denied:
        return QStringLiteral("denied");
    case CalendarAuthorization::Authorized:
        return QStringLiteral("authorized");
    }
    return QString();
}

std::optional<CalendarAuthorization> calendarAuthorizationFromText(const QString &text)
{
    for (CalendarAuthorization a : {CalendarAuthorization::NotDetermined, CalendarAuthorization::Restricted,
                                    CalendarAuthorization::Denied, CalendarAuthorization::Authorized}) {
        if (calendarAuthorizationText(a) == text)
            return a;
    }
    // The comparison is exact and case-sensitive: "Denied" or an empty text gives nullopt, which
    // the caller can tell apart from NotDetermined.
    return std::nullopt;
}
