#pragma once

#include "calendar/TimeGrid.h"

#include <array>

class EntityTask;

// The week screen's time grid: seven day columns, each with the timed tasks
// of its day. A box dragged past its column's side moves to the column under
// the pointer; columns are not clamped, so a box may land on the day before
// or after the week.
class EventGridWeek : public TimeGrid
{
    Q_OBJECT
public:
    explicit EventGridWeek(const QDateTime &startWeek, QWidget *parent = nullptr);

    QDateTime startWeek() const { return m_startWeek; }

    void getItemsFromDataBase();
    void createItems();
    void reload() override;
    void crossViews(int column);
    // Re-places every box at its column after a size change.
    void resizeItems();
    // A "WentLeftBorder" or "WentRightBorder": [x, y, item view].
    void changeEventDay(const QVariant &object);
    // The boxes drawn in a column.
    const std::vector<EventCalendarView *> &viewsOfColumn(int column) const
    {
        return m_views[size_t(column)];
    }

protected:
    QDateTime dayOfColumn(int column) const override;
    int columnCount() const override { return 7; }
    double columnX(int column) const override;
    double columnWidth() const override;
    int columnAtX(double x) const override;
    QRectF bandFrame(int column, double y) const override;
    bool bandPosts(double height) const override { return std::abs(height) >= eventHeight(); }
    std::vector<EventCalendarView *> itemsOfColumn(int column) const override;
    std::pair<QRectF, QRectF> barFrames(int column, const QSize &viewport) const override;
    bool weekGrid() const override { return true; }
    void resizeEvent(QResizeEvent *event) override;

private:
    static constexpr double kInset = 1;
    static constexpr double kGridIndent = 50;

    QRectF boxFrame(int column, double y, double height) const;

    QDateTime m_startWeek;
    std::array<std::vector<EntityTask *>, 7> m_tasks;
    std::array<std::vector<EventCalendarView *>, 7> m_views;
};
