/*
 * Holds a card's photo change in memory until the editor saves. The well's callbacks pass a new
 * picture to take() or a removal to remove(), and the resulting name goes to the editor's setter.
 * On saving, writePending() has to run before the record is saved and removeReplaced() after that
 * save succeeded; both compare the name given to load() with the current one to see whether a
 * photo was replaced.
 */
#include "cards/CardPhoto.h"

#include "cards/CardPictures.h"
#include "cards/ImageViewSelected.h"
#include "cards/PictureTaker.h"
#include "platform/Clock.h"
#include "store/FileManager.h"
#include "store/IcloudManager.h"
#include "store/ReleasedPhotos.h"

#include <QPointer>

void CardPhoto::bindWell(ImageViewSelected *well, std::function<void(const QString &)> setPhotoName)
{
    if (!well)
        return;
    auto takeShown = [this, setPhotoName](const QImage &picture) {
        if (const auto name = take(picture); name && setPhotoName)
            setPhotoName(*name);
    };
    well->imageViewClicked = [takeShown](ImageViewSelected *asking) {
        // If the well is destroyed before the answer, the guard turns null and the answer is
        // dropped.
        QPointer<ImageViewSelected> guard(asking);
        PictureTaker::shared().begin(asking, [guard, takeShown](int answer, const QImage &picture) {
            if (!guard || answer != PictureTaker::kAnswerOK || picture.isNull())
                return;
            guard->setImage(picture);
            takeShown(picture);
        });
    };
    well->imageViewChangeFoto = [takeShown](ImageViewSelected *, const QImage &picture, const QUrl &) {
        takeShown(picture);
    };
    well->imageViewDeletedFoto = [this, setPhotoName](ImageViewSelected *) {
        const QString name = remove();
        if (setPhotoName)
            setPhotoName(name);
    };
}

void CardPhoto::load(const QString &photoName)
{
    m_firstName = photoName;
    m_pending.clear();
    m_pendingPicture = QImage();
    m_changed = false;
}

QByteArray CardPhoto::bytesOf(const QImage &picture)
{
    return CardPictures::storedBytes(picture);
}

std::optional<QString> CardPhoto::take(const QImage &picture)
{
    const QByteArray bytes = picture.isNull() ? QByteArray() : bytesOf(picture);
    // Returning before any member is set keeps an earlier waiting picture when this one gives no
    // bytes.
    if (bytes.isEmpty())
        return std::nullopt;
    m_pending = bytes;
    m_pendingPicture = picture;
    m_changed = true;
    const QString existing = FileManager::existPhotoData(bytes);
    if (!existing.isEmpty())
        return existing;
    return Clock::now().toString(QStringLiteral("dd-MM-yyyy HH:mm:ss")) + QStringLiteral(".png");
}

QString CardPhoto::remove()
{
    m_pending.clear();
    m_pendingPicture = QImage();
    // Set although no bytes wait: with "a.png" loaded, writePending("") writes nothing, yet
    // removeReplaced("") still releases "a.png".
    m_changed = true;
    return QString();
}

CardPhoto::Written CardPhoto::writePending(const QString &currentName)
{
    Written out;
    out.name = currentName;
    // The save to come may leave the old photo unnamed: the store keeps
    // its name with that save, so that a crash never leaves it behind.
    if (m_changed && !m_firstName.isEmpty() && m_firstName != currentName)
        ReleasedPhotos::expect({m_firstName});
    if (m_pending.isEmpty())
        return out;
    const auto stored = IcloudManager::saveImageWithData(m_pending, currentName, &out.error);
    if (!stored) {
        out.ok = false;
        // With the loaded name back, removeReplaced() finds nothing replaced and the old file
        // stays; the bytes keep waiting until a later call clears them.
        out.name = m_firstName;
        return out;
    }
    out.name = *stored;
    m_pending.clear();
    m_pendingPicture = QImage();
    return out;
}

void CardPhoto::removeReplaced(const QString &savedName)
{
    // Undo may bring the old photo back: it waits until nothing can.
    if (m_changed && !m_firstName.isEmpty() && m_firstName != savedName)
        ReleasedPhotos::release(m_firstName);
    // The saved name is the baseline for the next change.
    m_firstName = savedName;
    m_changed = false;
    m_pending.clear();
    m_pendingPicture = QImage();
}
