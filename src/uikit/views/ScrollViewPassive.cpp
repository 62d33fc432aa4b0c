#include "uikit/views/ScrollViewPassive.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>

namespace
{
// Swallows the wheel in the area itself but leaves the event unaccepted, so
// that Qt hands it on to the enclosing widgets.
class PassOnWheel : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        event->ignore();
        return true;
    }
};
} // namespace

ScrollViewPassive::ScrollViewPassive(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    makePassive(this);
}

void ScrollViewPassive::makePassive(QAbstractScrollArea *area)
{
    auto *filter = new PassOnWheel(area);
    area->installEventFilter(filter);
    area->viewport()->installEventFilter(filter);
    area->verticalScrollBar()->installEventFilter(filter);
    area->horizontalScrollBar()->installEventFilter(filter);
}
