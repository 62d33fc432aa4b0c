#pragma once

#include "model/QMProject.h"
#include "projects/ProjectFieldPopups.h"
#include "uikit/chrome/NewRecordWindow.h"
#include "uikit/controls/DatePickerDelegate.h"
#include "uikit/controls/QMPopUp.h"
#include "uikit/rows/EditorRows.h"

#include <memory>
#include <vector>

class DatePicker;
class ItemListProject;
class PopUpContact;
class QLabel;
class QMPopUpButton;
class QPlainTextEdit;
class QPushButton;
class RowItemView;

// The window in which the user creates one project: eight rows over a
// project copy that exists only in memory until Save stores it through
// ProjectManager. Closing without saving drops the copy.
class WindowNewProjects : public NewRecordWindow, public DatePickerDelegate, public PopUpDelegate
{
    Q_OBJECT
public:
    enum class Row { Title, Category, Status, Priority, StartDate, DueDate, Details, Contact };

    explicit WindowNewProjects(QWidget *parent = nullptr);
    ~WindowNewProjects() override;

    // Sets the toolbar's maker of new-project windows.
    static void install();

    QMProject &currentProject() { return m_project; }
    ProjectFieldPopups &popups() { return m_popups; }
    bool savePause() const { return m_savePause; }

    const std::vector<RowItemView *> &rows() const { return m_rows.rows(); }
    RowItemView *row(Row row) const { return m_rows.row(row); }
    QMPopUpButton *popUp(Row row) const { return m_rows.popUp(row); }
    DatePicker *datePicker(Row row) const { return m_rows.datePicker(row); }
    QPushButton *deleteButton(Row row) const { return m_rows.deleteButton(row); }
    QPlainTextEdit *textFieldTitle() const { return m_textFieldTitle; }
    QPlainTextEdit *textFieldDetails() const { return m_textFieldDetails; }
    PopUpContact *popUpContacts() const { return m_popUpContacts; }
    // The contacts as the Contact row shows them, and their lines.
    const std::vector<EntityContacts *> &arrayContacts() const { return m_arrayContacts; }
    const std::vector<std::unique_ptr<ItemListProject>> &contactItemViews() const { return m_contactItemViews; }

    // Actions.
    void clickButtonSave() override;
    // Whether the project differs from the one the window opened with.
    bool holdsInput() const override;
    void clickButtonDelete(Row row);
    void deleteContactItem(int index);
    void changePopUp(Row row, int index);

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
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void initRows();
    void startEntityProjectValue();
    void applyPopUps();
    void showDates();
    void updateTitleHeight();
    void updateDetailHeight();
    void updateSaveButton();
    void updateDeleteButtons();
    void rowContactsAddViews();
    void layoutContactRow();

    QMProject m_project;
    // The project as the window opened with it.
    QMProject m_startProject;
    ProjectFieldPopups m_popups{m_project};
    bool m_savePause = false;

    EditorRows<Row> m_rows;
    QPlainTextEdit *m_textFieldTitle = nullptr;
    QPlainTextEdit *m_textFieldDetails = nullptr;
    QLabel *m_labelContacts = nullptr;
    PopUpContact *m_popUpContacts = nullptr;
    std::vector<EntityContacts *> m_arrayContacts;
    std::vector<std::unique_ptr<ItemListProject>> m_contactItemViews;
};
