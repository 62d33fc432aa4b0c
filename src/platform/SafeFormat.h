#pragma once

#include <QString>
#include <QVariantList>

// Fills a format taken from a string table. Understands %@ (any value as
// text), %d %i %ld %lld %u %lu %llu (whole numbers), %% and the positional
// forms %1$@ / %2$d. Anything else, and a specifier without an argument,
// stays in the text as written. Never handed to printf.
class SafeFormat {
public:
    static QString format(const QString &format, const QVariantList &args);

    template <class... Args> static QString fill(const QString &fmt, const Args &...args)
    {
        return format(fmt, QVariantList{QVariant::fromValue(args)...});
    }
};
