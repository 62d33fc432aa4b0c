#pragma once

#include <QImage>
#include <QString>
#include <QUrl>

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
    QImage picture;
    // The title and the text of the refusal told to the user; empty when
    // the picture came.
    QString refusal;
    QString detail;
};

// The picture in a file, decoded by content and scaled down to fit.
Brought readFile(const QString &path);
// The picture a paste or drop of this data brings: its first file's (the
// file's URL into `file`), else its picture; or why the file is refused.
// Neither for data without a file or a picture.
Brought fromData(const QMimeData *data, QUrl *file = nullptr);
// A picture handed over whole (the clipboard's), scaled down to fit.
QImage fitted(const QImage &picture);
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
