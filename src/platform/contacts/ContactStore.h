#pragma once

#include "platform/contacts/SystemContact.h"

#include <QList>
#include <QSet>
#include <QString>

// The system's address book: the contacts folder and each of its
// sub-folders are containers of .vcf files (one contact each, or a whole
// address book in one file). Contacts are unified by UID (a card without one
// by its file and place); group cards add none. Without access there are
// none. Files are read as they stream in, so a large export never has to be
// in memory whole.
class ContactStore
{
public:
    // Files larger than this are skipped (logged, and told by problems()).
    static constexpr qint64 MaxFileSize = qint64(512) * 1024 * 1024;

    explicit ContactStore(const QString &root = QString());

    QString root() const { return m_root; }
    QList<SystemContact> contacts() const;
    // The contacts handed over (read first when need be): the store keeps
    // none of them afterwards, so a large address book is not held twice.
    QList<SystemContact> takeContacts();
    QList<SystemContactGroup> groups() const;
    // One sentence per file that was not read or holds no card, and per card
    // left out for being cut short ("“big.vcf” is too large to read."), in
    // the order of the files.
    QStringList problems() const;
    // The contact cards found: the contacts (one per UID) and the cards cut
    // short; group cards are not counted.
    int cardsFound() const;

private:
    void load() const;
    void readFile(const QString &path, const QString &fileName, QSet<QString> &seen) const;

    QString m_root;
    mutable bool m_loaded = false;
    mutable QList<SystemContact> m_contacts;
    mutable QList<SystemContactGroup> m_groups;
    mutable QStringList m_problems;
    mutable int m_cardsFound = 0;
};
