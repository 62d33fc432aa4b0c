#pragma once

#include "uikit/popover/Popover.h"

#include <QAbstractButton>
#include <QPointer>

// The button part of a list's filter (the task lists' and the projects
// list's): the "filter" or "filtered" image by state, a press that opens the
// subclass's popover or closes an open one (the button's own click handling
// does not run), and the state and enabled signals its top bar follows.
class FilterButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit FilterButton(QWidget *parent = nullptr);
    ~FilterButton() override;

    // Whether a click opens the popover (false while a task list is grouped).
    bool showing() const { return m_showing; }
    void setShowing(bool showing) { m_showing = showing; }

    int state() const { return m_state; }
    void setState(int state);
    // The image the state gives ("filter" or "filtered").
    QString imageName() const;

    Popover *popover() const { return m_popover; }
    bool isShowingPopover() const { return m_showingPopover; }

    // A click as the top bar forwards it: opens the popover unless it is
    // not showing, or closes an open one.
    void click();
    // Makes the popover's content anew and shows it.
    virtual void showPopover() = 0;
    void closePopover();

    QSize sizeHint() const override;

signals:
    void stateChanged(int state);
    void enabledChanged(bool enabled);

protected:
    // A new popover (the last one goes) with the filters' white background;
    // its closing runs popoverWillClose.
    Popover *newPopover(const QString &name);
    // The popover closed: close what hangs on its content.
    virtual void popoverWillClose() {}

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void popoverClosed();

    bool m_showing = true;
    int m_state = 0;
    bool m_showingPopover = false;
    bool m_justClosed = false;
    QPointer<Popover> m_popover;
};
