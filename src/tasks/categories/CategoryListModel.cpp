/*
 * Presents the category entries to a Qt view as a flat, one-column list, with titles and edit
 * flags worked out from the entry's kind. Entries and badges arrive together in setEntries and
 * stay untouched until the next call. Row lookups go through entryAt, which gives null for a row
 * out of range, so the other methods test that pointer instead of the bounds. An edit changes
 * nothing here: setData passes the row and text to the commit handler.
 */
#include "tasks/categories/CategoryListModel.h"

#include "platform/Localization.h"
#include "store/EntityCategory.h"

CategoryListModel::CategoryListModel(QObject *parent) : QAbstractListModel(parent) {}

void CategoryListModel::setEntries(std::vector<CategoryEntry> entries, CategoryList::Badges badges)
{
    // Both members change inside the reset, so a view never pairs new entries with old badges. A
    // reset also drops the view's selection and any open editor.
    beginResetModel();
    m_entries = std::move(entries);
    m_badges = std::move(badges);
    endResetModel();
}

int CategoryListModel::rowOf(const CategoryEntry &entry) const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i] == entry)
            return int(i);
    return -1;
}

int CategoryListModel::badgeAt(int row) const
{
    const CategoryEntry *e = entryAt(row);
    return e ? m_badges.of(*e) : 0;
}

QString CategoryListModel::titleAt(int row) const
{
    const CategoryEntry *e = entryAt(row);
    if (!e)
        return QString();
    switch (e->kind) {
    case CategoryEntry::Category:
        return e->category ? Localization::localized(e->category->title()) : QString();
    case CategoryEntry::None:
        return QMLocalized("None");
    case CategoryEntry::New:
        return QString();
    }
    return QString();
}

bool CategoryListModel::editable(int row) const
{
    const CategoryEntry *e = entryAt(row);
    return e && (e->kind == CategoryEntry::New || CategoryList::isCustom(e->category));
}

int CategoryListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is itself a row, and rows in a flat list have no children.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant CategoryListModel::data(const QModelIndex &index, int role) const
{
    if (!entryAt(index.row()))
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return titleAt(index.row());
    return {};
}

// True means the row was editable, not that the title was accepted: the handler returns nothing.
bool CategoryListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !editable(index.row()))
        return false;
    // The handler rebuilds the entries: a copy keeps it alive meanwhile.
    CommitHandler handler = m_commit;
    if (handler)
        handler(index.row(), value.toString());
    return true;
}

Qt::ItemFlags CategoryListModel::flags(const QModelIndex &index) const
{
    if (!entryAt(index.row()))
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable(index.row()))
        f |= Qt::ItemIsEditable;
    return f;
}
