#include "cards/CardPictures.h"

#include "store/IcloudManager.h"

#include <QMimeData>

namespace CardPictures
{

QImage readFile(const QString &path)
{
    return IcloudManager::readPictureFile(path);
}

bool acceptsFile(const QUrl &url)
{
    return url.isLocalFile() && !url.toLocalFile().endsWith(QLatin1String(".pdf"));
}

QUrl firstFileUrl(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return QUrl();
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            return url;
    return QUrl();
}

} // namespace CardPictures
