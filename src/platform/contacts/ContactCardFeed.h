#pragma once

#include "platform/contacts/SystemContact.h"

#include <QList>
#include <QStringList>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// Reads chosen cards of an address book's files again, in full, on a thread
// of its own (a ContactCardReader there), a few pieces ahead of the caller:
// an import makes and saves the contacts of one piece while the next ones
// are read. The cards come in the order ContactCardReader gives them; at
// most `ahead` pieces wait to be taken, so memory stays small whatever the
// book's size.
class ContactCardFeed
{
public:
    // files: the paths by index; cards: (file, card number) pairs; piece:
    // about how many bytes are read for one piece.
    ContactCardFeed(const QStringList &files, const std::vector<std::pair<int, int>> &cards, qint64 piece,
                    int ahead = 8);
    // Stops the reading (at the end of the piece under way) and waits for it.
    ~ContactCardFeed();
    ContactCardFeed(const ContactCardFeed &) = delete;
    ContactCardFeed &operator=(const ContactCardFeed &) = delete;

    // Every chosen card read and taken.
    bool atEnd() const;
    // The next piece's cards (possibly none: a piece may hold no chosen
    // card); waits up to waitMs for one when none is ready. Empty too at the
    // end.
    QList<SystemContact> take(int waitMs);
    // A piece taken, once used: let go on the reading thread, which made
    // its cards, so their memory goes back to that thread's heap without a
    // lock this thread and the reading one would both take.
    void giveBack(QList<SystemContact> &&piece);

private:
    void run(QStringList files, std::vector<std::pair<int, int>> cards, qint64 piece);

    const size_t m_ahead;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QList<SystemContact>> m_pieces;
    std::vector<QList<SystemContact>> m_spent; // given back, let go by the reading thread
    bool m_done = false;
    bool m_stop = false;
    std::thread m_thread;
};
