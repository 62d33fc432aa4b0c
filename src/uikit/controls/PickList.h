#pragma once

#include <QColor>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

// One record of a pick list as the list shows it. record is the caller's
// record (QVariant::fromValue(pointer)), compared by value.
struct PickItem {
    QVariant record;
    QString title;
    QString searchText; // compared, lower-cased, with the search text
    std::optional<QColor> dotColor; // a colour dot before the title
};

// The state of an open pick list, without widgets: the full list, the rows a
// search shows, and the checks. Checks belong to records, not to rows, so a
// search never changes them and Done reports exactly the checked records.
class PickList {
public:
    // A new opening: the full list, no search, the records in selected (and
    // every row, with selectedAll) checked.
    void open(const QList<PickItem> &items, const QList<QVariant> &selected, bool selectedAll);

    // Rows now shown: all items, or those whose search text contains text.
    void search(const QString &text);
    QString searchText() const { return m_search; }
    int rowCount() const { return int(m_rows.size()); }
    const PickItem &row(int index) const { return m_items[m_rows[index]]; }

    bool isChecked(int row) const;
    // A click on a row toggles its check and clears selectedAll; -1 or a row
    // past the end does nothing.
    void clickRow(int row);
    // "Mark all" marks every row shown; "Unmark all" (while selectedAll)
    // removes every check. Then selectedAll flips.
    void clickMarkAll();
    bool selectedAll() const { return m_selectedAll; }

    // The checked records, in list order.
    QList<QVariant> checkedRecords() const;
    int checkedCount() const { return int(m_checked.size()); }

private:
    QList<PickItem> m_items;
    QList<int> m_rows;   // positions in m_items of the rows shown
    QSet<int> m_checked; // positions in m_items
    QString m_search;
    bool m_selectedAll = false;
};
