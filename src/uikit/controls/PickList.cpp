/*
 * Keeps the state of a pick list as positions in m_items: m_rows holds those a search shows,
 * m_checked those that are ticked. Callers speak in row numbers, which the methods turn into item
 * positions through m_rows. Opening replaces the items and resets both; searching rebuilds only
 * m_rows.
 */
#include "uikit/controls/PickList.h"

#include <algorithm>

void PickList::open(const QList<PickItem> &items, const QList<QVariant> &selected, bool selectedAll)
{
    m_items = items;
    m_checked.clear();
    m_selectedAll = selectedAll;
    // Builds m_rows from the new items, so m_items must be set first.
    search(QString());
    // Text records (the store's identifiers) are looked up in a set: thousands
    // of rows with dozens checked would otherwise compare every pair.
    QSet<QString> texts;
    QList<QVariant> others;
    for (const QVariant &record : selected) {
        if (record.typeId() == QMetaType::QString)
            texts.insert(record.toString());
        else
            others << record;
    }
    for (int i = 0; i < m_items.size(); ++i) {
        const QVariant &record = m_items[i].record;
        const bool text = record.typeId() == QMetaType::QString;
        if (selectedAll || (text ? texts.contains(record.toString()) : others.contains(record)))
            m_checked.insert(i);
    }
}

void PickList::search(const QString &text)
{
    m_search = text;
    m_rows.clear();
    const QString needle = text.toLower();
    for (int i = 0; i < m_items.size(); ++i) {
        if (needle.isEmpty() || m_items[i].searchText.toLower().contains(needle))
            m_rows.push_back(i);
    }
}

bool PickList::isChecked(int row) const
{
    return row >= 0 && row < m_rows.size() && m_checked.contains(m_rows[row]);
}

void PickList::clickRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const int item = m_rows[row];
    if (!m_checked.remove(item))
        m_checked.insert(item);
    m_selectedAll = false;
}

void PickList::clickMarkAll()
{
    if (m_selectedAll) {
        m_checked.clear();
    } else {
        // Adds to the checks already there. If a search shows items 1 and 3 while 0 is checked,
        // the result is 0, 1 and 3; the next call clears all three, shown or not.
        for (int item : std::as_const(m_rows))
            m_checked.insert(item);
    }
    m_selectedAll = !m_selectedAll;
}

QList<QVariant> PickList::checkedRecords() const
{
    // A QSet has no order; sorting the positions restores the list's.
    QList<int> order(m_checked.begin(), m_checked.end());
    std::sort(order.begin(), order.end());
    QList<QVariant> records;
    for (int i : order)
        records << m_items[i].record;
    return records;
}
