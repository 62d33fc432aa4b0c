#pragma once

#include <QWidget>
#include <memory>
#include <vector>

class EventCalendarView;

// A calendar grid's canvas: it owns its item views, paints them in order
// (the last pressed on top), hit-tests them and hands them its mouse and key
// events in its own coordinates. Grids build on it; presses beside every
// item go to the grid's own handlers. A reload may drop items while one of
// them is still handling an event: dropped items live until control returns
// to the event loop.
class CalendarItemsView : public QWidget
{
    Q_OBJECT
public:
    explicit CalendarItemsView(QWidget *parent = nullptr);
    ~CalendarItemsView() override;

    // Takes the item; it is drawn above those added before.
    EventCalendarView *addItem(std::unique_ptr<EventCalendarView> item);
    void removeAllItems();
    // Drops one item (it lives until control returns to the event loop).
    void removeItem(EventCalendarView *item);
    std::vector<EventCalendarView *> items() const;
    // The topmost item under the point.
    EventCalendarView *itemAt(const QPointF &point) const;
    void bringToFront(EventCalendarView *item);
    // The item that takes the Delete key.
    EventCalendarView *lastPressedItem() const { return m_lastPressed; }
    // The item being dragged, if any.
    EventCalendarView *grabbedItem() const { return m_grabbed; }
    // Where the last press and the last pointer move were.
    QPointF lastPressPoint() const { return m_lastPress; }
    QPointF lastPointerPoint() const { return m_lastPointer; }
    // Taken off screen for good (a screen replaced it); deleted once
    // control returns to the event loop, so an item handling an event in it
    // stays valid. A retired view reloads nothing any more.
    void retireView();
    bool isRetired() const { return m_retiredView; }
    // What the last paint drew: of the items meeting its area, those it
    // painted, and how many of those only in part (the rest of them hidden
    // under later items).
    struct PaintCount {
        int meeting = 0;
        int painted = 0;
        int inPart = 0;
    };
    PaintCount lastPaint() const { return m_lastPaint; }
    // Called by an item whose frame changed.
    void itemFrameChanged(const QRectF &oldFrame, const QRectF &newFrame);

signals:
    // A left press on no item (the screens empty the shared selection).
    void emptyPressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

    // What the grid draws under and over its items.
    virtual void paintBackground(QPainter &painter, const QRect &dirty) { (void)painter, (void)dirty; }
    virtual void paintOverlay(QPainter &painter, const QRect &dirty) { (void)painter, (void)dirty; }
    // Mouse events on no item.
    virtual void emptyMousePress(QMouseEvent *event, int clickCount) { (void)event, (void)clickCount; }
    virtual void emptyMouseMove(QMouseEvent *event) { (void)event; }
    virtual void emptyMouseRelease(QMouseEvent *event) { (void)event; }

private:
    void press(QMouseEvent *event, int clickCount);
    // Marks an item's box (with its antialiased rim) for the next paint.
    void updateItemArea(const QRectF &frame);
    void retire(std::unique_ptr<EventCalendarView> item);

    std::vector<std::unique_ptr<EventCalendarView>> m_items;
    std::vector<std::unique_ptr<EventCalendarView>> m_retired;
    EventCalendarView *m_grabbed = nullptr;
    EventCalendarView *m_lastPressed = nullptr;
    PaintCount m_lastPaint;
    // The whole view waits for a paint (asked by removeAllItems).
    bool m_wholeDirty = false;
    bool m_emptyPress = false;
    bool m_retiredView = false;
    QPointF m_lastPress;
    QPointF m_lastPointer;
};
