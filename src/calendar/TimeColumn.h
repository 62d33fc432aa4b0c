#pragma once

#include <QWidget>
#include <vector>

class Label;

// The time column left of a time grid: the hours 1 to 23 in the user's
// short time format, centred on their lines, and the quarter-hour label
// shown beside an item edge while it is dragged.
class TimeColumn : public QWidget
{
    Q_OBJECT
public:
    // lift: points the labels sit higher than centred (the week's 1).
    TimeColumn(double rowHeight, double lift, QWidget *parent = nullptr);

    // "1 AM" in a 12-hour locale, "01:00" in a 24-hour one.
    static QString hourTitle(int hour);
    // The quarter shown for a dragged edge at this minute: 0, 15, 30 or 45.
    static int quarterOfMinute(int minute);

    const std::vector<Label *> &timeTitleArray() const { return m_titles; }
    Label *labelDynamicMinute() const { return m_dynamic; }
    // Shows the quarter-hour label for a dragged edge at y on the day.
    void showMinuteLabel(double y, const QDateTime &day);
    void hideMinuteLabel();

private:
    double m_rowHeight;
    std::vector<Label *> m_titles;
    Label *m_dynamic = nullptr;
};
