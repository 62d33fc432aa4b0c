#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

class RepeatCalendarModel;

// One cell of the repeat grid: white, light grey while selected or pressed,
// a hair-line on its right and bottom unless it ends the grid there. Its
// state lives in the grid's model; the cell forwards the press to it.
class RepeatCalendarItem : public QWidget
{
    Q_OBJECT
public:
    RepeatCalendarItem(RepeatCalendarModel *model, int number, QWidget *parent = nullptr);

    int number() const { return m_number; }
    QString title() const;
    bool isSelected() const;
    bool isHighlighted() const;

    QFont fontTitle;
    QColor colorTitle;
    QColor colorSelectTitle;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    RepeatCalendarModel *m_model;
    int m_number;
};
