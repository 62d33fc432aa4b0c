#pragma once

#include <QString>

// The per-run sandbox of the test programs.
class TestEnvironment {
public:
    // Points HOME and the XDG folders at a fresh temporary folder and sets the
    // locale and time zone. Called by the test main before QApplication.
    static void prepare();
    // The temporary root of this run.
    static QString root();
    // Sets TZ for the rest of the process (and tells the C library).
    static void setTimeZone(const QByteArray &zone);
};
