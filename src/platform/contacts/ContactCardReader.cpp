/*
 * Goes through the wanted files in index order, one open at a time. readSome() opens the next
 * through openNext() when none is open, feeds it to a VCardReader chunk by chunk, and drops that
 * reader at the file's end.
 */
#include "platform/contacts/ContactCardReader.h"

#include "platform/Log.h"
#include "platform/contacts/VCardReader.h"

#include <algorithm>

ContactCardReader::ContactCardReader(const QStringList &files, const std::vector<std::pair<int, int>> &cards)
    : m_files(files)
{
    for (const auto &[file, card] : cards)
        m_wanted[file].push_back(card);
    for (auto &[file, numbers] : m_wanted) {
        // Card numbers end up ascending and single: the pairs (0, 5), (0, 2), (0, 5) leave 2, 5
        // for file 0.
        std::sort(numbers.begin(), numbers.end());
        numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    }
    m_next = m_wanted.begin();
}

ContactCardReader::~ContactCardReader() = default;

bool ContactCardReader::openNext()
{
    while (m_next != m_wanted.end()) {
        // Stepped on before the file is tried, so a skipped one is not tried again.
        const auto [file, numbers] = *m_next++;
        if (file < 0 || file >= m_files.size())
            continue;
        m_current.setFileName(m_files[file]);
        if (!m_current.open(QIODevice::ReadOnly)) {
            // Its cards are not found: the caller tells them.
            Log::line(QStringLiteral("contacts: %@ could not be read again: %@"), m_files[file],
                      m_current.errorString());
            continue;
        }
        m_file = file;
        m_reader = std::make_unique<VCardReader>(m_files[file], VCardReader::Detail::Full, file);
        m_reader->setWanted(numbers);
        return true;
    }
    return false;
}

QList<SystemContact> ContactCardReader::readSome(qint64 bytes)
{
    QList<SystemContact> out;
    if (!m_reader && !openNext())
        return out;
    QByteArray chunk(int(std::min<qint64>(bytes, 4 * 1024 * 1024)), Qt::Uninitialized);
    const qint64 n = m_current.read(chunk.data(), chunk.size());
    if (n > 0) {
        m_reader->addData(QByteArrayView(chunk.constData(), n));
        out = m_reader->takeContacts();
    }
    // The end shows only in a read that gives nothing: 1,500,000 bytes read by 1,000,000 take
    // three calls. So bytes must be above 0, and an empty list alone does not mean atEnd().
    if (n <= 0) {
        // The file's end (or a read error: what was read counts).
        out << m_reader->finish().contacts;
        m_reader.reset();
        m_current.close();
    }
    return out;
}
