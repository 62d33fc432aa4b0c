/*
 * Formats a line and sends it as a warning or, for the trace category, as debug output, unquoted
 * because of noquote().
 */
#include "platform/Log.h"

Q_LOGGING_CATEGORY(lcQuillmate, "quillmate")
Q_LOGGING_CATEGORY(lcQuillmateTrace, "quillmate.trace", QtWarningMsg)

void Log::write(const QString &format, const QVariantList &args)
{
    qCWarning(lcQuillmate).noquote() << SafeFormat::format(format, args);
}

void Log::writeTrace(const QString &format, const QVariantList &args)
{
    qCDebug(lcQuillmateTrace).noquote() << SafeFormat::format(format, args);
}
