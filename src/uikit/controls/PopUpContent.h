#pragma once

#include <QColor>
#include <QString>
#include <optional>
#include <vector>

// One entry of a pop-up button's menu: a choosable item (optionally with a
// small colour circle), a grey heading that cannot be chosen, or a
// separator line. Every entry takes one position, so position i of the menu
// is always entry i.
struct PopUpItem {
    enum class Kind { Item, Heading, Separator };
    Kind kind = Kind::Item;
    QString title;
    std::optional<QColor> circle;
    // Items show a check mark when selected; "None" placeholders do not.
    bool checkable = true;
    // Drawn in the grey of placeholders (a "None" first item).
    bool grey = false;

    static PopUpItem item(const QString &title, std::optional<QColor> circle = std::nullopt)
    {
        return {Kind::Item, title, circle, true};
    }
    static PopUpItem heading(const QString &title) { return {Kind::Heading, title, std::nullopt, false}; }
    static PopUpItem separator() { return {Kind::Separator, QString(), std::nullopt, false}; }

    bool operator==(const PopUpItem &) const = default;
};

// Everything a pop-up button shows: its entries, the selected position
// (-1: nothing selected), whether it can be used, shows its arrows, its
// tool tip, and what it shows while nothing is selected.
struct PopUpContent {
    std::vector<PopUpItem> items;
    int selected = -1;
    bool enabled = true;
    bool showArrow = true;
    QString toolTip;
    // Shown in grey while nothing is selected ("None"); no item stands for it.
    QString emptyTitle;

    QString selectedTitle() const
    {
        return selected >= 0 && selected < int(items.size()) ? items[size_t(selected)].title : QString();
    }
    bool operator==(const PopUpContent &) const = default;
};
