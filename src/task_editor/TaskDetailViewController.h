#pragma once

#include "model/QMTask.h"
#include "shell/main_window/RecordPanel.h"
#include "task_editor/TaskDetailLayout.h"
#include "task_editor/TaskEditorDelegate.h"
#include "task_editor/TaskEditorRows.h"
#include "task_editor/TaskFieldPopups.h"
#include "task_editor/TaskRow.h"

#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class DatePicker;
class QBoxLayout;
class EntityContacts;
class EntityLocation;
class EntityTask;
struct Notification;
class Record;
class LocationPopup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMPopUpButton;
class QPlainTextEdit;
class QPushButton;
class RepeatPickerWindow;
class RowItemView;
class TaskInfoScrollView;

// The task detail panel: one stored task on the main window's detail stack,
// in preview mode (read-only texts, rows without a value collapsed, a box
// that marks the task done at once) or in edit mode (the editing controls
// with a delete button per row), on the record panel frame, pushed. Edit
// switches to edit mode, Done saves the copy through the task services,
// Back slides the panel away and drops unsaved edits.
class StepPacer;

class TaskDetailViewController : public RecordPanel, public TaskEditorDelegate
{
    Q_OBJECT
public:
    // One row of the panel's table of rows.
    struct RowSpec;

    explicit TaskDetailViewController(EntityTask *task, QWidget *parent = nullptr);
    ~TaskDetailViewController() override;

    Kind kind() const override { return Kind::TaskPanel; }
    Record *shownRecord() const override;
    EntityTask *shownTask() const { return m_task.task(); }
    void clearController() override;
    bool hasUnsavedEdits() const override { return editing() && m_task.hasEditsToSave(); }
    // A title, when the copy has none (Done only takes the title field then).
    QString missingForDone() const override;

    QMTask &currentTask() { return m_task; }
    TaskFieldPopups &popups() { return *m_popups; }
    bool savePause() const { return m_savePause; }
    // Whether the look-up of tasks by their event is still being made.
    bool preparingTasksByEvent() const { return !m_lookupSteps.isNull(); }
    bool allowsModifyEvent() const { return m_allowsModifyEvent; }
    bool hasAttendees() const { return m_hasAttendees; }

    RowItemView *row(TaskRow row) const { return m_rows.row(row); }
    const std::vector<RowItemView *> &rows() const { return m_rows.rows(); }
    QLabel *previewLabel(TaskRow row) const;
    QLabel *rowLabel(TaskRow row) const { return m_rows.label(row); }
    DatePicker *datePicker(TaskRow row) const { return m_rows.datePicker(row); }
    QMPopUpButton *popUp(TaskRow row) const { return m_rows.popUp(row); }
    QPushButton *deleteButton(TaskRow row) const { return m_rows.deleteButton(row); }
    LongTextEdit *textFieldTitle() const { return m_rows.titleField; }
    LongTextEdit *textFieldDetails() const { return m_rows.detailsField; }
    QCheckBox *checkBoxDone() const { return m_rows.checkBoxDone; }
    QPushButton *buttonSendEmail() const { return m_buttonSendEmail; }
    QPushButton *buttonContactPreview() const { return m_buttonContactPreview; }
    QPushButton *buttonCompanyPreview() const { return m_buttonCompanyPreview; }
    QPushButton *buttonProjectPreview() const { return m_buttonProjectPreview; }
    QLabel *labelCalendarPreview() const { return m_labelCalendarPreview; }
    QLabel *labelLocationPreview() const { return m_labelLocationPreview; }
    QLabel *labelCreateDate() const { return m_labelCreateDate; }
    LocationPopup *labelLocationContent() const { return m_rows.locationField; }
    EntityContacts *entityContactOrganizer() const { return m_organizerContact; }
    QString stringContactOrganizer() const { return m_organizerName; }
    RepeatPickerWindow *repeatPicker() const { return m_repeat; }

