/*
 * Keeps the item views in one vector whose order is the paint order and, read backwards, the
 * hit-test order. A left press grabs the topmost item under it, and that item receives the moves
 * and the release even when the pointer leaves its frame; a left press beside the items starts a
 * gesture for the grid's virtual handlers instead. Dropped items move to a second list that a zero
 * timer empties, so an item can finish the handler in which it was dropped.
 */
#include "calendar/CalendarItemsView.h"

#include "calendar/EventCalendarView.h"
#include "calendar/ItemOcclusion.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

CalendarItemsView::CalendarItemsView(QWidget *parent) : QWidget(parent)
{
    // Without tracking, Qt sends moves only while a button is held, and the cursor could not
    // change over an item on hover.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

// Defined here because the header only forward-declares EventCalendarView, and unique_ptr needs
// the complete type to delete it.
CalendarItemsView::~CalendarItemsView() = default;

EventCalendarView *CalendarItemsView::addItem(std::unique_ptr<EventCalendarView> item)
{
    EventCalendarView *raw = item.get();
    raw->setHomeSuperview(this);
    m_items.push_back(std::move(item));
    updateItemArea(raw->frame());
    return raw;
}

void CalendarItemsView::retire(std::unique_ptr<EventCalendarView> item)
{
    item->setHomeSuperview(nullptr);
    // The timer is started only for the first item of a batch; those retired before it fires go in
    // the same clear.
    if (m_retired.empty()) {
        QTimer::singleShot(0, this, [this] { m_retired.clear(); });
    }
    m_retired.push_back(std::move(item));
}

void CalendarItemsView::retireView()
{
    m_retiredView = true;
    hide();
    deleteLater();
}

void CalendarItemsView::removeAllItems()
{
    // Both pointers are cleared with the list, or a later move or Delete key would reach a dropped
    // item.
    m_grabbed = nullptr;
    m_lastPressed = nullptr;
    std::vector<std::unique_ptr<EventCalendarView>> items = std::move(m_items);
    m_items.clear();
    for (auto &item : items)
        retire(std::move(item));
    update();
    // Until that paint, the items placed anew ask for no paint of their own.
    m_wholeDirty = true;
}

void CalendarItemsView::removeItem(EventCalendarView *item)
{
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (it->get() != item)
            continue;
        if (m_grabbed == item)
            m_grabbed = nullptr;
        if (m_lastPressed == item)
            m_lastPressed = nullptr;
        const QRect dirty = item->frame().toAlignedRect().adjusted(-1, -1, 1, 1);
        // Ownership is taken out before the erase; erasing a slot that still owned the item would
        // destroy it at once, perhaps inside its own handler.
        std::unique_ptr<EventCalendarView> taken = std::move(*it);
        m_items.erase(it);
        retire(std::move(taken));
        update(dirty);
        return;
    }
}

std::vector<EventCalendarView *> CalendarItemsView::items() const
{
    std::vector<EventCalendarView *> out;
    out.reserve(m_items.size());
    for (const auto &item : m_items)
        out.push_back(item.get());
    return out;
}

EventCalendarView *CalendarItemsView::itemAt(const QPointF &point) const
{
    // Backwards, so the item painted last wins. Right and bottom edges are excluded: with frames
    // spanning 0 to 50 and 50 to 100, x = 50 hits only the second.
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        if ((*it)->hidden)
            continue;
        const QRectF f = (*it)->frame();
        if (point.x() >= f.left() && point.x() < f.right() && point.y() >= f.top() && point.y() < f.bottom())
            return it->get();
    }
    return nullptr;
}

void CalendarItemsView::bringToFront(EventCalendarView *item)
{
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (it->get() != item)
            continue;
        // Moving the item to the end puts it on top for painting and hit-testing alike. The erase
        // invalidates the iterator, hence the return straight after.
        std::unique_ptr<EventCalendarView> moved = std::move(*it);
        m_items.erase(it);
        m_items.push_back(std::move(moved));
        updateItemArea(item->frame());
        return;
    }
}

void CalendarItemsView::itemFrameChanged(const QRectF &oldFrame, const QRectF &newFrame)
{
    updateItemArea(oldFrame);
    updateItemArea(newFrame);
}

