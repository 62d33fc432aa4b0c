#pragma once

#include <QImage>
#include <QString>
#include <QUrl>

class QMimeData;

// Pictures the user brings to a photo well, read with the same decoding
// limit as the photo files.
namespace CardPictures
{
// The picture in a file, decoded by content; null when it is no picture or
// too large to decode.
QImage readFile(const QString &path);
// Whether a well takes this file: a local file whose name does not end in
// ".pdf" (lower case: "X.PDF" is taken when it holds a picture).
bool acceptsFile(const QUrl &url);
// The first file URL of the data, or an empty URL.
QUrl firstFileUrl(const QMimeData *data);
} // namespace CardPictures
