#pragma once

#include "calendar/TimeGrid.h"
#include "calendar/TimeGridSplit.h"

#include <functional>
#include <memory>

class EntityTask;
class EventCalendarDayView;
class QDeadlineTimer;
class StepPacer;

// The day screen's time grid: every Appointment and Email/Call due on the
// shown day as a box at its time; one column as wide as the grid.
class EventsGridDay : public TimeGrid
{
    Q_OBJECT
public:
    explicit EventsGridDay(const QDateTime &currentTime, QWidget *parent = nullptr);
    ~EventsGridDay() override;

    QDateTime currentTime() const { return m_currentTime; }
    // Told when an item is pressed (the home dashboard clears its tables).
    std::function<void(EventCalendarView *)> itemSelected;

    void getItemsFromDataBase();
    // The items of the tasks queried: a day of more than DefaultStepsFrom tasks
    // gets them in paced steps of the loop, showing those it had until all
    // are placed; a smaller day at once.
    void createItems();
    // Whether the items shown are those of the last query.
    bool isBuilt() const { return !m_build; }
    // A day of more tasks than this is built in steps (tests set fewer).
    static constexpr size_t DefaultStepsFrom = 2000;
    static void setStepsFrom(size_t tasks);
    // How long a step of such a build runs while the user is away (shorter
    // right after input: StepPacer::slice); tests set 0, a few items a step.
    static constexpr int DefaultStepMs = 8;
    static void setStepMs(int ms);
    // The items placed again at the grid's width.
    void placeItems();
    void reload() override;
    void crossViews();
    const std::vector<EntityTask *> &tasks() const { return m_tasks; }

    void eventViewSelectedItem(EventCalendarView *view) override;

signals:
    // A build in steps is over: the items of the last query are shown.
    void built();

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

    // A build in steps under way: its tasks, and the items made so far.
    struct Build;
    std::unique_ptr<EventCalendarDayView> makeItem(EntityTask *record);
    static std::vector<EventCalendarView *>
    viewsOf(const std::vector<std::unique_ptr<EventCalendarDayView>> &made);
    // An item's box as made, for the split.
    static TimeGridSplit::Box boxOf(const EventCalendarView &view);
    // Each box at the grid's width, split beside the calls it meets.
    void layOut(std::vector<TimeGridSplit::Box> &boxes) const;
    // The views laid out so and placed.
    void layOut(const std::vector<EventCalendarView *> &views);
    // The items made take the place of those shown.
    void putItems(std::vector<std::unique_ptr<EventCalendarDayView>> made);
    // Goes on with the build until the deadline: true once every item is
    // made and laid out at the grid's width, with time left to put them in.
    bool buildWithin(const QDeadlineTimer &deadline);
    void buildStep();
    void stopBuild();

    QDateTime m_currentTime;
    std::vector<EntityTask *> m_tasks;
    std::unique_ptr<Build> m_build;
    std::unique_ptr<StepPacer> m_pacer;
};
