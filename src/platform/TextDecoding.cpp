/*
 * Decodes bytes of unknown charset: pure ASCII is taken as it is, other input is tried as UTF-8,
 * and one invalid sequence sends all of it through the Windows-1252 table.
 */
#include "platform/TextDecoding.h"

#include <QStringDecoder>

namespace TextDecoding
{
QString fromWindows1252(QByteArrayView bytes)
{
    static const char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *at = out.data();
    for (const char c : bytes) {
        // Unsigned first, as char may be negative. 0x93 reads high[0x13], U+201C; 0xE9 lies
        // outside the table and stays U+00E9.
        const uchar b = uchar(c);
        *at++ = b >= 0x80 && b < 0xA0 ? QChar(high[b - 0x80]) : QChar(b);
    }
    return out;
}

QString fromUtf8OrWindows1252(QByteArrayView bytes)
{
    bool ascii = true;
    for (const char c : bytes) {
        if (uchar(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return QString::fromLatin1(bytes);
    // Stateless makes a sequence cut off at the end an error too.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    return utf8.hasError() ? fromWindows1252(bytes) : text;
}
} // namespace TextDecoding
