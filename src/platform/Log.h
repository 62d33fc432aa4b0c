#pragma once

#include "platform/SafeFormat.h"

// Plain diagnostic lines on stderr, formatted like "Unresolved error %@, %@".
class Log {
public:
    static void write(const QString &format, const QVariantList &args = QVariantList());
    template <class... Args> static void line(const QString &fmt, const Args &...args)
    {
        write(fmt, QVariantList{QVariant::fromValue(args)...});
    }
};
