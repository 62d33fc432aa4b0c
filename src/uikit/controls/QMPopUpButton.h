#pragma once

#include "uikit/controls/PopUpContent.h"
#include "uikit/controls/PopUpMenuList.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

// A borderless text pop-up: the selected item's title, then a small up arrow
// over a small down arrow at the right edge. A press opens a list of the
// items, as a menu, with a check mark on the selected one; choosing an item
// selects it and reports its position, even when it was selected already.
// The list is a view over the items that makes only the rows in sight.
class QMPopUpButton : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSizeF kPopupArrowImageSize{7, 4};
    static constexpr qreal kPopupImageIndent = 4;
    static constexpr qreal kPopupImageToTitleIndent = 10;

    explicit QMPopUpButton(QWidget *parent = nullptr);
    ~QMPopUpButton() override;

    // New items, position 0 selected (no callback).
    void setItems(const QStringList &items);
    QStringList items() const { return m_items; }
    // Entries with circles, headings and separators; nothing selected.
    void setMenuItems(const std::vector<PopUpItem> &items);
    std::vector<PopUpItem> menuItems() const { return m_plain ? std::vector<PopUpItem>() : m_entries; }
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
    // The choice of the item at index in the list: selects it, then reports
    // it. A heading, a separator or a position outside the items does
    // nothing.
    void selectMenuItem(int index);

    QString title() const { return m_title; }
    // Drawn in grey while no item is selected; empty: nothing is drawn.
    QString emptyTitle() const { return m_emptyTitle; }
    void setEmptyTitle(const QString &title);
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

    // The list of the items, made when it is first asked for (none before
    // any items were given): a window full of buttons makes no lists.
    PopUpMenuList *buttonMenu();
    // Run before the list opens: owners of long lists give their items here,
    // so showing the button never reads them.
    std::function<void()> prepareMenu;
    // Opens the list, as a press does.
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
    // New entries (in the list when it exists); the selection is the
    // caller's to set.
    void showEntries(std::vector<PopUpItem> entries);
    void markSelected();
    bool isChoosable(int index) const;

    QStringList m_items;
    bool m_showArrow = true;
    int m_selectIndex = 0;
    QString m_title;
    QString m_emptyTitle;
    mutable std::optional<QFont> m_itemFont;
    mutable std::optional<QColor> m_itemTextColor;
    mutable std::optional<QFont> m_titleFont;
    mutable std::optional<QColor> m_titleTextColor;
    std::function<void(int)> m_actionSelectedIndex;
    // The list's entries: of setMenuItems, or one item per title of setItems
    // (plain).
    std::vector<PopUpItem> m_entries;
    bool m_plain = true;
    bool m_hasItems = false;
    QPointer<PopUpMenuList> m_menu;
};
