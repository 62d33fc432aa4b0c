#pragma once

#include "model/QMTask.h"
#include "shell/main_window/PanelFactories.h"
#include "task_editor/TaskEditorDelegate.h"
#include "task_editor/TaskEditorRows.h"
#include "task_editor/TaskFieldPopups.h"
#include "task_editor/TaskRow.h"
#include "uikit/chrome/NewRecordWindow.h"

#include <QPointer>
#include <memory>
#include <vector>

class DatePicker;
class LocationPopup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMPopUpButton;
class QPlainTextEdit;
class QPushButton;
class RepeatPickerWindow;
class RowItemView;

// The window in which the user creates one task. It builds a fresh task
// copy from the opener's presets, shows its fields as rows that the copy's
// changes show, collapse and resize, and saves the copy through the task
// services. Nothing is stored before Save; closing without saving drops the
// copy.
class WindowNewTask : public NewRecordWindow, public TaskEditorDelegate
{
    Q_OBJECT
public:
    explicit WindowNewTask(const NewTaskPresets &presets, QWidget *parent = nullptr);
    ~WindowNewTask() override;

    // Registers the toolbar button's new-task window (the app's wiring sets
    // PanelFactories::newTaskWindow, the other openers').
    static void install();

    const NewTaskPresets &presets() const { return m_presets; }
    QMTask &currentTask() { return m_task; }
    TaskFieldPopups &popups() { return *m_popups; }
    bool savePause() const { return m_savePause; }

    RowItemView *row(TaskRow row) const { return m_rows.row(row); }
    const std::vector<RowItemView *> &rows() const { return m_rows.rows(); }
    DatePicker *datePicker(TaskRow row) const { return m_rows.datePicker(row); }
    QMPopUpButton *popUp(TaskRow row) const { return m_rows.popUp(row); }
    QPushButton *deleteButton(TaskRow row) const { return m_rows.deleteButton(row); }
    QLabel *label(TaskRow row) const { return m_rows.label(row); }
    QPlainTextEdit *textFieldTitle() const { return m_rows.titleField; }
    QPlainTextEdit *textFieldDetails() const { return m_rows.detailsField; }
    QCheckBox *checkBoxDone() const { return m_rows.checkBoxDone; }
    LocationPopup *labelLocationContent() const { return m_rows.locationField; }
    RepeatPickerWindow *repeatPicker() const { return m_repeat; }

    // Actions.
    void clickButtonSave() override;
    // Whether the task differs from the one the window opened with (its
    // presets are not the user's input).
    bool holdsInput() const override;
    void changeCheckBoxDone(bool on);
    void clickButtonDelete(TaskRow row);

    // Title and details row heights for a text at a field width (see
    // EditorRowHeights).
    static double titleHeight(const QString &text, const QFont &font, double fieldWidth);
    static double detailHeight(const QString &text, const QFont &font, double fieldWidth);

    // The delay before a picker opens after a type change (100 ms).
    static void setPickerDelay(int milliseconds);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

    // TaskEditorDelegate
    QMTask &editedTask() override { return m_task; }
    const TaskEditorRows &editorRows() const override { return m_rows; }

private:
    void initRows();
    void addTitleRow(RowItemView *row);
    void addFieldRow(TaskRow kind, RowItemView *row, const QString &title);
    void startEntityTaskValue();
    void observe(QMTask::Field field);
    void applyPopups();
    void updateTitleHeight();
    void updateDetailHeight();
    void updateDeleteButtons();
    void updateSaveButton();
    // Opens a picker's popover: at once when the window is on screen,
    // otherwise as soon as it is shown (the last request wins).
    void requestPicker(DatePicker *picker);
    bool presetsGiveBothDates() const;
    void clearStartDueLimits();

    NewTaskPresets m_presets;
    QMTask m_task;
    // The task as the presets made it.
    QMTask m_startTask;
    QMTask::ObserverHandle m_observer;
    bool m_savePause = false;
    RepeatPickerWindow *m_repeat = nullptr;
    std::unique_ptr<TaskFieldPopups> m_popups;

    TaskEditorRows m_rows;
    QPointer<DatePicker> m_pendingPicker;
    // The constructor is applying the presets.
    bool m_settingUp = true;
    bool m_closing = false;
};
