#pragma once

#include <QPointer>
#include <QWidget>

// The slot in the search bar into which the list screen on show puts its own
// toolbar. The slot never owns what it shows: the screen that made a toolbar
// keeps it, and the slot only hides and takes out the one it replaces.
// Dragging its empty area moves the window.
class ChengedToolBar : public QWidget
{
    Q_OBJECT
public:
    explicit ChengedToolBar(QWidget *parent = nullptr);
    ~ChengedToolBar() override;

    // Shows toolBar filling the slot and following its size; any view shown
    // before is hidden and taken out, not deleted. Null empties the slot.
    void addToolBar(QWidget *toolBar);
    QWidget *toolBar() const { return m_toolBar; }

    static constexpr bool mouseDownCanMoveWindow() { return true; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void takeOutAll();

    QPointer<QWidget> m_toolBar;
};
