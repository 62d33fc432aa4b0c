#pragma once

#include <QString>
#include <optional>

// The system's answer to "may this program use the calendar's events".
enum class CalendarAuthorization { NotDetermined, Restricted, Denied, Authorized };

// The settings file's texts for each state.
QString calendarAuthorizationText(CalendarAuthorization authorization);
std::optional<CalendarAuthorization> calendarAuthorizationFromText(const QString &text);
