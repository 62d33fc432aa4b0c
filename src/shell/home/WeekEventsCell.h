#pragma once

#include "shell/home/HomeCell.h"
#include "shell/home/HomeRows.h"

class Label;
class QLabel;
class Record;

// The cell of a task or project of the coming week: the title (struck
// through when done) with the task's project under it, the time or
// "All day" at the right with the all-day icon before it.
class WeekEventsCell : public HomeCell
{
    Q_OBJECT
public:
    explicit WeekEventsCell(QWidget *parent = nullptr);

    QLabel *eventsImageView() const { return m_eventsImageView; }
    Label *labelTitle() const { return m_labelTitle; }
    Label *labelDetail() const { return m_labelDetail; }
    Label *labelDate() const { return m_labelDate; }

    // The task or project shown (nullptr for anything else).
    Record *event() const { return m_event; }
    // Fills the cell for the row as of `now`.
    void setEvent(const HomeRows::Row &row, const QDateTime &now);
    bool isDone() const { return m_done; }
    // The whole title (the label may show it shortened).
    QString title() const { return m_title; }

    void setFonts();
    void setBlueDate();
    void setRedDate();
    // Recolours the title and its strike-through (accent while selected).
    void setSelected(bool selected) override;
    void layoutCell();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyTitleStyle();

    QLabel *m_eventsImageView;
    Label *m_labelTitle;
    Label *m_labelDetail;
    Label *m_labelDate;
    Record *m_event = nullptr;
    bool m_done = false;
    QString m_title;
};
