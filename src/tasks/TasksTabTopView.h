#pragma once

#include "uikit/views/FlippedView.h"

#include <QColor>
#include <QPointer>

#include "tasks/FilterButtonCancelView.h"
#include "tasks/TasksFilter.h"

#include <QLabel>

// The top bar of a filterable list (the task lists, the projects list):
// the filter button, the label that
// says whether the list is filtered (a click on it acts as one on the
// button) and the "Clear filter" control, which the list shows while its
// filter is on. The label follows the button's enabled flag and state.
class TasksTabTopView : public FlippedView
{
    Q_OBJECT
public:
    // The width the filter button and its label take from the bar's left.
    int filterControlsWidth() const;
    static constexpr int kHeight = 40;

    // With the list's own filter button; a task list's without one.
    explicit TasksTabTopView(QWidget *parent = nullptr, FilterButton *button = nullptr);

    // The task list's filter button (none for another list's).
    TasksFilter *buttonFilter() const;
    FilterButton *filterButton() const { return m_buttonFilter; }
    QLabel *labelFilterDescription() const { return m_labelFilterDescription; }
    FilterButtonCancelView *cancelFilterView() const { return m_cancelFilterView; }
    void setButtonFilter(FilterButton *button);
    void setLabelFilterDescription(QLabel *label);
    void setCancelFilterView(FilterButtonCancelView *view);

    // The label's text and colour for a button's enabled flag and state.
    struct LabelLook {
        QString text;
        QColor color;
    };
    static LabelLook labelLook(bool enabled, int state);

    // The click on the label: a click on the button.
    void tapLabel();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateLabel();
    void layoutBar();

    QPointer<FilterButton> m_buttonFilter;
    QPointer<QLabel> m_labelFilterDescription;
    QPointer<FilterButtonCancelView> m_cancelFilterView;
};
