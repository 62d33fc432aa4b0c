/*
 * Checks that a table view keeps its selection by record, not by row number, when its model
 * reloads. One table of cases runs against two models: the task table's own and a bare list model
 * that answers nothing but the record role, so the view has only that role to go by. A fresh view
 * shows the rows before, gets its selection, shows the rows after, and its selected rows are
 * compared with the expected ones.
 */
#include "TaskTableFixture.h"

#include "store/EntityContacts.h"
#include "tasks/table/TaskTableModel.h"
#include "uikit/views/RecordRoles.h"
#include "uikit/views/TableViewExtended.h"

#include <QAbstractListModel>
#include <QApplication>

namespace
{
// The simplest list the kit serves: rows of records, with header rows
// (nullptr) that name none.
class PlainRecordModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;
    // The swap happens inside a model reset, which invalidates the indexes a view holds; this is
    // the reload that the selection has to outlive.
    void setRecords(std::vector<Record *> records)
    {
        beginResetModel();
        m_records = std::move(records);
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_records.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == RecordRoles::Record)
            return RecordRoles::value(m_records[size_t(index.row())]);
        return {};
    }

private:
    std::vector<Record *> m_records;
};
} // namespace

class RecordListViewTest : public TaskTableFixture
{
};

// Whatever the model, a reload keeps the records selected, wherever their
// rows went; records that left take their selection with them.
TEST_F(RecordListViewTest, AReloadKeepsTheSelectionByRecordOverAnyRecordModel)
{
    std::vector<Record *> r;
    for (const char *title : {"a", "b", "c", "d"})
        r.push_back(todo(title));
    auto *contact = store()->create<EntityContacts>();
    struct Case {
        const char *name;
        std::vector<Record *> before;
        QList<int> selected;
        std::vector<Record *> after;
        QList<int> kept;
    };
    // In "moved", rows 1 and 2 hold r[1] and r[2]; after the reload r[2] is at row 0 and r[1] at
    // row 2, hence {0, 2}. In "shown twice" r[1] comes back at rows 1 and 3, and only row 1 is
    // selected.
    const Case cases[] = {
        {"moved", {r[0], r[1], r[2]}, {1, 2}, {r[2], r[3], r[1]}, {0, 2}},
        {"one left", {r[0], r[1], r[2]}, {0, 1}, {r[1], r[2]}, {0}},
        {"all left", {r[0], r[1]}, {0, 1}, {r[2]}, {}},
        {"nothing selected", {r[0], r[1]}, {}, {r[1], r[0]}, {}},
        {"shown twice: the first row", {r[0], r[1]}, {1}, {r[0], r[1], r[2], r[1]}, {1}},
        {"headers between",
         {nullptr, r[0], nullptr, contact},
         {1, 3},
         {nullptr, contact, r[3], nullptr, r[0]},
         {1, 4}},
    };
    for (const bool taskModel : {true, false}) {
        for (const Case &c : cases) {
            if (taskModel && std::string(c.name) == "headers between")
                continue; // a task table's rows all name tasks or none
            SCOPED_TRACE(std::string(taskModel ? "task model, " : "plain model, ") + c.name);
            TableViewExtended view;
            TaskTableModel tasks;
            PlainRecordModel plain;
            const auto show = [&](const std::vector<Record *> &records) {
                if (taskModel) {
                    TaskTableRows rows;
                    // The cast is unchecked. It holds because the one case with a contact among
                    // its records is skipped for the task model.
                    for (Record *record : records)
                        rows.push_back({static_cast<EntityTask *>(record), std::nullopt});
                    tasks.setRows(rows);
                } else {
                    plain.setRecords(records);
                }
                QApplication::processEvents();
            };
            view.setModel(taskModel ? static_cast<QAbstractItemModel *>(&tasks) : &plain);
            show(c.before);
            view.selectRows(c.selected);
            // Asserted first, since a selection that was not taken would make the comparison after
            // the reload meaningless.
            ASSERT_EQ(view.selectedRows(), c.selected);
            show(c.after);
            EXPECT_EQ(view.selectedRows(), c.kept);
        }
    }
}
