#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

class EntityCategory;
class EntityTask;

// One entry of the categories table.
struct CategoryEntry {
    enum Kind { Category, None, New };
    Kind kind = Category;
    EntityCategory *category = nullptr;
    bool operator==(const CategoryEntry &o) const { return kind == o.kind && category == o.category; }
};

// What the categories screen reads and writes, without widgets: its entries
// by sort mode, the badges, the free index of a new category, renaming,
// creating, the default mark and deleting.
class CategoryList
{
public:
    // At most this many entries (the "None" entry counted) before the
    // add-category button draws inactive, and categories before a new one is
    // refused.
    static constexpr int MaxEntries = 20;

    // The sort value (-1 "Alphabetical", 0 "Active", 1 "Inactive") of a
    // stored one: 0 when missing, -1 for anything outside -1..1.
    static int sortValue(const QVariant &stored);
    // The categories of the sort mode, then "None" outside the sample store;
    // the new-category entry first when `withNew`.
    static std::vector<CategoryEntry> entries(int sortValue, bool sample, bool withNew = false);

    // The badge numbers, from one pass over the tasks: a category's open
    // tasks, and every task without a category (done ones too).
    struct Badges {
        QHash<const EntityCategory *, int> open;
        int none = 0;
        int of(const CategoryEntry &e) const
        {
            return e.kind == CategoryEntry::None       ? none
                   : e.kind == CategoryEntry::Category ? open.value(e.category)
                                                       : 0;
        }
    };
    static Badges badges();

    // The tasks the screen lists for an entry: the category's open tasks, or
    // for "None" every task without a category.
    static std::vector<EntityTask *> tasks(const CategoryEntry &entry);

    // The index of a new category: the lowest of 6..20 no category has;
    // none with 20 or more categories or with every index taken.
    static std::optional<int> nextFreeIndex();
    // A title is taken when a category has exactly it (case counts).
    static bool titleAccepted(const QString &title);
    // Renames a custom category; false (nothing saved) for an empty or taken
    // title or a standard category.
    static bool rename(EntityCategory *category, const QString &title);
    // A new category with the index's colour; none for an empty or taken
    // title.
    static EntityCategory *create(const QString &title, int index);
    // The default mark to the category, or to none ("None"); saved.
    static void setDefault(EntityCategory *category);
    // Deletes a custom category: its tasks and projects move to the default
    // category that remains (none after deleting the default); saved. False
    // for a standard category.
    static bool remove(EntityCategory *category);
    static bool isCustom(const EntityCategory *category);
};
