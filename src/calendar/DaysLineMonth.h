#pragma once

#include <QColor>
#include <QDateTime>
#include <QWidget>
#include <vector>

// The month screen's band of weekday names: the full name of each of the
// seven columns in the user's language, from the first weekday of the
// user's calendar, weekend days in grey.
class DaysLineMonth : public QWidget
{
    Q_OBJECT
public:
    struct Day {
        QString title;
        QColor color;
    };

    DaysLineMonth(const QDateTime &date, QWidget *parent = nullptr);

    QDateTime date() const { return m_date; }
    const std::vector<Day> &daysArray() const { return m_days; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void initArrays();

    QDateTime m_date;
    std::vector<Day> m_days;
};
