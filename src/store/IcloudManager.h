#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

// The cloud container (present only when the folder named by
// QUILLMATE_CLOUD_DIR exists), the images folder of the store in use and the
// photo files in it. Photo names are plain file names: no "/", no "." or
// ".." and no leading dot; any other name is refused.
class IcloudManager
{
public:
    // True when the cloud container folder exists.
    static bool connectIcloud();
    // The container folder (QUILLMATE_CLOUD_DIR), empty when there is none.
    static QString containerPath();
    // -1 sample store active; 0 user's store with a container; 1 without.
    static int stateDB();

    static QString localImagesUrl();  // <app folder>/Vantorel Images
    static QString sampleImagesUrl(); // the same folder
    static QString iCloudImagesUrl(); // <container>/Documents/Vantorel Images
    // The images folder of the current store state.
    static QString imageUrl();
    static std::optional<QStringList> listImageURL();

    static bool isPlainFileName(const QString &name);
    // Writes a photo file atomically into the images folder (made when
    // missing) and returns the name it is stored under: `name` itself, or
    // `name` with a suffix when a file of that name holds other bytes (such a
    // file is never overwritten). A file with the same bytes is kept as it is.
    // nullopt when the name is not a plain name or the write failed (error
    // says why); the caller then keeps its previous photoName.
    static std::optional<QString> saveImageWithData(const QByteArray &data, const QString &name,
                                                    QString *error = nullptr);
    // Removes the photo file `name` from the images folder, unless a live
    // contact or company of an open store still names it. False for an empty
    // or unsafe name, a missing file, a file still named, or a failed removal.
    // With a folder given, from that images folder instead of the one in use.
    static bool removeImage(const QString &name, const QString &folder = QString());
    // The real path of the photo file `name` inside the images folder, by
    // the rules of readPhoto below; empty when it would read nothing.
    static QString photoPath(const QString &name);

private:
    // The decoding itself, synchronous: only the photo service (PhotoReader,
    // on its own workers) and its kept thumbnails reach it, so that no
    // widget can decode a photo on the window's thread.
    friend class PhotoReader;
    friend class PhotoThumbnails;
    friend struct PhotoFilesForTests;

    // The picture of the photo file `name`, decoded by its content, scaled
    // to cover `size` (aspect kept, centre cropped) when one is given. A null
    // image for an unsafe name, anything but a regular file inside the
    // images folder (a symlink leading out of it included), a picture too
    // large to decode or bytes that are no picture.
    static QImage readPhoto(const QString &name, const QSize &size = QSize());
    // The picture in any file, decoded by content within PictureReader's
    // caps, and with `cover` given scaled to cover it (aspect kept, centre
    // cropped), a JPEG decoded at that size; null for no picture or one
    // refused. Touches no store: safe on any thread.
    static QImage readPictureFile(const QString &path, const QSize &cover = QSize());
    // The same, only scaled to cover `cover` (aspect kept), not cut; a
    // picture smaller than that is given whole.
    static QImage readPictureCovering(const QString &path, const QSize &cover);
};
