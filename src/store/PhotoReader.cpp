#include "store/PhotoReader.h"

#include "store/EmbeddedThumbnail.h"
#include "store/IcloudManager.h"
#include "store/PhotoThumbnails.h"

#include <QFileInfo>
#include <QMetaObject>
#include <algorithm>
#include <utility>

PhotoReader &PhotoReader::shared()
{
    static PhotoReader reader;
    return reader;
}

PhotoReader::PhotoReader() : m_kept(kKeptKB)
{
    // Two readers: a quick second click need not wait for a whole read
    // before its own begins.
    m_pool.setMaxThreadCount(2);
    m_bringing.setMaxThreadCount(1);
}

PhotoReader::~PhotoReader()
{
    for (const Reading &r : std::as_const(m_reading))
        r.wanted->store(false);
    m_pool.waitForDone();
    m_bringing.waitForDone();
}

QString PhotoReader::keyOf(const QString &name, const QSize &size)
{
    return QStringLiteral("%1x%2/").arg(size.width()).arg(size.height()) + name;
}

std::optional<PhotoReader::Stamp> PhotoReader::stampOf(const QString &name)
{
    const QString path = IcloudManager::photoPath(name);
    if (path.isEmpty())
        return std::nullopt;
    const QFileInfo info(path);
    return Stamp{path, info.size(), info.lastModified()};
}

std::optional<QImage> PhotoReader::now(const QString &name, const QSize &size)
{
    const auto stamp = stampOf(name);
    if (!stamp)
        return QImage();
    const QString key = keyOf(name, size);
    if (const Kept *kept = m_kept.object(key); kept && kept->stamp == *stamp)
        return kept->picture;
    // The thumbnail kept across launches, when the file is unchanged: a
    // small picture of our own making, its header checked before it is
    // decoded. A photo file itself, however small, may declare a picture
    // that takes seconds: it goes to a worker.
    if (stamp->bytes <= PhotoThumbnails::kWorthBytes)
        return std::nullopt;
    auto picture = PhotoThumbnails::read(stamp->path, size);
    if (picture)
        m_kept.insert(key, new Kept{*stamp, *picture}, std::max(1, int(picture->sizeInBytes() / 1024)));
    return picture;
}

void PhotoReader::readAhead(const QString &name, const QSize &size)
{
    if (name.isEmpty() || now(name, size))
        return;
    const QString key = keyOf(name, size);
    if (!m_reading.contains(key))
        start(key, stampOf(name).value_or(Stamp{}), size);
}

PhotoReader::Ticket PhotoReader::read(const QString &name, const QSize &size,
                                      std::function<void(const QImage &)> done,
                                      std::function<void(const QImage &)> standIn)
{
    const Ticket ticket = ++m_next;
    const QString key = keyOf(name, size);
    auto running = m_reading.find(key);
    if (running == m_reading.end()) {
        running = m_reading.insert(key, Reading{});
        start(key, stampOf(name).value_or(Stamp{}), size);
    }
    // A read whose waiters all went may not have begun: wanted again.
    running->wanted->store(true);
    if (standIn && !running->standIn.isNull())
        standIn(running->standIn);
    running->waiters.push_back({ticket, std::move(done), std::move(standIn)});
    return ticket;
}

void PhotoReader::start(const QString &key, const Stamp &stamp, const QSize &size)
{
    Reading &reading = m_reading[key];
    reading.job = ++m_nextJob;
    reading.stamp = stamp;
    reading.size = size;
    reading.wanted = std::make_shared<std::atomic_bool>(true);
    m_pool.start([this, job = reading.job, key, stamp, size, wanted = reading.wanted] {
        const bool decoded = wanted->load();
        // A large file's camera thumbnail stands in while the picture is
        // read (a small one reads about as fast).
        if (decoded && stamp.bytes > PhotoThumbnails::kWorthBytes) {
            const QImage standIn = EmbeddedThumbnail::read(stamp.path, size);
            if (!standIn.isNull())
                QMetaObject::invokeMethod(
                    this, [this, job, key, standIn] { standInArrived(job, key, standIn); },
                    Qt::QueuedConnection);
        }
        PhotoThumbnails::Made made;
        const QImage picture = decoded && !stamp.path.isEmpty() ? pictureOf(stamp, size, &made) : QImage();
        // The thumbnail is kept on the thumbnails' own worker: its keeping
        // (encoded, written, synced to the disk) does not delay the photo.
        PhotoThumbnails::keepLater(stamp.path, made);
        QMetaObject::invokeMethod(
            this, [this, job, key, stamp, decoded, picture] { arrived(job, key, stamp, decoded, picture); },
            Qt::QueuedConnection);
    });
}

