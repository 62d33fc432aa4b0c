#pragma once

#include "platform/contacts/SystemContact.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

// Reads vCard 2.1, 3.0 and 4.0 text as address books write it: lines ended
// by LF, CRLF or CR CR LF; unfolding and quoted-printable soft breaks (at the
// byte level, so a fold inside a character joins it again); item groups
// ("item1.TEL" with its "item1.X-ABLabel"); bare 2.1 parameters; quoted and
// comma-separated TYPE lists; escapes; QUOTED-PRINTABLE and CHARSET; text
// without a CHARSET that is not UTF-8 as Windows-1252; UTF-16 (LE or BE) and
// UTF-8 files with their byte-order mark, and UTF-16 without one (told by the
// zero bytes of its BEGIN:VCARD); base64 and data: photos; 2.1 AGENT cards
// nested in a card (skipped). A photo by URI is no photo: nothing is fetched.
//
// Damaged text as exporters write it: an END:VCARD with the next card's
// BEGIN:VCARD glued to it on one line ends one card and begins the next; a
// bare BEGIN:VCARD inside an open card begins a card of its own, and the
// card around it goes on after the inner one's END:VCARD. Of two KIND lines
// the first counts (RFC 6350 allows one).
//
// The text is read as it comes (addData), so a large file never has to be
// in memory whole. A card that the end of the text cuts short is not given
// as a contact but named among the cut cards; a card cut short by a card
// begun inside it is given with what it had. Outside input: whatever it
// holds, reading ends and gives what it could.
class VCardReader
{
public:
    // A card that ends before its END:VCARD: its place among the file's
    // cards (from 1) and its FN, or its given and family name, when read.
    struct CutCard {
        int number = 0;
        QString name;
        bool operator==(const CutCard &) const = default;
    };
    struct Result {
        QList<SystemContact> contacts;
        QList<SystemContactGroup> groups;
        // Every card but an AGENT's: contacts, groups and cut ones.
        int cards = 0;
        QList<CutCard> cutCards;
        // Cards begun on the line of the END:VCARD before them.
        int gluedCards = 0;
        // Cards begun inside another card without an AGENT before them.
        int nestedCards = 0;
    };

    // What a contact is read with: everything, or only what a list of the
    // contacts shows (UID, names, KIND and the photo's bytes, not checked as
    // an image), which reads a large file faster and keeps far less.
    enum class Detail { Full, Names };

    // The longest property kept, folded lines joined; a longer one (a huge
    // photo) is dropped and the rest of its card read.
    static constexpr qsizetype MaxPropertySize = 32 * 1024 * 1024;
    // A photo whose decoded image would take more is no photo.
    static constexpr int PhotoDecodeLimitMiB = 64;

    // source names the cards without UID ("file#index"); file is put in
    // every contact's `file`.
    explicit VCardReader(const QString &source = QString(), Detail detail = Detail::Full, int file = -1);
    ~VCardReader();
    VCardReader(const VCardReader &) = delete;
    VCardReader &operator=(const VCardReader &) = delete;

    // The next bytes of the text; a chunk may end anywhere, inside a line
    // or a character too.
    void addData(QByteArrayView bytes);
    // Only the cards with these numbers (ascending) are given as contacts;
    // the others are passed over. Set before the first addData.
    void setWanted(std::vector<int> cardNumbers);
    // The contacts read so far, handed over; finish() gives the rest.
    QList<SystemContact> takeContacts();

    // A piece of a text read apart from the text before it, from a card of
    // its own on: its cards are numbered from 1, and a card without UID
    // (contact or group) is given no identifier, for the caller to name as
    // it numbers the pieces' cards on. Set before the first addData.
    void readAsPiece();
    // Whether no card is open here (nor an AGENT's card): what follows may
    // then be read by a reader of its own. Call only where the text goes
    // on with a BEGIN:VCARD line: the line before it is ended as that line
    // would end it.
    bool endsBetweenCards();
    // The end of the text: a card still open is cut short. The reader is
    // spent afterwards.
    Result finish();

    // All of a text at once.
    static Result read(const QByteArray &bytes, const QString &source = QString());

    // The label of a property from its TYPE values when the item group has
    // no label of its own: CELL "Mobile", MAIN "Main", HOME+FAX "HomeFAX",
    // WORK+FAX "WorkFAX", PAGER "Pager", HOME "Home", WORK "Work", a type
    // equal to a seeded label word's letters that word, else "Other".
    static QString labelOfTypes(const QStringList &types);
    // The date of a BDAY value: YYYY-MM-DD, YYYYMMDD, --MMDD or --MM-DD (no
    // year: 2000); a time after it is ignored. Invalid when unreadable.
    static QDate dateOfBirthday(const QString &value);

private:
    struct State;
    std::unique_ptr<State> d;
};
