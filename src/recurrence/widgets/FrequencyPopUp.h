#pragma once

#include "uikit/controls/QMPopUpUI.h"

#include <QStringList>

// The repeat picker's frequency pop-up: the kit's drawn pop-up field whose
// click (or Space, Return, an arrow key) opens a menu of its items.
class FrequencyPopUp : public QMPopUpUI
{
    Q_OBJECT
public:
    explicit FrequencyPopUp(QWidget *parent = nullptr);

    void setItems(const QStringList &titles);
    QStringList items() const { return m_items; }
    void selectItem(int index);
    int indexOfSelectedItem() const { return m_selected; }
    // Opens the menu of items under the field; the choice is selected.
    void openMenu();

signals:
    // The user chose an item.
    void activated(int index);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Space, Return and the arrow keys open the menu.
    void keyPressEvent(QKeyEvent *event) override;

private:
    QStringList m_items;
    int m_selected = -1;
};
