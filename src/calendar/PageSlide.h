#pragma once

#include <QList>
#include <QPair>
#include <functional>

class QObject;
class QWidget;

// A page step's slide: each new view moves in to the origin while its old
// view moves out by its width, all at once; finish runs when the slide is
// over (at once when ms is 0 or less). Either view of a pair may be null.
struct PageSlide {
    static void run(QObject *owner, const QList<QPair<QWidget *, QWidget *>> &pairs, int direction, int ms,
                    const std::function<void()> &finish);
};
