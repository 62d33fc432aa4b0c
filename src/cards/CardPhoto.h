#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>
#include <optional>

// The photo rules of a card editor: the picture's bytes wait until the
// editor saves; its name is the name of an images-folder file with the same
// bytes, else the date and time ("dd-MM-yyyy HH:mm:ss.png"). Files are
// written just before the save and a replaced file is removed just after it
// (IcloudManager keeps any file a live contact or company names). Nothing is
// written or removed by an edit that is dropped.
class ImageViewSelected;

class CardPhoto
{
public:
    // Wires a well to these rules: a click asks the shared PictureTaker (OK
    // shows and takes its picture; any other answer changes nothing), a
    // pasted or dropped picture is taken, a removed one removed; each new
    // photo name goes to `setPhotoName` (the editor's record or copy).
    void bindWell(ImageViewSelected *well, std::function<void(const QString &)> setPhotoName);

    // The record's photo name when the editor opened (or last saved).
    void load(const QString &photoName);
    // A new picture: its PNG bytes wait; the name for the record's
    // photoName. nullopt (nothing changes) for a null picture.
    std::optional<QString> take(const QImage &picture);
    // The photo removed: nothing waits; the record's photoName becomes "".
    QString remove();

    struct Written {
        bool ok = true;
        // The name the record carries: the stored file's, or, when the write
        // failed, the name it had before.
        QString name;
        QString error;
    };
    // Just before the save: writes the waiting bytes. `currentName` is the
    // name take() gave; the record takes Written::name. Without waiting
    // bytes nothing is written and the name stays.
    Written writePending(const QString &currentName);
    // After a successful save: the replaced file is released (it goes once
    // neither a live record nor Undo can name it); the saved name becomes
    // the first name.
    void removeReplaced(const QString &savedName);

    bool hasPending() const { return !m_pending.isEmpty(); }
    QByteArray pending() const { return m_pending; }
    // The picture whose bytes wait (null when none do).
    QImage pendingPicture() const { return m_pendingPicture; }
    QString firstPhotoName() const { return m_firstName; }
    bool changed() const { return m_changed; }

    // The bytes a picture is stored as (PNG: the same picture always gives
    // the same bytes).
    static QByteArray bytesOf(const QImage &picture);

private:
    QByteArray m_pending;
    QImage m_pendingPicture;
    QString m_firstName;
    bool m_changed = false;
};
