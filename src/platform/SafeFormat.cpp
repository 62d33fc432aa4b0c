/*
 * Walks the format once from left to right, copying plain text and replacing each specifier it can
 * fill. What it cannot fill is copied as written, so no input makes it fail. Inserted text is not
 * scanned again, so a '%' inside an argument stays as it is.
 */
#include "platform/SafeFormat.h"

#include <QDateTime>

namespace {
QString asText(const QVariant &v)
{
    if (!v.isValid())
        return QStringLiteral("(null)");
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(Qt::ISODate);
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return QString::number(v.toDouble());
    return v.toString();
}

bool isWhole(const QVariant &v)
{
    // Asks whether the value converts: the string "12" passes, "x" does not.
    bool ok = false;
    v.toLongLong(&ok);
    return ok;
}
} // namespace

QString SafeFormat::format(const QString &fmt, const QVariantList &args)
{
    QString out;
    out.reserve(fmt.size() + 16);
    int next = 0; // next sequential argument
    const int n = fmt.size();
    int i = 0;
    while (i < n) {
        const QChar c = fmt.at(i);
        if (c != QLatin1Char('%') || i + 1 >= n) {
            out += c;
            ++i;
            continue;
        }
        if (fmt.at(i + 1) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            i += 2;
            continue;
        }
        // Optional position: digits followed by '$'.
        int j = i + 1;
        // Stays -1 without a "digits$" part; "%2$d" gives 1, the index into args.
        int position = -1;
        int k = j;
        while (k < n && fmt.at(k).isDigit() && fmt.at(k).unicode() < 128)
            ++k;
        // Digits without '$' are no position: in "%5d" j stays on the '5', which is then an
        // unknown specifier.
        if (k > j && k < n && fmt.at(k) == QLatin1Char('$')) {
            bool ok = false;
            position = fmt.mid(j, k - j).toInt(&ok) - 1;
            if (!ok || position < 0 || position > 99) {
                out += c;
                ++i;
                continue;
            }
            j = k + 1;
        }
        // Length modifiers l / ll, then the conversion.
        int m = j;
        while (m < n && fmt.at(m) == QLatin1Char('l') && m - j < 2)
            ++m;
        if (m >= n) {
            out += c;
            ++i;
            continue;
        }
        const QChar conv = fmt.at(m);
        // '@' takes no length modifier, so "%l@" stays in the text.
        const bool object = conv == QLatin1Char('@') && m == j;
        const bool whole = conv == QLatin1Char('d') || conv == QLatin1Char('i') || conv == QLatin1Char('u');
        if (!object && !whole) {
            out += c; // unknown specifier: keep it literally
            ++i;
            continue;
        }
        const int index = position >= 0 ? position : next;
        if (index >= args.size() || (whole && !isWhole(args.at(index)))) {
            out += fmt.mid(i, m - i + 1); // no usable argument: keep it
            i = m + 1;
            // The missing or unfit argument is still used up, so later specifiers keep theirs: "%d
            // %@" with "x" and "y" gives "%d y".
            if (position < 0)
                ++next;
            continue;
        }
        out += object ? asText(args.at(index)) : QString::number(args.at(index).toLongLong());
        if (position < 0)
            ++next;
        i = m + 1;
    }
    return out;
}
