#pragma once

#include "platform/contacts/SystemContact.h"

#include <QList>
#include <QString>

// The system's address book: the contacts folder and each of its
// sub-folders are containers of .vcf files (one contact each, several cards
// per file read too). Contacts are unified by UID (a card without one by its
// file); group cards add none. Without access there are none.
class ContactStore
{
public:
    // Files larger than this are skipped (logged, and told by problems()).
    static constexpr qint64 MaxFileSize = 4 * 1024 * 1024;

    explicit ContactStore(const QString &root = QString());

    QString root() const { return m_root; }
    QList<SystemContact> contacts() const;
    QList<SystemContactGroup> groups() const;
    // One sentence per file that was not read ("“big.vcf” is too large to
    // read."), by file name.
    QStringList problems() const;

private:
    void load() const;

    QString m_root;
    mutable bool m_loaded = false;
    mutable QList<SystemContact> m_contacts;
    mutable QList<SystemContactGroup> m_groups;
    mutable QStringList m_problems;
};
