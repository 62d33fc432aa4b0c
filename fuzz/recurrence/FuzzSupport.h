#pragma once

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <ctime>

// A fixed time zone with daylight saving, as in the tests.
inline void fuzzSetUp()
{
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
}

// Stops the run with the input that broke an invariant.
#define FUZZ_CHECK(condition, text)                                                                          \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "invariant failed: %s\n%s\n", #condition,                                   \
                         QString(text).toUtf8().constData());                                                \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)
