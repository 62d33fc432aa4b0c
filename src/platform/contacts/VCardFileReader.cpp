#include "platform/contacts/VCardFileReader.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <future>

namespace
{
bool isEndLine(QByteArrayView line)
{
    while (line.endsWith('\r'))
        line.chop(1);
    return line.size() == 9 && line.compare("END:VCARD", Qt::CaseInsensitive) == 0;
}

// Where the last card of the text begins on a line of its own after an
// END:VCARD line, or 0.
qsizetype lastCardStart(const QByteArray &text)
{
    static const QByteArrayView begin("\nBEGIN:VCARD");
    for (qsizetype at = text.lastIndexOf(begin); at > 0; at = text.lastIndexOf(begin, at - 1)) {
        const qsizetype line = text.lastIndexOf('\n', at - 1) + 1;
        if (isEndLine(QByteArrayView(text).sliced(line, at - line)))
            return at + 1;
    }
    return 0;
}
} // namespace

struct VCardFileReader::Piece {
    QByteArray bytes;
    bool atCard = false;     // begins with a card of its own
    bool endsAtCard = false; // the text goes on with a BEGIN:VCARD line
    // Read apart (when it begins with a card): its reader, and whether no
    // card is open at its end.
    std::unique_ptr<VCardReader> reader;
    bool endsBetweenCards = false;
    std::promise<void> read;
    std::future<void> done = read.get_future();

    void readApart(const QString &source, VCardReader::Detail detail, int file)
    {
        reader = std::make_unique<VCardReader>(source, detail, file);
        reader->readAsPiece();
        reader->addData(bytes);
        endsBetweenCards = endsAtCard && reader->endsBetweenCards();
        read.set_value();
    }
};

VCardFileReader::VCardFileReader(const QString &source, VCardReader::Detail detail, int file,
                                 qsizetype pieceSize)
    : m_source(source), m_detail(detail), m_file(file), m_pieceSize(pieceSize)
{
}

VCardFileReader::~VCardFileReader()
{
    if (m_pool) {
        // Stopped: the pieces not begun are not read.
        m_pool->clear();
        m_pool->waitForDone();
    }
}

void VCardFileReader::addData(QByteArrayView bytes)
{
    m_pending.append(bytes);
    if (m_pending.size() < m_pieceSize)
        return;
    if (const qsizetype cut = lastCardStart(m_pending); cut > 0) {
        startPiece(cut, true);
    } else if (m_pending.size() >= 8 * m_pieceSize) {
        // No card begins after an END:VCARD line in all this text: it is
        // cut at a line's end and read on by the reader before it.
        const qsizetype lineEnd = m_pending.lastIndexOf('\n') + 1;
        startPiece(lineEnd > 0 ? lineEnd : m_pending.size(), false);
    }
}

void VCardFileReader::startPiece(qsizetype size, bool endsAtCard)
{
    auto piece = std::make_shared<Piece>();
    piece->atCard = std::exchange(m_pendingAtCard, endsAtCard);
    piece->endsAtCard = endsAtCard;
    // The rest goes on in a buffer of a piece already read: fresh memory
    // for every piece would be written into page by page anew.
    QByteArray rest;
    if (!m_spare.empty()) {
        rest = std::move(m_spare.back());
        m_spare.pop_back();
    } else {
        rest.reserve(2 * m_pieceSize);
    }
    rest.append(QByteArrayView(m_pending).sliced(size));
    piece->bytes = std::move(m_pending);
    piece->bytes.truncate(size);
    m_pending = std::move(rest);
    if (piece->atCard) {
        if (!m_pool) {
            m_pool = std::make_unique<QThreadPool>();
            m_pool->setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 4));
        }
        m_pool->start([piece, source = m_source, detail = m_detail, file = m_file] {
            piece->readApart(source, detail, file);
        });
    }
    m_pieces.push_back(std::move(piece));
    // A few pieces ahead of the one taken: memory stays at a few pieces.
    while (m_pieces.size() > size_t(2 * (m_pool ? m_pool->maxThreadCount() : 1) + 1))
        takePiece();
}

void VCardFileReader::takePiece()
{
    std::shared_ptr<Piece> piece = std::move(m_pieces.front());
    m_pieces.pop_front();
    if (piece->atCard)
        piece->done.wait();
    if (piece->atCard && (!m_reader || m_readerEndsBetweenCards)) {
        endReader();
        m_reader = std::move(piece->reader);
        m_readerEndsBetweenCards = piece->endsBetweenCards;
    } else {
        // Inside a card (or in UTF-16 text): the reader before reads on.
        if (!m_reader) {
            m_reader = std::make_unique<VCardReader>(m_source, m_detail, m_file);
            m_reader->readAsPiece();
        }
        m_reader->addData(piece->bytes);
        m_readerEndsBetweenCards = piece->endsAtCard && m_reader->endsBetweenCards();
    }
    take(m_reader->takeContacts());
    piece->bytes.truncate(0);
    if (m_spare.size() < 2)
        m_spare.push_back(std::move(piece->bytes));
}

void VCardFileReader::take(QList<SystemContact> contacts)
{
    for (SystemContact &c : contacts) {
        c.card += m_cardsBefore;
        if (c.identifier.isEmpty())
            c.identifier = m_source + QLatin1Char('#') + QString::number(c.card - 1);
    }
    if (m_result.contacts.isEmpty())
        m_result.contacts = std::move(contacts);
    else
        m_result.contacts << std::move(contacts);
}

void VCardFileReader::endReader()
{
    if (!m_reader)
        return;
    VCardReader::Result read = m_reader->finish();
    m_reader.reset();
    take(std::move(read.contacts));
    for (SystemContactGroup &g : read.groups) {
        g.card += m_cardsBefore;
        if (g.identifier.isEmpty())
            g.identifier = m_source + QLatin1Char('#') + QString::number(g.card - 1);
        m_result.groups << std::move(g);
    }
    for (VCardReader::CutCard &cut : read.cutCards) {
        cut.number += m_cardsBefore;
        m_result.cutCards << std::move(cut);
    }
    m_result.cards += read.cards;
    m_result.gluedCards += read.gluedCards;
    m_result.nestedCards += read.nestedCards;
    m_cardsBefore += read.cards;
}

QList<SystemContact> VCardFileReader::takeContacts()
{
    return std::exchange(m_result.contacts, {});
}

VCardReader::Result VCardFileReader::finish()
{
    if (m_pieces.empty() && !m_reader) {
        // A small text: read here, at once.
        auto piece = std::make_shared<Piece>();
        piece->bytes = std::exchange(m_pending, QByteArray());
        piece->readApart(m_source, m_detail, m_file);
        m_reader = std::move(piece->reader);
    } else {
        if (!m_pending.isEmpty())
            startPiece(m_pending.size(), false);
        while (!m_pieces.empty())
            takePiece();
    }
    endReader();
    return std::exchange(m_result, {});
}
