/*
 * Has the kernel fault in a window's raster buffer with one call, remembering the last buffer so
 * that repainting into the same memory returns early.
 */
#include "platform/WindowMemory.h"

#include <QBackingStore>
#include <QImage>
#include <QWidget>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#include <unistd.h>
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
#endif

void WindowMemory::mapAhead(QWidget *window)
{
#ifdef Q_OS_LINUX
    QBackingStore *store = window ? window->backingStore() : nullptr;
    QPaintDevice *device = store ? store->paintDevice() : nullptr;
    // The cast below holds only for a raster store, whose paint device is a QImage.
    if (!device || device->devType() != QInternal::Image)
        return;
    const auto *image = static_cast<const QImage *>(device);
    // The last memory mapped: windows are painted on one thread.
    static const uchar *mapped = nullptr;
    static qsizetype mappedSize = 0;
    const uchar *bits = image->constBits();
    if (!bits || (bits == mapped && image->sizeInBytes() == mappedSize))
        return;
    mapped = bits;
    mappedSize = image->sizeInBytes();
    const quintptr page = quintptr(sysconf(_SC_PAGESIZE));
    // madvise needs a page-aligned start, so the range grows outwards: with 4096-byte pages, 6000
    // bytes at address 5000 become 4096 to 12288.
    const quintptr begin = quintptr(bits) & ~(page - 1);
    const quintptr end = (quintptr(bits) + quintptr(mappedSize) + page - 1) & ~(page - 1);
    // Older systems refuse the advice: the pages then fault in as written.
    (void)madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    Q_UNUSED(window);
#endif
}
