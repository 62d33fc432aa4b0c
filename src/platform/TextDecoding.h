#pragma once

#include <QByteArrayView>
#include <QString>

// Text other programs wrote without naming its charset.
namespace TextDecoding
{
// Windows-1252: Latin-1 but for 0x80-0x9F (the five unassigned bytes stay
// the C1 controls, as decoders commonly keep them).
QString fromWindows1252(QByteArrayView bytes);
// UTF-8 when it is valid UTF-8, else the 8-bit Windows-1252 of older
// programs (a superset of Latin-1 in every printable character), so no
// letter is lost.
QString fromUtf8OrWindows1252(QByteArrayView bytes);
} // namespace TextDecoding
