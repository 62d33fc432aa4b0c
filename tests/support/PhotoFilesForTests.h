#pragma once

#include "store/IcloudManager.h"

// Photo files read at once, as the photo service's workers read them: the
// app itself reaches these only through PhotoReader.
struct PhotoFilesForTests {
    static QImage readPhoto(const QString &name, const QSize &size = QSize())
    {
        return IcloudManager::readPhoto(name, size);
    }
    static QImage readPictureFile(const QString &path, const QSize &cover = QSize())
    {
        return IcloudManager::readPictureFile(path, cover);
    }
};
