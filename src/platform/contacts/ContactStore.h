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
    // Files larger than this are skipped (and logged).
    static constexpr qint64 MaxFileSize = 4 * 1024 * 1024;

    explicit ContactStore(const QString &root = QString());

    QString root() const { return m_root; }
    QList<SystemContact> contacts() const;
    QList<SystemContactGroup> groups() const;

private:
    void load() const;

    QString m_root;
    mutable bool m_loaded = false;
    mutable QList<SystemContact> m_contacts;
    mutable QList<SystemContactGroup> m_groups;
};
