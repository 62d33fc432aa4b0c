/*
 * Shows one borrowed toolbar at a time, stretched over the slot. While shown it is the slot's
 * child and would be deleted with it, so both replacing and destroying go through takeOutAll,
 * which leaves it without a parent.
 */
#include "uikit/chrome/ChengedToolBar.h"

#include "uikit/chrome/FramelessWindow.h"

#include <QMouseEvent>

ChengedToolBar::ChengedToolBar(QWidget *parent) : QWidget(parent)
{
    FramelessWindow::setDragArea(this);
}

ChengedToolBar::~ChengedToolBar()
{
    // The toolbars belong to their screens: they must outlive the slot.
    takeOutAll();
}

void ChengedToolBar::takeOutAll()
{
    // findChildren returns a list of its own, so taking children out in the loop does not disturb
    // it.
    const QList<QWidget *> shown = findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *w : shown) {
        w->hide();
        w->setParent(nullptr);
    }
    m_toolBar = nullptr;
}

void ChengedToolBar::addToolBar(QWidget *toolBar)
{
    // A toolbar already in place is only fitted again, without being hidden and shown. The parent
    // is checked too, as someone else may have moved it meanwhile.
    if (toolBar == m_toolBar && toolBar && toolBar->parentWidget() == this) {
        toolBar->setGeometry(rect());
        return;
    }
    takeOutAll();
    if (!toolBar)
        return;
    toolBar->setParent(this);
    toolBar->setGeometry(0, 0, width(), height());
    toolBar->show();
    m_toolBar = toolBar;
}

void ChengedToolBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_toolBar)
        m_toolBar->setGeometry(rect());
}
