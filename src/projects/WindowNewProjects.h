#pragma once

#include "model/QMProject.h"
#include "projects/ProjectFieldPopups.h"
#include "uikit/chrome/GeneralWindow.h"
#include "uikit/controls/DatePickerDelegate.h"
#include "uikit/controls/QMPopUp.h"

#include <map>
#include <memory>
#include <vector>

class DatePicker;
class ItemListProject;
class PopUpContact;
class QLabel;
class QMButton;
class QMPopUpButton;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class RowItemView;

// The window in which the user creates one project: eight rows over a
// project copy that exists only in memory until Save stores it through
// ProjectManager. Closing without saving drops the copy.
class WindowNewProjects : public GeneralWindow, public DatePickerDelegate, public PopUpDelegate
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

    const std::vector<RowItemView *> &rows() const { return m_rows; }
    RowItemView *row(Row row) const { return m_rowByKind.at(row); }
    QMPopUpButton *popUp(Row row) const;
    DatePicker *datePicker(Row row) const;
    QPushButton *deleteButton(Row row) const;
    QPlainTextEdit *textFieldTitle() const { return m_textFieldTitle; }
    QPlainTextEdit *textFieldDetails() const { return m_textFieldDetails; }
    QMButton *buttonSave() const { return m_buttonSave; }
    PopUpContact *popUpContacts() const { return m_popUpContacts; }
    // The contacts as the Contact row shows them, and their lines.
    const std::vector<EntityContacts *> &arrayContacts() const { return m_arrayContacts; }
    const std::vector<std::unique_ptr<ItemListProject>> &contactItemViews() const { return m_contactItemViews; }

    // Actions.
    void clickButtonSave();
    void clickButtonClose();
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
    void setRowHeight(Row row, double height);
    void updateTitleHeight();
    void updateDetailHeight();
    void updateSaveButton();
    void updateDeleteButtons();
    void rowContactsAddViews();
    void layoutContactRow();

    QMProject m_project;
    ProjectFieldPopups m_popups{m_project};
    bool m_savePause = false;

    QScrollArea *m_scroll = nullptr;
    QWidget *m_documentViewScroll = nullptr;
    std::vector<RowItemView *> m_rows;
    std::map<Row, RowItemView *> m_rowByKind;
    std::map<Row, QMPopUpButton *> m_popUps;
    std::map<Row, DatePicker *> m_pickers;
    std::map<Row, QPushButton *> m_deleteButtons;
    QPlainTextEdit *m_textFieldTitle = nullptr;
    QPlainTextEdit *m_textFieldDetails = nullptr;
    QLabel *m_labelContacts = nullptr;
    PopUpContact *m_popUpContacts = nullptr;
    QMButton *m_buttonSave = nullptr;
    std::vector<EntityContacts *> m_arrayContacts;
    std::vector<std::unique_ptr<ItemListProject>> m_contactItemViews;
};
