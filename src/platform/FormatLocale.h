#pragma once

// Dates and times follow the user's locale. A C or POSIX locale means no
// locale was chosen: it formats as en_US (short times "7:00 AM", never
// "07:00:00").
class FormatLocale
{
public:
    // Run once at start, before anything formats.
    static void apply();
};
