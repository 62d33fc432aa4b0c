#pragma once

#include "tasks/AddCurrentTasksList.h"
#include "uikit/chrome/GeneralWindow.h"
#include "uikit/views/TableViewExtended.h"

#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>

class QMSearchField;
class Record;

// The window that attaches existing tasks to a project or a contact: the
// offered tasks under letter headers with a mark on each chosen one, a
// search field and "Done", which writes the choice, saves, posts
// "AddCurrentTasksWindowDone" and closes. Closing it otherwise changes
// nothing. Openers keep their window (see open).
class AddCurrentTasksWindow : public GeneralWindow
{
    Q_OBJECT
public:
    static constexpr int kTaskRowHeight = 50;
    static constexpr int kHeaderRowHeight = 21;
    // The tasks shown before a long list is wholly ordered: more than a
    // screen of rows.
    static constexpr size_t kFirstRows = 60;

    explicit AddCurrentTasksWindow(QWidget *parent = nullptr);
    ~AddCurrentTasksWindow() override;

    // The record whose tasks are chosen; builds the list (a long one in two
    // steps, see AddCurrentTasksList::getFirstData).
    void setObject(Record *object);
    const AddCurrentTasksList &list() const { return m_list; }

    TableViewExtended *tableViewAddCurrentTasks() const { return m_table; }
    QLineEdit *searchFieldTitle() const;
    QPushButton *buttonDone() const { return m_buttonDone; }

    // A click on a row of the table (toggles a task).
    void clickRow(int row);
    void clickButtonDone();

    // The opener's window for the record: a visible kept one is raised as
    // it is; otherwise a new one replaces it, is registered by `registered`
    // (unset: the main window's record windows, so closing the main window
    // closes it) and shown.
    static AddCurrentTasksWindow *open(QPointer<AddCurrentTasksWindow> &kept, Record *object,
                                       const std::function<void(QWidget *)> &registered = {});

    class Model;

private:
    void reloadTable();

    AddCurrentTasksList m_list;
    TableViewExtended *m_table = nullptr;
    QMSearchField *m_search = nullptr;
    QPushButton *m_buttonDone = nullptr;
    Model *m_model = nullptr;
};
