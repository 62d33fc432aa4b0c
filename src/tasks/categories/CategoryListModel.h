#pragma once

#include "tasks/categories/CategoryList.h"

#include <QAbstractListModel>
#include <QColor>
#include <functional>

// The entries of the categories table with their badges. The titles of
// custom categories and of the new-category entry are editable; a finished
// edit goes to the owner's commit handler.
class CategoryListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit CategoryListModel(QObject *parent = nullptr);

    void setEntries(std::vector<CategoryEntry> entries, CategoryList::Badges badges);
    const std::vector<CategoryEntry> &entries() const { return m_entries; }
    const CategoryEntry *entryAt(int row) const
    {
        return row >= 0 && row < int(m_entries.size()) ? &m_entries[size_t(row)] : nullptr;
    }
    int rowOf(const CategoryEntry &entry) const;
    int badgeAt(int row) const;
    // The title shown: a category's (localised for a standard one), "None",
    // or empty for the new entry.
    QString titleAt(int row) const;
    // The colour of the new entry's dot.
    void setNewColour(const QColor &colour) { m_newColour = colour; }
    QColor newColour() const { return m_newColour; }
    bool editable(int row) const;

    using CommitHandler = std::function<void(int row, const QString &title)>;
    void setCommitHandler(CommitHandler handler) { m_commit = std::move(handler); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    std::vector<CategoryEntry> m_entries;
    CategoryList::Badges m_badges;
    QColor m_newColour;
    CommitHandler m_commit;
};
