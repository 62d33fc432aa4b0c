#pragma once

#include "platform/contacts/SystemContact.h"

#include <QFile>
#include <QList>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

class VCardReader;

// Reads chosen cards of an address book's files again, in full, a piece at
// a time: a list keeps only what it shows of each card, and the cards the
// user marks are read when they are imported. A card is found by its file
// and its number in it (SystemContact's `file` and `card`); a file changed
// since it was listed may give another card there, or none, which the
// caller tells by the names.
class ContactCardReader
{
public:
    // files: the paths by index; cards: (file, card number) pairs.
    ContactCardReader(const QStringList &files, const std::vector<std::pair<int, int>> &cards);
    ~ContactCardReader();
    ContactCardReader(const ContactCardReader &) = delete;
    ContactCardReader &operator=(const ContactCardReader &) = delete;

    bool atEnd() const { return m_next == m_wanted.end() && !m_reader; }
    // Reads about `bytes` more and hands over the chosen cards finished.
    QList<SystemContact> readSome(qint64 bytes);

private:
    bool openNext();

    QStringList m_files;
    std::map<int, std::vector<int>> m_wanted; // card numbers by file, ascending
    std::map<int, std::vector<int>>::iterator m_next;
    int m_file = -1;
    QFile m_current;
    std::unique_ptr<VCardReader> m_reader;
};
