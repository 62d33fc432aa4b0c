#pragma once

#include "calendar/CalendarItemTask.h"

#include <QColor>
#include <QMetaType>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QStaticText>
#include <QString>
#include <memory>

class CalendarItemsView;
class EntityCategory;
class QPainter;
class QTextLayout;

// One task in a calendar grid: a rounded box with title, type icon and
// repeat icon, coloured by the task's calendar (or, in the sample store, its
// category). Items are light objects that their grid paints and hit-tests;
// the grid feeds them its mouse events in its own coordinates. An item
// never saves: it tells its grid what changed.
class EventCalendarView
{
public:
    static constexpr qreal kCornerRadius = 3;
    static constexpr qreal kEdgeZone = 4;

    EventCalendarView();
    virtual ~EventCalendarView() = default;
    EventCalendarView(const EventCalendarView &) = delete;
    EventCalendarView &operator=(const EventCalendarView &) = delete;

    const CalendarItemTask &event() const { return m_event; }
    // Takes the task; fills title, icons and colours.
    void setEvent(const CalendarItemTask &event);
    // While one lives, the items made look up each calendar's colour once:
    // a grid placing thousands of items asks for the same few calendars
    // (nothing changes the calendars meanwhile).
    class CalendarColours
    {
    public:
        CalendarColours();
        ~CalendarColours();
        CalendarColours(const CalendarColours &) = delete;
        CalendarColours &operator=(const CalendarColours &) = delete;
    };
    EntityTask *taskRecord() const { return m_event.task(); }
    // A category's colour as the palette gives it (unset parts count 0).
    static QColor colorOfCategory(const EntityCategory *category);

    QString title;
    QPixmap typeImage;
    QPixmap repeatImage;
    QColor backgraundColor;
    QColor selectedBacgraundColor;
    int row = 0;
    int column = 0;
    int duration = 0;
    int durationEvent = 0;
    bool startDueDate = false;
    qreal minRowHeight = 0;
    QPointF lastPosition;
    QPointF lastPositionMax;
    bool selected = false;
    // Laid out but not shown (a month bar below the lanes its row has room
    // for): neither drawn nor hit.
    bool hidden = false;
    // Where a time grid placed the item (its frame and day column): what a
    // move or resize is measured from when it is saved.
    struct Placement {
        QRectF frame;
        int column = 0;
        bool valid = false;
    };
    Placement placement;

    qreal indentX() const { return 1; }

    // The stored flags; the getters read false for a task that cannot
    // change (a refused repeating task, a Done one, a read-only calendar).
    bool allowResizeView() const;
    bool enableDrag() const;
    bool eventMoved() const;
    void setAllowResizeView(bool v) { m_allowResizeView = v; }
    void setEnableDrag(bool v) { m_enableDrag = v; }
    void setEventMoved(bool v) { m_eventMoved = v; }
    // Whether the task may change at all (the getters' rule alone).
    bool canChange() const;
    bool isDone() const;
    // The task's calendar refuses changes (explicitly; no flag is writable).
    bool isReadOnly() const;
    bool isRefusedRepeating() const;

    // The box in its grid's coordinates.
    QRectF frame() const { return m_frame; }
    void setFrame(const QRectF &frame);
    // The grid the item was placed in.
    CalendarItemsView *homeSuperview() const { return m_host; }
    void setHomeSuperview(CalendarItemsView *host) { m_host = host; }

    // In the item's own coordinates (origin at its top left).
    QRectF imageRect() const;
    QRectF imageRepeatRect() const;
    QRectF textRect() const;
    QFont textFont() const;
    // The title as drawn: one line, ending in an ellipsis when too long.
    QString drawnTitle() const;
    // Whether the shared selection holds the task.
    bool isHighlighted() const;
    QColor fillColor() const { return isHighlighted() ? selectedBacgraundColor : backgraundColor; }
    // Paints the item where its frame is: its box drawn once into a pixmap
    // kept in Qt's pixmap cache, then copied; icons and title over it.
    void paint(QPainter &painter) const;
    // Paints only what lies in `shown` (grid coordinates): the rest is
    // hidden under other items; icons and title outside it are skipped.
    void paint(QPainter &painter, const QRect &shown) const;
    // Whether items paint through the cache (tests compare with drawing directly).
    static void setCachedPainting(bool on);

    // The grid's mouse events, in grid coordinates.
    virtual void mouseDown(const QPointF &point, int clickCount);
    virtual void mouseDragged(const QPointF &point) { (void)point; }
    virtual void mouseUp(const QPointF &point) { (void)point; }
    virtual Qt::CursorShape cursorAt(const QPointF &point) const
    {
        (void)point;
        return Qt::ArrowCursor;
    }
    // Delete or Backspace while this is the grid's last pressed item.
    void deleteKey();
    // Opens (or brings back) the task's detail panel.
    void doubleClick();

protected:
    // Told to the delegate at mouse-down.
    virtual void selectedByMouse() {}
    void redraw();
    // The read-only alert, once per gesture.
    void alertReadOnlyOnce();
    void bringToFront();

    CalendarItemTask m_event;
    QRectF m_frame;
    CalendarItemsView *m_host = nullptr;
    bool m_allowResizeView = false;
    bool m_enableDrag = false;
    bool m_eventMoved = false;
    bool m_alerted = false;

public:
    // The line through a Done title, from its text box's top left.
    struct StrikeLine {
        qreal advance = 0;
        qreal y = 0;
        qreal thickness = 0;
    };

private:
    // What an item's box pixmap shows, at which fraction of a device pixel.
    struct BoxLook {
        QRgb fill = 0;
        QSizeF size;
        QPointF fraction;
        qreal dpr = 0;
        bool operator==(const BoxLook &) const = default;
    };
    struct Box {
        BoxLook look;
        QPixmap pixmap;
    };

    // Fills the rounded box with its top left at `at`.
    void paintBox(QPainter &painter, const QPointF &at) const;
    // The box and its content; with `shown` not null, only what meets it.
    void paintShown(QPainter &painter, const QRectF &shown) const;
    // The icons and the title over the box, where the frame is; with
    // `shown` not null, only those that meet it (grid coordinates).
    void paintContent(QPainter &painter, const QRectF &shown) const;
    QPixmap boxPixmap(const BoxLook &look) const;

    // The last elided title and what it was made from.
    struct DrawnTitle {
        QString title;
        QString text;
        QStaticText laidOut;
        StrikeLine strike;
        qreal width = 0;
        bool done = false;
        bool valid = false;
    };
    mutable DrawnTitle m_drawn;
    mutable Box m_box;
};

Q_DECLARE_METATYPE(EventCalendarView *)
