#pragma once

#include "model/QMProject.h"
#include "projects/ProjectDetailLayout.h"
#include "projects/ProjectFieldPopups.h"
#include "shell/main_window/RecordPanel.h"
#include "tasks/TasksBlock.h"
#include "uikit/controls/DatePickerDelegate.h"
#include "uikit/controls/QMPopUp.h"

#include <QPointer>
#include <map>
#include <vector>

class ContactItemView;
struct Notification;
class DatePicker;
class EntityContacts;
class PopUpContact;
class QLabel;
class QMInfoBadgeView;
class QMPopUpAddTask;
class QMPopUpButton;
class QMProgressView;
class QPlainTextEdit;
class QPushButton;
class RowItemView;

// The project panel: one project in preview (read-only texts, empty rows
// collapsed) or in edit mode (pop-ups, date fields, editable texts, a
// delete button per row), with its tasks (progress, badge, "Add Task", the
// embedded task table) and its contacts as chips, on the record panel
// frame: embedded in the projects list's right pane ("Cancel" drops the
// edits) or pushed on the main window's detail stack ("Back" slides it away).
class ProjectDetailViewController : public RecordPanel, public DatePickerDelegate, public PopUpDelegate
{
    Q_OBJECT
public:
    enum class Row {
        Title,
        Contact,
        Status,
        Category,
        Priority,
        Seperator1,
        StartDate,
        DueDate,
        Seperator2,
        Details
    };

    ProjectDetailViewController(EntityProject *project, PanelPlacement placement, QWidget *parent = nullptr);
    ~ProjectDetailViewController() override;

    Kind kind() const override { return Kind::ProjectPanel; }
    Record *shownRecord() const override;
    // Editing, with a value the user changed since the record's last.
    bool hasUnsavedEdits() const override { return editing() && !(m_project == m_base); }
    EntityProject *shownProject() const { return m_project.project(); }
    void clearController() override;

    QMProject &currentProject() { return m_project; }
    ProjectFieldPopups &popups() { return m_popups; }

    const std::vector<RowItemView *> &rows() const { return m_rows; }
    RowItemView *row(Row row) const { return m_rowByKind.at(row); }
    QMPopUpButton *popUp(Row row) const;
    DatePicker *datePicker(Row row) const;
    QPushButton *deleteButton(Row row) const;
    QLabel *previewLabel(Row row) const;
    QPlainTextEdit *textFieldTitle() const { return m_textFieldTitle; }
    QPlainTextEdit *textFieldDetails() const { return m_textFieldDetails; }
    QLabel *labelCreate() const { return m_labelCreate; }
    QLabel *procentComplite() const { return m_taskBlock->percentLabel(); }
    QMProgressView *taskBlockProgressView() const { return m_taskBlock->progressView(); }
    QMInfoBadgeView *taskBundleView() const { return m_taskBlock->badgeView(); }
    TasksTableView *tableViewTasks() const { return m_taskBlock->tableViewTasks(); }
    QMPopUpAddTask *popUpAddTask() const { return m_taskBlock->popUpAddTask(); }
    PopUpContact *popUpContacts() const { return m_popUpContacts; }
    QWidget *viewContactAdd() const { return m_viewContactAdd; }
    const std::vector<ContactItemView *> &contactViews() const { return m_contactViews; }
    const std::vector<EntityTask *> &arrayTasks() const { return m_arrayTasks; }
    QWidget *windowNewTask() const { return m_taskBlock->windowNewTask(); }

    // Actions.
    void clickButtonDelete(Row row);
    void changePopUp(Row row, int index);
    void addTask(int index);
    void goToDelegateItem(EntityContacts *contact);
    void deleteContactItem(EntityContacts *contact);
    // Refills the task block from the record.
    void loadTasks();
    // "iCloudChange": in preview the copy is read again.
    void reloadUI();
    // "ProjectRecordsSaved" (whoever saved: another window, Undo, a list):
    // the panel shows the record's newest values at once; while editing,
    // the fields the user has not changed take them.
    void projectsSaved(const Notification &notification);
    // A contact it links was saved: its names again.
    // Choices of the edit whose records were deleted leave it.
    void dropDeletedChoices();
    void linkedRecordsSaved(const Notification &notification);

    // DatePickerDelegate
    void datePickerMouseDown(DatePicker *field) override;
    void datePickerWillShowPopover(DatePicker *field) override;
    void datePickerClickButtonDone(DatePicker *field, const QDateTime &currentDate, const QDateTime &newDate,
                                   int stateCheckBox) override;
    void datePickerClickButtonClose(DatePicker *field) override;
    void datePickerDidHide(DatePicker *field) override;
    // PopUpDelegate
    void toPopUpMouseDown(QMPopUp *popUp) override;
    void toPopUpSelected(QMPopUp *popUp, const QList<QVariant> &selected) override;

protected:
    // The frame's Edit, Done and Cancel, and an emptied embedded panel.
    void startEditing() override { setEditMode(); }
    bool done() override;
    void dropEdits() override;
    void emptyPanel() override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildView();
    void buildTaskBlock(QWidget *document, class QVBoxLayout *stack);
    void setEditMode();
    void setPreviewMode();
    void modeChanged();
    void setAllData();
    void applyPopUps();
    void applyLayout();
    void loadAllDelegats();
    void sizedContacts();
    void setRowHeight(Row row, double height);
    void updateDeleteButtons();

    QMProject m_project;
    // While editing: the record's values the copy last took.
    QMProject m_base;
    ProjectFieldPopups m_popups{m_project};
    bool m_filling = false;
    // Its own Done is saving: nothing to take from that save.
    bool m_saving = false;
    // Owns the save observer: it outlives hides, which drop the others.
    QObject *m_savesObserver = nullptr;

    std::vector<RowItemView *> m_rows;
    std::map<Row, RowItemView *> m_rowByKind;
    std::map<Row, QMPopUpButton *> m_popUps;
    std::map<Row, DatePicker *> m_pickers;
    std::map<Row, QPushButton *> m_deleteButtons;
    std::map<Row, QLabel *> m_previewLabels;
    QWidget *m_card = nullptr;
    QPlainTextEdit *m_textFieldTitle = nullptr;
    QPlainTextEdit *m_textFieldDetails = nullptr;
    QLabel *m_imageViewPriority = nullptr;
    QLabel *m_imageViewCategoryPreview = nullptr;
    QLabel *m_labelCreate = nullptr;
    TasksBlock *m_taskBlock = nullptr;
    PopUpContact *m_popUpContacts = nullptr;
    QWidget *m_viewContactAdd = nullptr;
    std::vector<ContactItemView *> m_contactViews;
    std::vector<EntityContacts *> m_arrayDelegate;
    std::vector<EntityTask *> m_arrayTasks;
    QPointer<DetailPanel> m_contactDetailViewController;
};
