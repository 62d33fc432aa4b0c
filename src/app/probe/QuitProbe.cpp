#include "QuitProbe.h"

#include "platform/Alert.h"
#include "platform/AlertDialog.h"
#include "platform/objectstore/ObjectStore.h"
#include "store/StoreStacks.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

namespace QuitProbe
{

bool removeStoreFile()
{
    ObjectStore *store = StoreStacks::managedObjectContext();
    if (!store)
        return false;
    const QString path = store->path();
    bool removed = QFile::remove(path);
    for (const char *suffix : {"-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
    return removed;
}

QWidget *frontWindow(QWidget *main)
{
    // A window brought to the front just now is active once the window
    // system's events are in (as the alert's own loop would take them).
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QWidget *active = QApplication::activeWindow();
    return active && active->isVisible() ? active : main;
}

bool grabAlert(const AlertRequest &request, QWidget *front, const QString &file)
{
    AlertDialog dialog(request);
    dialog.adjustSize();
    const QPixmap alert = dialog.grab();
    const QPixmap behind = front ? front->grab() : QPixmap();
    // The dialog sits in the upper middle of its window (below a window's
    // first row), a 1-pixel edge around it as the window manager draws none.
    constexpr int Top = 110;
    const QSize size(std::max(behind.width(), alert.width() + 40),
                     std::max(behind.height(), alert.height() + Top + 20));
    QPixmap shot(size);
    shot.fill(QColor(70, 70, 70));
    QPainter painter(&shot);
    painter.drawPixmap(0, 0, behind);
    const QRect at(QPoint((size.width() - alert.width()) / 2, Top), alert.size());
    painter.drawPixmap(at.topLeft(), alert);
    painter.setPen(QColor(150, 150, 150));
    painter.drawRect(at.adjusted(-1, -1, 0, 0));
    painter.end();
    return shot.save(file);
}

} // namespace QuitProbe
