#pragma once

#include "platform/SafeFormat.h"

#include <QLoggingCategory>

// "quillmate": what went wrong (a file that cannot be read, a failed save),
// shown by default. "quillmate.trace": what the app is doing (sync states,
// imports, merged duplicates), off unless switched on, for example with
// QT_LOGGING_RULES="quillmate.trace.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcQuillmate)
Q_DECLARE_LOGGING_CATEGORY(lcQuillmateTrace)

// Diagnostic lines formatted like "Unresolved error %@, %@".
class Log {
public:
    static void write(const QString &format, const QVariantList &args = QVariantList());
    static void writeTrace(const QString &format, const QVariantList &args = QVariantList());
    // A problem worth reporting.
    template <class... Args> static void line(const QString &fmt, const Args &...args)
    {
        write(fmt, QVariantList{QVariant::fromValue(args)...});
    }
    // A step of the app's work: only with the trace category switched on.
    template <class... Args> static void trace(const QString &fmt, const Args &...args)
    {
        if (lcQuillmateTrace().isDebugEnabled())
            writeTrace(fmt, QVariantList{QVariant::fromValue(args)...});
    }
};
