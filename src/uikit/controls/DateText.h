#pragma once

#include <QDateTime>
#include <QString>

// Dates as the controls show them, in the user's locale.
class DateText {
public:
    // The medium date ("Mar 17, 2026"), with the short time after it when
    // withTime ("Mar 17, 2026, 10:42 AM").
    static QString medium(const QDateTime &date, bool withTime);
};
