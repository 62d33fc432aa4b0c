#pragma once

#include "platform/contacts/VCardReader.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <deque>
#include <memory>
#include <vector>

class QThreadPool;

// Reads the text of one address book file as one VCardReader would, giving
// the same contacts, numbers and counts in the same order, but a large text
// is cut into pieces where a card begins after an END:VCARD line and the
// pieces are read side by side on a few threads. A piece is read apart
// only when the text before it ends between cards; else (a card around
// it, an AGENT's card, UTF-16 text) it is read on by the reader before it,
// on the caller's thread. A small text is read on the caller's thread.
class VCardFileReader
{
public:
    // The bytes of a text this large or more are read in pieces.
    static constexpr qsizetype PieceSize = 4 * 1024 * 1024;

    // As VCardReader's (a full reader, no wanted cards); pieceSize for
    // tests.
    VCardFileReader(const QString &source, VCardReader::Detail detail, int file,
                    qsizetype pieceSize = PieceSize);
    ~VCardFileReader();
    VCardFileReader(const VCardFileReader &) = delete;
    VCardFileReader &operator=(const VCardFileReader &) = delete;

    void addData(QByteArrayView bytes);
    // The contacts read so far in the text's order, handed over.
    QList<SystemContact> takeContacts();
    // The end of the text (waits for the pieces being read).
    VCardReader::Result finish();

private:
    struct Piece;
    void startPiece(qsizetype size, bool atCard);
    void takePiece();
    void take(QList<SystemContact> contacts);
    void endReader();

    QString m_source;
    VCardReader::Detail m_detail;
    int m_file;
    qsizetype m_pieceSize;
    QByteArray m_pending;
    bool m_pendingAtCard = true;                 // m_pending starts a card of its own
    std::vector<QByteArray> m_spare;             // emptied buffers of pieces read
    std::deque<std::shared_ptr<Piece>> m_pieces; // being read, in order
    std::unique_ptr<QThreadPool> m_pool;
    // The reader of the last piece taken, read on by the pieces that cannot
    // be read apart; its cards follow m_cardsBefore others.
    std::unique_ptr<VCardReader> m_reader;
    bool m_readerEndsBetweenCards = false;
    int m_cardsBefore = 0;
    VCardReader::Result m_result;
};
