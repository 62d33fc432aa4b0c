#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUrl>
#include <atomic>

class QMimeData;
class QWidget;

// Pictures the user brings to a photo well. A well keeps a photo at most
// kLongestSide pixels along its longer side: a larger picture is scaled
// down as it is read, so a camera's picture never meets the decoding limit
// of the photo files.
namespace CardPictures
{
constexpr int kLongestSide = 1024;
// The most a brought picture may take decoded, in megabytes (a JPEG is
// decoded at the size kept, a larger PNG read row by row).
constexpr int kDecodeLimitMB = 256;

// A picture brought, or why there is none.
struct Brought {
    // Its stored bytes are made where it is brought (storedBytes).
    QImage picture;
    // The title and the text of the refusal told to the user; empty when
    // the picture came.
    QString refusal;
    QString detail;
};

// What a paste or a drop brings, taken from its data where the data lives
// (the clipboard's on the UI thread): a file to read, a picture's encoded
// bytes or the picture itself, or a refusal known at once. Decoding it
// (bring) may then run on any thread.
struct Source {
    QUrl file;          // a local file, read by content
    QByteArray encoded; // a picture's bytes in a format of the data (image/png, ...)
    QImage picture;     // a picture handed over whole
    Brought refused;    // a file not taken (a PDF)
    bool isEmpty() const
    {
        return file.isEmpty() && encoded.isEmpty() && picture.isNull() && refused.refusal.isEmpty();
    }
};

// The picture in a file, decoded by content and scaled down to fit. A large
// PNG stops being read, and nothing comes, once `stop` is set.
Brought readFile(const QString &path, const std::atomic_bool *stop = nullptr);
// What the data brings: its first file (the file's URL into `file`), else
// its picture; or why the file is refused. Nothing is decoded yet.
Source sourceOf(const QMimeData *data, QUrl *file = nullptr);
// The picture the source brings, decoded and scaled down to fit, or why
// there is none. Safe on any thread.
Brought bring(const Source &source, const std::atomic_bool *stop = nullptr);
// sourceOf, then bring: the picture a paste or drop of this data brings.
// Neither picture nor refusal for data without a file or a picture.
Brought fromData(const QMimeData *data, QUrl *file = nullptr);
// A picture handed over whole (the clipboard's), scaled down to fit.
QImage fitted(const QImage &picture);
// The bytes a picture is stored as (PNG: the same picture always gives the
// same bytes); empty for a null picture. Encoding a photo takes long, so the
// last pictures' bytes are kept: a picture brought off the UI thread is
// encoded there, and its bytes come at once when it is taken. Safe on any
// thread.
QByteArray storedBytes(const QImage &picture);
// Whether the file's content reads as a picture by its header (a drop is
// refused while it hovers otherwise); nothing is decoded.
bool looksLikePicture(const QString &path);
// Tells the user why a file was refused.
void tellRefused(const Brought &brought, QWidget *parent);
// Whether a well takes this file: a local file whose name does not end in
// ".pdf" (lower case: "X.PDF" is taken when it holds a picture).
bool acceptsFile(const QUrl &url);
// The first file URL of the data, or an empty URL.
QUrl firstFileUrl(const QMimeData *data);
} // namespace CardPictures
