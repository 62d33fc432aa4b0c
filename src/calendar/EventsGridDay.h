#pragma once

#include "calendar/TimeGrid.h"

#include <functional>

class EntityTask;

// The day screen's time grid: every Appointment and Email/Call due on the
// shown day as a box at its time; one column as wide as the grid.
class EventsGridDay : public TimeGrid
{
    Q_OBJECT
public:
    explicit EventsGridDay(const QDateTime &currentTime, QWidget *parent = nullptr);

    QDateTime currentTime() const { return m_currentTime; }
    // Told when an item is pressed (the home dashboard clears its tables).
    std::function<void(EventCalendarView *)> itemSelected;

    void getItemsFromDataBase();
    void createItems();
    // The items placed again at the grid's width.
    void placeItems();
    void reload() override;
    void crossViews();
    const std::vector<EntityTask *> &tasks() const { return m_tasks; }

    void eventViewSelectedItem(EventCalendarView *view) override;

protected:
    QDateTime dayOfColumn(int) const override { return m_currentTime; }
    int columnCount() const override { return 1; }
    double columnX(int) const override { return 0; }
    double columnWidth() const override { return width(); }
    int columnAtX(double) const override { return 0; }
    QRectF bandFrame(int column, double y) const override;
    bool bandPosts(double height) const override { return height != 0; }
    std::vector<EventCalendarView *> itemsOfColumn(int column) const override;
    std::pair<QRectF, QRectF> barFrames(int column, const QSize &viewport) const override;
    bool weekGrid() const override { return false; }
    void resizeEvent(QResizeEvent *event) override;

private:
    static constexpr double kInset = 1;
    static constexpr double kGridIndent = 50;

    QDateTime m_currentTime;
    std::vector<EntityTask *> m_tasks;
};
