#pragma once

#include "uikit/controls/PopUpContent.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QAction;
#include <QMenu>

// A borderless text pop-up: the selected item's title, then a small up arrow
// over a small down arrow at the right edge. A press opens a menu of the
// items with a check mark on the selected one; choosing an item selects it
// and reports its position, even when it was selected already.
class QMPopUpButton : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSizeF kPopupArrowImageSize{7, 4};
    static constexpr qreal kPopupImageIndent = 4;
    static constexpr qreal kPopupImageToTitleIndent = 10;

    explicit QMPopUpButton(QWidget *parent = nullptr);
    ~QMPopUpButton() override;

    // New items: a new menu, position 0 selected (no callback).
    void setItems(const QStringList &items);
    QStringList items() const { return m_items; }
    // Entries with circles, headings and separators; nothing selected.
    void setMenuItems(const std::vector<PopUpItem> &items);
    std::vector<PopUpItem> menuItems() const { return m_menuItems; }
    // Shows the content: new entries only when they differ from the shown
    // ones, then the selection, enabled state, arrows and tool tip.
    void setContent(const PopUpContent &content);
    // No item selected: no check mark, no title.
    void clearSelection();
    bool showArrow() const { return m_showArrow; }
    void setShowArrow(bool show);
    // Moves the check mark and the title. A position outside the items
    // changes nothing.
    void setSelectIndex(int index);
    int selectIndex() const { return m_selectIndex; }
    // The action of every menu item: selects the item's position, then
    // reports it. An action of no item of the menu does nothing.
    void selectMenuItem(QAction *item);

    QString title() const { return m_title; }
    // Stores only.
    void setTitle(const QString &title) { m_title = title; }

    // Menu items: SFUIDisplaySemibold14 in standartTextColor unless set.
    QFont itemFont() const;
    void setItemFont(const QFont &font) { m_itemFont = font; }
    QColor itemTextColor() const;
    void setItemTextColor(const QColor &color) { m_itemTextColor = color; }
    // The shown title: the item font and colour unless set.
    QFont titleFont() const;
    void setTitleFont(const QFont &font) { m_titleFont = font; }
    QColor titleTextColor() const;
    void setTitleTextColor(const QColor &color) { m_titleTextColor = color; }

    void setActionSelectedIndex(std::function<void(int)> callback)
    {
        m_actionSelectedIndex = std::move(callback);
    }

    QMenu *buttonMenu() const { return m_menu; }
    // Opens the menu, as a press does.
    void showMenu();

    QRectF popupArrowImageUpRect() const;
    QRectF popupArrowImageDownRect() const;
    QRectF titleRect() const;
    // The title's width + 17; origin and height stay.
    void sizeToFit();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    static void setMark(QAction *item, bool checked);

    QMenu *newMenu();

    QStringList m_items;
    std::vector<PopUpItem> m_menuItems;
    bool m_showArrow = true;
    int m_selectIndex = 0;
    QString m_title;
    mutable std::optional<QFont> m_itemFont;
    mutable std::optional<QColor> m_itemTextColor;
    mutable std::optional<QFont> m_titleFont;
    mutable std::optional<QColor> m_titleTextColor;
    std::function<void(int)> m_actionSelectedIndex;
    QPointer<QMenu> m_menu;
};
