#pragma once

#include "store/PhotoThumbnails.h"

#include <QCache>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The photos the card panels show, read at the size of their well: from
// the thumbnail kept across launches (PhotoThumbnails) at once, else on a
// worker thread through PictureReader (a camera's picture takes far longer
// than a frame to decode, and a file's size says nothing of what its header
// asks), which keeps the thumbnail; what was read is kept in memory too, so
// that going back to a contact shows its photo at once. A kept picture
// counts only while its file is unchanged (same size and time of change).
// No photo file is decoded on the thread that asks: it is the one way a
// picture reaches the screen (panels' wells, the small photos of rows,
// chips and previews), and pictures the user brings (a paste, a drop, a
// choice) are read on its own worker too. Its workers are its own, never
// Qt's global pool that the window's painting shares.
class PhotoReader : public QObject
{
    Q_OBJECT
public:
    using Ticket = quint64;

    static PhotoReader &shared();
    ~PhotoReader() override;

    // The picture of the photo file `name` covering `size`, when it is kept
    // in memory or its thumbnail is kept; a null picture when the name
    // names no file. nullopt when the file must be read on a worker: ask
    // with read().
    std::optional<QImage> now(const QString &name, const QSize &size);
    // Begins what read() would do before anyone asks, so that a panel's
    // read overlaps the making of the panel itself: a picture that now()
    // serves is kept at once, a large file starts on a worker and is kept
    // when it arrives (a read() meanwhile joins it).
    void readAhead(const QString &name, const QSize &size);
    // Reads the photo on a worker and hands the picture (null for none or
    // one refused) to `done` on this thread, unless cancelled before. Two
    // asks for the same file and size share one read. Before it, a large
    // file's embedded camera thumbnail (EmbeddedThumbnail), read on the
    // worker too, goes to `standIn` when there is one fit to stand in.
    Ticket read(const QString &name, const QSize &size, std::function<void(const QImage &)> done,
                std::function<void(const QImage &)> standIn = {});
    // `done` of the ticket is never called; a read nobody waits for any
    // more is not started.
    void cancel(Ticket ticket);

    // What a widget asks: `shown` gets the picture of the photo `name`
    // scaled and cut to cover `size` at once when it is kept in memory, else
    // a null picture at once (the stand-in shows) and the picture once read
    // on a worker (null again for none, or one refused): no file is read on
    // the asking thread. Nothing comes once `owner` is gone or
    // has asked again for the same `place` (a list's row, a preview).
    void show(QObject *owner, const QString &name, const QSize &size,
              std::function<void(const QImage &)> shown, int place = 0);
    // Runs `work` on the worker that reads what the user brings (one at a
    // time: a large picture read row by row may take seconds).
    void bring(std::function<void()> work);

    // The picture an editor just wrote as the photo file `name` (it shows
    // it already), kept at `size` so that the panel need not read it back.
    void remember(const QString &name, const QSize &size, const QImage &picture);

    // What is kept, in kilobytes of decoded pictures.
    static constexpr int kKeptKB = 24 * 1024;

    // Whether no read is under way or waits for its result's delivery.
    bool idle() const { return m_reading.isEmpty(); }

    // Drops what is kept (the images folder changed).
    void clear();
    // Blocks until no read runs (tests, the end of the app).
    void waitForReads();

private:
    PhotoReader();
    struct Stamp {
        QString path;
        qint64 bytes = 0;
        QDateTime changed;
        bool operator==(const Stamp &) const = default;
    };
    struct Kept {
        Stamp stamp;
        QImage picture;
    };
    struct Waiter {
        Ticket ticket;
        std::function<void(const QImage &)> done;
        std::function<void(const QImage &)> standIn;
    };
    struct Reading {
        quint64 job = 0;
        Stamp stamp;
        QSize size;
        std::shared_ptr<std::atomic_bool> wanted = std::make_shared<std::atomic_bool>(true);
        std::vector<Waiter> waiters;
        QImage standIn; // the embedded thumbnail, once the worker found it
    };
    static QString keyOf(const QString &name, const QSize &size);
    static std::optional<Stamp> stampOf(const QString &name);
    // On a worker: the picture of a large file, through its thumbnail
    // (`made`: the thumbnail to keep, when one was decoded).
    static QImage pictureOf(const Stamp &stamp, const QSize &size, PhotoThumbnails::Made *made);
    void start(const QString &key, const Stamp &stamp, const QSize &size);
    void arrived(quint64 job, const QString &key, const Stamp &stamp, bool decoded, const QImage &picture);
    void standInArrived(quint64 job, const QString &key, const QImage &picture);

    QCache<QString, Kept> m_kept;
    QHash<QString, Reading> m_reading;
    void cancelPlace(QObject *owner, int place);

    QThreadPool m_pool;
    QThreadPool m_bringing;
    QHash<QPair<QObject *, int>, Ticket> m_places;
    QSet<QObject *> m_owners; // those whose end cancels their places
    Ticket m_next = 0;
    quint64 m_nextJob = 0;
};
