#pragma once

#include "platform/contacts/SystemContact.h"
#include "platform/contacts/VCardReader.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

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
    // Told how many bytes of how many are read; answers false to stop.
    using Progress = std::function<bool(qint64 read, qint64 total)>;

    explicit ContactStore(const QString &root = QString());

    QString root() const { return m_root; }

    // Reads every file, handing each contact (one per UID) to take as it
    // is read, with the detail asked; each contact's `file` indexes files().
    // False when progress stopped it. Any thread; one read per store.
    bool read(VCardReader::Detail detail, const std::function<void(SystemContact &&)> &take,
              const Progress &progress = {});

    // Every contact in full (read first when need be).
    QList<SystemContact> contacts() const;
    // The same, handed over: the store keeps none of them afterwards.
    QList<SystemContact> takeContacts();
    QList<SystemContactGroup> groups() const;
    // What the reading found amiss, one sentence each, in the order of the
    // files: a file not read or without a card ("“big.vcf” is too large to
    // read."), a card cut short, cards glued to the END:VCARD before them
    // or begun inside another card.
    QStringList problems() const;
    // The cards found: the contacts (one per UID), the cards cut short and
    // the group cards.
    int cardsFound() const;
    // Cards left out for their kind (KIND:group and the like).
    int groupCards() const;
    // The .vcf files read, by the contacts' `file`.
    QStringList files() const { return m_files; }

private:
    void load() const;
    bool readFile(int file, const QString &path, const QString &fileName, VCardReader::Detail detail,
                  const std::function<void(SystemContact &&)> &take, const Progress &progress, qint64 &done,
                  qint64 total);

    QString m_root;
    mutable bool m_loaded = false;
    mutable QList<SystemContact> m_contacts;
    QList<SystemContactGroup> m_groups;
    QStringList m_problems;
    QStringList m_files;
    QSet<QString> m_seen;
    int m_cardsFound = 0;
    int m_groupCards = 0;
};
