#pragma once

#include "platform/contacts/SystemContact.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Reads vCard 2.1, 3.0 and 4.0 text: unfolding (and quoted-printable soft
// breaks), item groups ("item1.TEL" with its "item1.X-ABLabel"), bare 2.1
// parameters, escapes, QUOTED-PRINTABLE with CHARSET, base64 and data: photos.
// A photo by URI is no photo: nothing is fetched. Outside input: whatever it
// holds, reading ends and gives what it could.
class VCardReader
{
public:
    struct Result {
        QList<SystemContact> contacts;
        QList<SystemContactGroup> groups;
    };

    // source names the cards without UID ("file#index").
    static Result read(const QByteArray &bytes, const QString &source = QString());

    // The label of a property from its TYPE values when the item group has
    // no label of its own: CELL "Mobile", MAIN "Main", HOME+FAX "HomeFAX",
    // WORK+FAX "WorkFAX", PAGER "Pager", HOME "Home", WORK "Work", a type
    // equal to a seeded label word's letters that word, else "Other".
    static QString labelOfTypes(const QStringList &types);
    // The date of a BDAY value: YYYY-MM-DD, YYYYMMDD, --MMDD or --MM-DD (no
    // year: 2000); a time after it is ignored. Invalid when unreadable.
    static QDate dateOfBirthday(const QString &value);
};