QImage PhotoReader::pictureOf(const Stamp &stamp, const QSize &size, PhotoThumbnails::Made *made)
{
    // A large file is read once at the thumbnail's size and the thumbnail
    // kept for the next launch; a size it cannot serve reads the file.
    if (stamp.bytes > PhotoThumbnails::kWorthBytes) {
        *made = PhotoThumbnails::decode(stamp.path);
        if (const auto picture = PhotoThumbnails::serve(made->thumbnail, size))
            return *picture;
    }
    return IcloudManager::readPictureFile(stamp.path, size);
}

void PhotoReader::remember(const QString &name, const QSize &size, const QImage &picture)
{
    const auto stamp = stampOf(name);
    if (!stamp || picture.isNull())
        return;
    const QImage shown = PhotoThumbnails::covering(picture, size);
    m_kept.insert(keyOf(name, size), new Kept{*stamp, shown}, std::max(1, int(shown.sizeInBytes() / 1024)));
}

void PhotoReader::arrived(quint64 job, const QString &key, const Stamp &stamp, bool decoded,
                          const QImage &picture)
{
    if (decoded && !stamp.path.isEmpty())
        m_kept.insert(key, new Kept{stamp, picture}, std::max(1, int(picture.sizeInBytes() / 1024)));
    const auto it = m_reading.find(key);
    if (it == m_reading.end() || it->job != job)
        return;
    if (it->waiters.empty()) {
        m_reading.erase(it);
        return;
    }
    if (!decoded) {
        // Skipped while nobody waited, asked for again since.
        start(key, it->stamp, it->size);
        return;
    }
    const std::vector<Waiter> waiters = std::move(it->waiters);
    m_reading.erase(it);
    for (const Waiter &w : waiters)
        if (w.done)
            w.done(picture);
}

void PhotoReader::standInArrived(quint64 job, const QString &key, const QImage &picture)
{
    const auto it = m_reading.find(key);
    if (it == m_reading.end() || it->job != job)
        return;
    it->standIn = picture;
    const std::vector<Waiter> waiters = it->waiters;
    for (const Waiter &w : waiters)
        if (w.standIn)
            w.standIn(picture);
}

void PhotoReader::cancel(Ticket ticket)
{
    if (ticket == 0)
        return;
    for (Reading &reading : m_reading) {
        const auto before = reading.waiters.size();
        std::erase_if(reading.waiters, [ticket](const Waiter &w) { return w.ticket == ticket; });
        if (reading.waiters.size() == before)
            continue;
        // Nobody waits: a read not yet begun is skipped.
        if (reading.waiters.empty())
            reading.wanted->store(false);
        return;
    }
}

void PhotoReader::show(QObject *owner, const QString &name, const QSize &size,
                       std::function<void(const QImage &)> shown, int place)
{
    if (!owner || !shown)
        return;
    cancelPlace(owner, place);
    if (name.isEmpty()) {
        shown(QImage());
        return;
    }
    // Only what is kept in memory comes at once: a list's rows and a
    // panel's previews ask for many pictures in one event, and even a kept
    // thumbnail's file is read and checked on the worker.
    const auto stamp = stampOf(name);
    if (!stamp) {
        shown(QImage());
        return;
    }
    if (const Kept *kept = m_kept.object(keyOf(name, size)); kept && kept->stamp == *stamp) {
        shown(kept->picture);
        return;
    }
    shown(QImage());
    const auto key = qMakePair(owner, place);
    if (!m_owners.contains(owner)) {
        m_owners.insert(owner);
        connect(owner, &QObject::destroyed, this, [this, owner] {
            m_owners.remove(owner);
            for (auto it = m_places.begin(); it != m_places.end();) {
                if (it.key().first == owner) {
                    cancel(it.value());
                    it = m_places.erase(it);
                } else {
                    ++it;
                }
            }
        });
    }
    // The answer comes queued, never from within read().
    auto asked = std::make_shared<Ticket>(0);
    *asked = read(name, size, [this, key, asked, shown = std::move(shown)](const QImage &picture) {
        const auto it = m_places.constFind(key);
        if (it == m_places.cend() || it.value() != *asked)
            return;
        m_places.erase(it);
        shown(picture);
    });
    m_places.insert(key, *asked);
}

void PhotoReader::cancelPlace(QObject *owner, int place)
{
    const auto it = m_places.find(qMakePair(owner, place));
    if (it == m_places.end())
        return;
    cancel(it.value());
    m_places.erase(it);
}

void PhotoReader::bring(std::function<void()> work)
{
    m_bringing.start(std::move(work));
}

void PhotoReader::clear()
{
    m_kept.clear();
}

void PhotoReader::waitForReads()
{
    m_pool.waitForDone();
    m_bringing.waitForDone();
}
