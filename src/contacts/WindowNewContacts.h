#pragma once

#include "cards/NewCardWindow.h"
#include "uikit/controls/DatePickerDelegate.h"

#include <vector>

class DatePicker;
class EntityCompany;
class EntityContactCategory;
class QMPopUpButton;
class QPlainTextEdit;

// The window in which the user makes one contact: photo, first and last
// name, job title, company, phones, addresses, e-mails, web addresses,
// birthday and projects, stored only by Save.
class WindowNewContacts : public NewCardWindow, public DatePickerDelegate
{
    Q_OBJECT
public:
    explicit WindowNewContacts(QWidget *parent = nullptr);
    ~WindowNewContacts() override;

    // Sets the toolbar's maker of new-contact windows.
    static void install();

    RowItemView *rowTitle() const { return m_rowTitle; }
    QPlainTextEdit *textFieldFirstName() const { return m_textFieldFirstName; }
    QPlainTextEdit *textFieldLastName() const { return m_textFieldLastName; }
    QMPopUpButton *popUpButtonJobTitle() const { return m_popUpButtonJobTitle; }
    QMPopUpButton *popUpButtonCompany() const { return m_popUpButtonCompany; }
    DatePicker *datePickerBirthday() const { return m_datePickerBirthday; }
    QWidget *buttonDeleteJobTitle() const { return m_buttonDeleteJobTitle; }
    QWidget *buttonDeleteCompany() const { return m_buttonDeleteCompany; }
    QWidget *buttonDeleteBirthday() const { return m_buttonDeleteBirthday; }
    // What the pop-ups offer after "None", read when the window opened.
    const std::vector<EntityContactCategory *> &arrayCategoryData() const { return m_arrayCategoryData; }
    const std::vector<EntityCompany *> &arrayCompanyData() const { return m_arrayCompanyData; }

    void changePopUpButtonCategory(int index);
    void changePopUpButtonCompany(int index);
    void clickButtonDeleteCategory();
    void clickButtonDeleteCompany();
    void clickButtonDeleteBirthday();
    // Places the photo well and the two names and sizes the title row.
    void setFrameAvatarAndFLName();

    // DatePickerDelegate
    void datePickerMouseDown(DatePicker *field) override;
    void datePickerWillShowPopover(DatePicker *field) override;
    void datePickerClickButtonDone(DatePicker *field, const QDateTime &currentDate, const QDateTime &newDate,
                                   int stateCheckBox) override;
    void datePickerClickButtonClose(DatePicker *field) override;

protected:
    bool nameEmpty() const override;
    void focusName() override;
    void trimNames() override;
    std::vector<QWidget *> ownDeleteButtons() const override;
    void rowResized(RowItemView *row) override;
    void choicesDropped() override;
    void showEvent(QShowEvent *event) override;

private:
    void addItemsTo(RowItemView *row, QWidget *label, QWidget *view, QWidget *button, bool popUp);
    void setDataPopupButtonCategory();
    void setDataPopupButtonCompany();
    void nameChanged(QPlainTextEdit *field, int attr);

    RowItemView *m_rowTitle = nullptr;
    QPlainTextEdit *m_textFieldFirstName = nullptr;
    QPlainTextEdit *m_textFieldLastName = nullptr;
    QMPopUpButton *m_popUpButtonJobTitle = nullptr;
    QMPopUpButton *m_popUpButtonCompany = nullptr;
    DatePicker *m_datePickerBirthday = nullptr;
    QWidget *m_buttonDeleteJobTitle = nullptr;
    QWidget *m_buttonDeleteCompany = nullptr;
    QWidget *m_buttonDeleteBirthday = nullptr;
    std::vector<EntityContactCategory *> m_arrayCategoryData;
    std::vector<EntityCompany *> m_arrayCompanyData;
};
