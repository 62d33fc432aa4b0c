#pragma once

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QMetaType>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

class CalendarMonthRow;

// One day cell of a month row: a plain object its grid draws and hit-tests.
// It shows the day number at the top right (today in blue, other months in
// grey) and, when bars of the day found no lane, the count of them ("3
// more") at the bottom left.
class CalendarMonthColumn
{
public:
    static constexpr double kLabelIndent = 9;
    static constexpr double kDayNumberTop = 7;

    // A date on the cell's day.
    QDateTime date;
    // 0 to 6 within the row.
    int column = 0;
    // Bars over this day that the row has no lane for.
    int numberOfHiddenRows = 0;

    // In the row's coordinates.
    QRectF frame() const { return m_frame; }
    // Keeps the day number at the top right and "more" at the bottom left.
    void setFrame(const QRectF &frame);

    // The day number's text ("MMM d" on the first of a month, else "d") and
    // frame; font and colour come from the grid before.
    void setDayNumber(const QDateTime &date);
    QFont dayNumberFont;
    QColor dayNumberColor;
    QString dayNumberText() const { return m_dayNumberText; }
    // In the cell's coordinates.
    QRectF labelDayNumberFrame() const { return m_dayNumberFrame; }
    double labelBottom() const { return m_dayNumberFrame.bottom(); }

    // The "more" text, visibility and frame from the hidden count.
    void labelMoreEventHidden();
    bool isMoreVisible() const { return m_moreVisible; }
    QString moreText() const { return m_moreText; }
    QRectF labelMoreEventsFrame() const { return m_moreFrame; }
    static QFont moreFont();
    static QColor moreColor();

    // A label's fitted size for a text in a font.
    static QSizeF fittedSize(const QString &text, const QFont &font);

    // Look-ups over a row's cells: the first match in list order, or none.
    static CalendarMonthColumn *getColumnWithDate(const QDateTime &date,
                                                  const std::vector<CalendarMonthColumn *> &cells);
    static CalendarMonthColumn *getColumn(int column, const std::vector<CalendarMonthColumn *> &cells);
    // The point in the row's coordinates.
    static CalendarMonthColumn *columnWithPoint(const QPointF &point,
                                                const std::vector<CalendarMonthColumn *> &cells);
    // The index 0 to 6 of the date's day among the seven days from the
    // row's first day, stepping calendar days; -1 outside.
    static int getColumnNumberWithDate(const QDateTime &date, const QDateTime &rowStart);

private:
    void placeLabels();

    QRectF m_frame;
    QString m_dayNumberText;
    QSizeF m_dayNumberSize;
    QRectF m_dayNumberFrame;
    bool m_moreVisible = false;
    QString m_moreText;
    QSizeF m_moreSize;
    QRectF m_moreFrame;
};

Q_DECLARE_METATYPE(CalendarMonthColumn *)
