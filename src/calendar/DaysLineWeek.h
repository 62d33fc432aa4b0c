#pragma once

#include <QColor>
#include <QDateTime>
#include <QWidget>
#include <vector>

// The week screen's header: "dd EE" over each of the seven day columns,
// today in the selection colour and weekend days in grey.
class DaysLineWeek : public QWidget
{
    Q_OBJECT
public:
    struct Day {
        QString title;
        QColor color;
    };

    DaysLineWeek(const QDateTime &startWeek, QWidget *parent = nullptr);

    QDateTime date() const { return m_date; }
    const std::vector<Day> &daysArray() const { return m_days; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void initArrays();

    QDateTime m_date;
    std::vector<Day> m_days;
};
