#pragma once

#include "uikit/controls/DrawnSplitButton.h"

#include <functional>

// The "Add Task" split button of the project and contact panels: a click on
// the main part reports 0; the arrow section opens a menu whose one item,
// "Add current Task", reports 1. Dismissing the menu reports nothing.
class QMPopUpAddTask : public DrawnSplitButton
{
    Q_OBJECT
public:
    explicit QMPopUpAddTask(QWidget *parent = nullptr);

    // Every title change fits the button.
    void setTitle(const QString &title);
    // Receives 0 (main part) or 1 (the menu's item).
    void setActionSelectedIndex(std::function<void(int)> callback)
    {
        m_actionSelectedIndex = std::move(callback);
    }

    QPoint menuPosition() const override { return {0, height() + 3}; }
    void click() override;
    // The action of the menu's item.
    void addCurrentTask();

private:
    void report(int index);

    std::function<void(int)> m_actionSelectedIndex;
};