    // Actions.
    void changeCheckBoxDone(bool on);
    void clickButtonDelete(TaskRow row);
    void clickButtonDelegateToUser();
    void clickButtonCompany();
    void clickButtonProject();
    void clickButtonSendEmail();
    void openLocation();
    // Rereads the record in preview mode ("iCloudChange"); edits stay.
    void reload();
    // The record changed elsewhere (a list, the calendar, Undo, the sync):
    // preview mode shows it; edit mode takes it into every field the user
    // has not changed here, so that Done writes only the user's changes.
    void showRecordChanges();
    // Choices of the edit whose records were deleted go back to the task's.
    void dropDeletedChoices();

protected:
    // The frame's Edit, Done, Cancel and Back.
    void startEditing() override;
    bool done() override;
    void dropEdits() override;
    void willGoBack() override { m_leavingByBack = true; }

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

    // TaskEditorDelegate
    QMTask &editedTask() override { return m_task; }
    const TaskEditorRows &editorRows() const override { return m_rows; }
    bool datesEditable() const override { return editing(); }
    void datesChanged() override { refreshDatePreviews(); }
    void locationChanged() override;

private:
    void buildView();
    void addTitleRow(QWidget *document, QBoxLayout *stack);
    void addFieldRow(const RowSpec &spec, QWidget *document, QBoxLayout *stack);
    void addPreviewViews(const RowSpec &spec, RowItemView *row, QBoxLayout *content);
    void setEditMode();
    void setPreviewMode();
    void modeChanged();
    void setAllData();
    void setEditableAndInvitableItems();
    void applyPopups();
    void applyFill();
    void statusChanged();
    void observe(QMTask::Field field);
    void changeTitleFrame();
    void changeDetailFrame();
    void refreshDatePreviews();
    void updateDeleteButtons();
    // The store's look-up of tasks by their event, which Done of a task of
    // the calendar needs ("Save All Future Tasks" finds the series' tasks
    // by it), made in steps of the loop while the panel shows rather than
    // whole inside the click.
    void prepareTasksByEvent();

    void recordSaved(const Notification &notification);
    void linkedRecordsSaved(const Notification &notification);
    // Done found the event moved by another program to a calendar not
    // chosen: says where it is, and where the changes went (a new event
    // in newEventCalendar, or the moved event when that is empty).
    static void tellMovedEvent(const QString &movedTo, const QString &newEventCalendar);
    void markEdited(bool edited);

    QMTask m_task;
    // While editing: the record's values the copy last took; the fields of
    // the copy that differ from it are the user's changes.
    QMTask m_base;
    const Record *m_editedRecord = nullptr;
    QMTask::ObserverHandle m_observer;
    std::unique_ptr<TaskFieldPopups> m_popups;
    RepeatPickerWindow *m_repeat = nullptr;

    QPointer<StepPacer> m_lookupSteps;
    bool m_savePause = false;
    bool m_statusUpdate = false;
    bool m_allowsModifyEvent = true;
    bool m_hasAttendees = false;
    bool m_leavingByBack = false;
    EntityContacts *m_organizerContact = nullptr;
    QString m_organizerName;

    TaskInfoScrollView *m_mainScrollView = nullptr;
    TaskEditorRows m_rows;
    std::map<TaskRow, QLabel *> m_previewLabels;
    std::map<TaskRow, QLabel *> m_previewImages;
    QLabel *m_imageViewPriority = nullptr;
    QLabel *m_imageViewCalendarPreview = nullptr;
    QLabel *m_labelCalendarPreview = nullptr;
    QLabel *m_imageViewLocationPreview = nullptr;
    QLabel *m_labelLocationPreview = nullptr;
    QPushButton *m_buttonSendEmail = nullptr;
    QPushButton *m_buttonContactPreview = nullptr;
    QPushButton *m_buttonCompanyPreview = nullptr;
    QPushButton *m_buttonProjectPreview = nullptr;
    QLabel *m_labelCreateDate = nullptr;
    QLabel *m_labelCreateDateTitle = nullptr;
};
