/*
 * Holds a list of titles and the index of the selected one, whose title the field draws. A click
 * or an opening key runs the menu, and a choice goes through selectItem before activated is
 * emitted. Calling selectItem from code emits nothing, so an owner can set the field without
 * hearing back from it.
 */
#include "recurrence/widgets/FrequencyPopUp.h"

#include "uikit/controls/PopUpMenuList.h"
#include "uikit/controls/PopUpMenuModel.h"
#include "uikit/style/QMFont.h"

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
    // An index into the old titles may not fit the new ones, so the field stays blank until
    // selectItem is called.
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
    // Read before the base class handles the release, as that may reset the highlight.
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
    // The kit's list, with its check mark on the selected item.
    PopUpMenuList list(this);
    list.setItemFont(QMFont::SFUIDisplayRegular14());
    std::vector<PopUpItem> entries;
    for (const QString &title : std::as_const(m_items))
        entries.push_back(PopUpItem::item(title));
    list.model()->setItems(std::move(entries));
    list.model()->setChecked(m_selected);
    const int index = list.exec(mapToGlobal(QPoint(0, height())));
    // A negative index changes nothing and emits nothing; choosing the item already selected still
    // emits.
    if (index >= 0) {
        selectItem(index);
        emit activated(index);
    }
}
