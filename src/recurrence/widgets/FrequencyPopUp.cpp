#include "recurrence/widgets/FrequencyPopUp.h"

#include <QMenu>
#include <QKeyEvent>
#include <QMouseEvent>

FrequencyPopUp::FrequencyPopUp(QWidget *parent) : QMPopUpUI(parent)
{
    setDrawingBorder(true);
    setFocusPolicy(Qt::StrongFocus);
}

void FrequencyPopUp::setItems(const QStringList &titles)
{
    m_items = titles;
    m_selected = -1;
    setTitle(QString());
}

void FrequencyPopUp::selectItem(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    m_selected = index;
    setTitle(m_items.at(index));
}

void FrequencyPopUp::mouseReleaseEvent(QMouseEvent *event)
{
    const bool wasPressed = isHighlighted();
    QMPopUpUI::mouseReleaseEvent(event);
    if (!wasPressed || !rect().contains(event->position().toPoint()))
        return;
    openMenu();
}

void FrequencyPopUp::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
    case Qt::Key_Up:
        openMenu();
        return;
    default:
        QMPopUpUI::keyPressEvent(event);
    }
}

void FrequencyPopUp::openMenu()
{
    if (m_items.isEmpty())
        return;
    QMenu menu(this);
    QAction *current = nullptr;
    for (int i = 0; i < m_items.size(); ++i) {
        QAction *action = menu.addAction(m_items.at(i));
        action->setCheckable(true);
        action->setChecked(i == m_selected);
        action->setData(i);
        if (i == m_selected)
            current = action;
    }
    menu.setActiveAction(current);
    if (QAction *chosen = menu.exec(mapToGlobal(QPoint(0, height())))) {
        const int index = chosen->data().toInt();
        selectItem(index);
        emit activated(index);
    }
}
