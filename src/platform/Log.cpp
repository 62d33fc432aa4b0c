#include "platform/Log.h"

#include <cstdio>

void Log::write(const QString &format, const QVariantList &args)
{
    const QByteArray text = SafeFormat::format(format, args).toUtf8();
    std::fprintf(stderr, "%s\n", text.constData());
    std::fflush(stderr);
}