void CalendarItemsView::updateItemArea(const QRectF &frame)
{
    // Thousands of items placed after removeAllItems would each walk up to
    // the window with a rectangle the whole paint covers anyway.
    if (!m_wholeDirty)
        update(frame.toAlignedRect().adjusted(-1, -1, 1, 1));
}

void CalendarItemsView::paintEvent(QPaintEvent *event)
{
    m_wholeDirty = false;
    QPainter painter(this);
    const QRect dirty = event->rect();
    paintBackground(painter, dirty);
    std::vector<const EventCalendarView *> meeting;
    std::vector<QRectF> frames;
    for (const auto &item : m_items) {
        if (!item->hidden && item->frame().intersects(dirty)) {
            // Both lists grow together, so index i names the same item in meeting, frames and
            // shown.
            meeting.push_back(item.get());
            frames.push_back(item->frame());
        }
    }
    // Items hidden under the many drawn after them are left out.
    const std::vector<QRect> shown = ItemOcclusion::shownParts(frames, dirty);
    m_lastPaint = {int(meeting.size()), 0, 0};
    for (size_t i = 0; i < meeting.size(); ++i) {
        if (shown[i].isEmpty())
            continue;
        meeting[i]->paint(painter, shown[i]);
        ++m_lastPaint.painted;
        // Only what the dirty area asks for counts. For an item on rows 0 to 99 and a dirty area
        // of rows 0 to 39, showing rows 0 to 39 is whole and showing rows 0 to 19 is in part.
        if (!shown[i].contains(frames[i].toAlignedRect() & dirty))
            ++m_lastPaint.inPart;
    }
    paintOverlay(painter, dirty);
}

void CalendarItemsView::press(QMouseEvent *event, int clickCount)
{
    m_lastPress = m_lastPointer = event->position();
    // Other buttons never grab: over an item the press is dropped, beside the items it goes to the
    // grid.
    if (event->button() != Qt::LeftButton) {
        if (!itemAt(event->position()))
            emptyMousePress(event, clickCount);
        return;
    }
    EventCalendarView *item = itemAt(event->position());
    m_emptyPress = !item;
    if (!item) {
        m_grabbed = nullptr;
        emit emptyPressed();
        emptyMousePress(event, clickCount);
        return;
    }
    // Set before mouseDown, because a reload started there may remove the item and must find these
    // pointers to clear them.
    m_grabbed = item;
    m_lastPressed = item;
    setFocus(Qt::MouseFocusReason);
    item->mouseDown(event->position(), clickCount);
}

void CalendarItemsView::mousePressEvent(QMouseEvent *event)
{
    press(event, 1);
}

void CalendarItemsView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends the second press of a double click as this event in place of a press event, so the
    // first click has already arrived with count 1.
    press(event, 2);
}

void CalendarItemsView::mouseMoveEvent(QMouseEvent *event)
{
    m_lastPointer = event->position();
    if (event->buttons() & Qt::LeftButton) {
        // If the grabbed item was removed in mid-drag, neither branch applies and the rest of the
        // drag goes nowhere.
        if (m_grabbed)
            m_grabbed->mouseDragged(event->position());
        else if (m_emptyPress)
            emptyMouseMove(event);
        return;
    }
    EventCalendarView *item = itemAt(event->position());
    setCursor(item ? item->cursorAt(event->position()) : Qt::ArrowCursor);
    if (!item)
        emptyMouseMove(event);
}

void CalendarItemsView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_grabbed) {
        EventCalendarView *item = m_grabbed;
        // Released before mouseUp, so code that runs from there already finds no item being
        // dragged.
        m_grabbed = nullptr;
        item->mouseUp(event->position());
        return;
    }
    const bool empty = m_emptyPress || event->button() != Qt::LeftButton;
    m_emptyPress = false;
    if (empty)
        emptyMouseRelease(event);
}

void CalendarItemsView::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && m_lastPressed) {
        m_lastPressed->deleteKey();
        event->accept();
        return;
    }
    // QWidget ignores the keys it does not use, which lets them travel on to the parent widget.
    QWidget::keyPressEvent(event);
}
