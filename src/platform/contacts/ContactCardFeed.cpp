/*
 * Passes pieces of contacts between a reading thread and a caller. run() queues what it reads in
 * m_pieces, take() removes it, and giveBack() returns used pieces through m_spent for run() to
 * destroy. One mutex guards both queues and the flags, and m_changed wakes either side.
 */
#include "platform/contacts/ContactCardFeed.h"

#include "platform/contacts/ContactCardReader.h"

#include <chrono>

ContactCardFeed::ContactCardFeed(const QStringList &files, const std::vector<std::pair<int, int>> &cards,
                                 qint64 piece, int ahead)
    : m_ahead(size_t(std::max(1, ahead)))
{
    m_thread = std::thread(&ContactCardFeed::run, this, files, cards, piece);
}

ContactCardFeed::~ContactCardFeed()
{
    {
        const std::lock_guard lock(m_mutex);
        // Set under the lock, so that run() cannot miss it between testing its condition and going
        // to sleep.
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void ContactCardFeed::run(QStringList files, std::vector<std::pair<int, int>> cards, qint64 piece)
{
    ContactCardReader reader(files, cards);
    std::vector<QList<SystemContact>> spent;
    while (!reader.atEnd()) {
        bool room = false;
        {
            std::unique_lock lock(m_mutex);
            // Returned pieces wake the thread even when the queue is full: with 8 of 8 waiting it
            // frees them, finds no room and waits again.
            m_changed.wait(lock, [this] { return m_stop || m_pieces.size() < m_ahead || !m_spent.empty(); });
            if (m_stop)
                break;
            std::swap(spent, m_spent);
            room = m_pieces.size() < m_ahead;
        }
        spent.clear();
        if (!room)
            continue;
        QList<SystemContact> read = reader.readSome(piece);
        if (read.isEmpty())
            continue;
        {
            const std::lock_guard lock(m_mutex);
            m_pieces.push_back(std::move(read));
        }
        m_changed.notify_all();
    }
    {
        const std::lock_guard lock(m_mutex);
        m_done = true;
        std::swap(spent, m_spent);
    }
    m_changed.notify_all();
}

void ContactCardFeed::giveBack(QList<SystemContact> &&piece)
{
    if (piece.isEmpty())
        return;
    {
        const std::lock_guard lock(m_mutex);
        // Once the reading ended, let go here.
        if (m_done)
            return;
        m_spent.push_back(std::move(piece));
    }
    m_changed.notify_all();
}

bool ContactCardFeed::atEnd() const
{
    const std::lock_guard lock(m_mutex);
    return m_done && m_pieces.empty();
}

QList<SystemContact> ContactCardFeed::take(int waitMs)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::milliseconds(std::max(0, waitMs)),
                       [this] { return m_done || !m_pieces.empty(); });
    // Pieces without cards are not queued, so empty here means the wait ran out or the reading
    // ended; atEnd() tells which.
    if (m_pieces.empty())
        return {};
    QList<SystemContact> piece = std::move(m_pieces.front());
    m_pieces.pop_front();
    lock.unlock();
    m_changed.notify_all();
    return piece;
}
