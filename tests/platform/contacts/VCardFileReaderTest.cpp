#include "platform/contacts/VCardFileReader.h"

#include <QStringEncoder>
#include <gtest/gtest.h>

namespace
{
// Pieces this small split the texts below in dozens of places.
constexpr qsizetype kPiece = 4096;

QByteArray card(int i)
{
    const QByteArray n = QByteArray::number(i);
    // A card in three without UID (named by its place), a group card now
    // and then.
    QByteArray out = "BEGIN:VCARD\r\nVERSION:3.0\r\n";
    if (i % 3 != 0)
        out += "UID:u" + n + "\r\n";
    if (i % 41 == 0)
        out += "KIND:group\r\nFN:Group " + n + "\r\n";
    return out + "N:F" + n + ";G" + n + ";;;\r\nTEL:" + n + "\r\nEND:VCARD\r\n";
}

QByteArray cards(int from, int count)
{
    QByteArray out;
    for (int i = from; i < from + count; ++i)
        out += card(i);
    return out;
}

// Everything a reader gives, in order, a line each.
std::string described(const VCardReader::Result &r, const QList<SystemContact> &before)
{
    QStringList out{
        QStringLiteral("cards %1 glued %2 nested %3").arg(r.cards).arg(r.gluedCards).arg(r.nestedCards)};
    for (const QList<SystemContact> *list : {&before, &r.contacts})
        for (const SystemContact &c : *list)
            out << QStringLiteral("%1 %2 #%3 %4/%5 %6 tel %7")
                       .arg(c.identifier)
                       .arg(c.file)
                       .arg(c.card)
                       .arg(c.givenName, c.familyName)
                       .arg(c.imageData.size())
                       .arg(c.phoneNumbers.value(0).value);
    for (const SystemContactGroup &g : r.groups)
        out << QStringLiteral("group %1 #%2 %3").arg(g.identifier).arg(g.card).arg(g.name);
    for (const VCardReader::CutCard &cut : r.cutCards)
        out << QStringLiteral("cut #%1 %2").arg(cut.number).arg(cut.name);
    return out.join(QLatin1Char('\n')).toStdString();
}
} // namespace

// A text cut into pieces read side by side gives what one reader gives: the
// same contacts, numbers, identifiers and counts in the same order, however
// its damage falls across the pieces (a card open around many others, an
// AGENT's card holding many, a soft break taking an END:VCARD line, glued
// and cut cards, UTF-16, a long stretch without a card boundary).
TEST(VCardFileReader, PiecesReadSideBySideGiveWhatOneReaderGives)
{
    QByteArray glued = cards(0, 300);
    glued.replace("END:VCARD\r\nBEGIN:VCARD", "END:VCARDBEGIN:VCARD");
    const QByteArray softBreak = "BEGIN:VCARD\r\nN:Soft;Sue\r\nNOTE;ENCODING=QUOTED-PRINTABLE:a=\r\n"
                                 "END:VCARD\r\n" +
                                 cards(9000, 200) + "END:VCARD\r\n";
    QByteArray longLines = "BEGIN:VCARD\r\nN:Long;Lou\r\nNOTE:x";
    for (int i = 0; i < 20 * kPiece / 70; ++i)
        longLines += "\r\n " + QByteArray(68, 'x');
    longLines += "\r\nEND:VCARD\r\n";
    QStringEncoder toUtf16(QStringEncoder::Utf16LE);
    const QByteArray utf16 = toUtf16.encode(QString::fromLatin1(cards(0, 500)));

    struct Case {
        const char *what;
        QByteArray text;
    };
    const Case cases[] = {
        {"plain", cards(0, 2000)},
        {"utf-8 mark, cut at the end", "\xEF\xBB\xBF" + cards(0, 1500) + "BEGIN:VCARD\r\nN:Cut;Cy\r\n"},
        {"a card around many", cards(0, 200) + "BEGIN:VCARD\r\nN:Outer;Otto\r\n" + cards(200, 600) +
                                   "TEL:99\r\nEND:VCARD\r\n" + cards(800, 400)},
        {"an AGENT's card holding many",
         cards(0, 200) + "BEGIN:VCARD\r\nN:Boss;Bea\r\nAGENT:\r\nBEGIN:VCARD\r\nN:Agent;Al\r\n" +
             cards(200, 600) + "END:VCARD\r\nTEL:98\r\nEND:VCARD\r\n" + cards(800, 400)},
        {"glued, soft break, never ended", cards(0, 200) + glued + softBreak + cards(9200, 300) +
                                               "BEGIN:VCARD\r\nN:Open;Ola\r\n" + cards(9500, 300)},
        {"no boundary for long", cards(0, 100) + longLines + cards(100, 300)},
        {"utf-16 without a mark", utf16},
        {"empty", QByteArray()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (VCardReader::Detail detail : {VCardReader::Detail::Names, VCardReader::Detail::Full}) {
            VCardReader one(QStringLiteral("f.vcf"), detail, 3);
            one.addData(c.text);
            const std::string expected = described(one.finish(), {});
            // In chunks as a file is read, one not a multiple of the other.
            for (qsizetype chunk : {qsizetype(1000), qsizetype(3 * kPiece + 7)}) {
                VCardFileReader pieces(QStringLiteral("f.vcf"), detail, 3, kPiece);
                QList<SystemContact> taken;
                for (qsizetype at = 0; at < c.text.size(); at += chunk) {
                    pieces.addData(QByteArrayView(c.text).sliced(at, std::min(chunk, c.text.size() - at)));
                    taken << pieces.takeContacts();
                }
                EXPECT_EQ(described(pieces.finish(), taken), expected) << chunk;
            }
        }
    }
}
