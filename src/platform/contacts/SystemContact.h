#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

// A value with the label the address book gives it ("Home", "Mobile",
// "HomeFAX", a custom one ...).
struct LabeledValue {
    QString label;
    QString value;
    bool operator==(const LabeledValue &) const = default;
};

struct PostalAddress {
    QString label;
    QString street;
    QString city;
    QString state;
    QString postalCode;
    QString country;
    bool operator==(const PostalAddress &) const = default;
};

// One contact of the system's address book, as a value.
struct SystemContact {
    // The card's UID, or its file (and place in it) for a card without one.
    QString identifier;
    // Where the card is: its file (an index the reader's caller gives) and
    // its number among that file's cards, from 1; so it can be read again.
    int file = -1;
    int card = 0;
    QString givenName;
    QString familyName;
    QString organizationName;
    QString jobTitle;
    // Without a year the birthday falls in the leap year 2000.
    QDate birthday;
    // Bytes that decode as an image; empty otherwise.
    QByteArray imageData;
    QList<LabeledValue> phoneNumbers;
    QList<LabeledValue> emailAddresses;
    QList<LabeledValue> urlAddresses;
    QList<PostalAddress> postalAddresses;
};

// Moved, not copied, as the lists of a large address book grow.
Q_DECLARE_TYPEINFO(LabeledValue, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(PostalAddress, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(SystemContact, Q_RELOCATABLE_TYPE);

// A group card: its members' UIDs. Groups add no contacts.
struct SystemContactGroup {
    QString identifier;
    QString name;
    QStringList memberIdentifiers;
    // Its number among its file's cards, from 1.
    int card = 0;
};
