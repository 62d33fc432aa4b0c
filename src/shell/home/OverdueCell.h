#pragma once

#include "shell/home/HomeCell.h"
#include "shell/home/HomeRows.h"

class EntityTask;
class Label;
class OverdueCheckBox;

// The cell of an overdue task: the check box at the left behind a divider,
// the title with the project's title under it, the due date at the right.
class OverdueCell : public HomeCell
{
    Q_OBJECT
public:
    explicit OverdueCell(QWidget *parent = nullptr);

    OverdueCheckBox *checkBoxStatus() const { return m_checkBoxStatus; }
    Label *labelTitleTask() const { return m_labelTitleTask; }
    Label *labelTitleProject() const { return m_labelTitleProject; }
    Label *labelDate() const { return m_labelDate; }

    EntityTask *event() const { return m_event; }
    void setEvent(EntityTask *task) { m_event = task; }
    // The whole title (the label may show it shortened).
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    // The due date, and its time for a timed task: on one line, or on two
    // when one would leave the title too narrow.
    void setDate(const HomeRows::DateParts &date);
    // Below this width of the title, the date takes two lines.
    static constexpr int MinTitleWidth = 110;

    // Colours the title in the accent colour while selected.
    void setSelected(bool selected) override;
    // Places the labels for the cell's size; runs whenever it is resized.
    void layoutCell();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    OverdueCheckBox *m_checkBoxStatus;
    Label *m_labelTitleTask;
    Label *m_labelTitleProject;
    Label *m_labelDate;
    EntityTask *m_event = nullptr;
    QString m_title;
    HomeRows::DateParts m_date;
};
