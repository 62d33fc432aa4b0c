#pragma once

#include "cards/CardPanel.h"
#include "model/QMContacts.h"
#include "uikit/controls/DatePickerDelegate.h"
#include "uikit/rows/LongTextEdit.h"

#include <QPointer>
#include <memory>
#include <vector>

class ContactTasksBlock;
class DatePicker;
class EntityCompany;
class EntityContactCategory;
class ImageButton;
class Label;
class QLabel;
class QMPopUpButton;
class QPlainTextEdit;
class QPushButton;
class RoundImageView;

// The contact panel: one stored contact in preview or edited over its copy
// (title row with photo and names, "Job Title", "Company", the typed-item
// sections, "Birthday", the projects) and the block of the tasks delegated
// to the contact. Embedded: the People list's panel; pushed: one on the
// detail stack.
class DetailContactViewController : public CardPanel, public DatePickerDelegate
{
    Q_OBJECT
public:
    DetailContactViewController(EntityContacts *contact, PanelPlacement placement, QWidget *parent = nullptr);
    ~DetailContactViewController() override;

    Kind kind() const override { return Kind::ContactPanel; }
    EntityContacts *shownContact() const { return m_record; }
    void clearController() override;

    // The edit copy's face.
    QMContacts &contact() { return *m_contact; }

    // Rows, by outlet: rowTitle, rowJobTitle, rowCompany, rowSeperator1,
    // rowPhone, rowEmail, rowURLs, rowAddress, rowBirthday, rowSeperator2,
    // rowProjects.
    RowItemView *row(const QString &outlet) const;
    double height(const QString &outlet) const { return rowHeight(row(outlet)); }

    // The name fields show only while editing: made at the first Edit (or
    // when asked for here).
    LongTextEdit *textFieldFirstName()
    {
        makeNameFields();
        return m_firstName;
    }
    LongTextEdit *textFieldLastName()
    {
        makeNameFields();
        return m_lastName;
    }
    QLabel *textFieldFullName() const { return m_fullName; }
    QMPopUpButton *popUpButtonJobTitle() const { return m_popUpJobTitle; }
    QMPopUpButton *popUpButtonCompany() const { return m_popUpCompany; }
    QLabel *labelJobTitlePreview() const { return m_labelJobTitlePreview; }
    QLabel *imageViewJobTitlePreview() const { return m_imageJobTitlePreview; }
    QLabel *labelCompanyPreview() const { return m_labelCompanyPreview; }
    RoundImageView *imageViewCompanyPreview() const { return m_imageCompanyPreview; }
    QPushButton *buttonCompanyPreview() const { return m_buttonCompanyPreview; }
    DatePicker *datePickerBirthday() const { return m_datePickerBirthday; }
    QLabel *labelBirthdayPreview() const { return m_labelBirthdayPreview; }
    ImageButton *buttonDeleteJobTitle() const { return m_buttonDeleteJobTitle; }
    ImageButton *buttonDeleteCompany() const { return m_buttonDeleteCompany; }
    ImageButton *buttonDeleteBirthday() const { return m_buttonDeleteBirthday; }
    ContactTasksBlock *tasksBlock() const { return m_tasks; }
    // Whether the company photo shows the no-photo picture.
    bool companyPhotoIsNoPhoto() const { return m_companyNoPhoto; }

    // Row actions.
    void changePopUpButtonCategory(int index);
    void changePopUpButtonCompany(int index);
    void clickButtonDeleteCategory();
    void clickButtonDeleteCompany();
    void clickButtonDeleteBirthday();
    void clickButtonCompany();
    // The tasks block's reload (its notifications, the table's callback).
    void loadTasks();

    // The birthday's text in preview: the long date without a time.
    static QString birthdayText(const QDateTime &birthday);

    // DatePickerDelegate
    void datePickerMouseDown(DatePicker *field) override;
    void datePickerWillShowPopover(DatePicker *field) override;
    void datePickerClickButtonDone(DatePicker *field, const QDateTime &currentDate, const QDateTime &newDate,
                                   int stateCheckBox) override;
    void datePickerClickButtonClose(DatePicker *field) override;

protected:
    Record *record() const override;
    QMCardValues &values() const override { return *m_contact; }
    void resetCopy() override;
    void loadRows() override;
    QWidget *firstField() const override;
    void prepareDone() override;
    void layoutTitle() override;
    std::vector<QWidget *> ownDeleteButtons() const override;
    void observeWhileShown() override;
    void followWhileEditing() override;

private:
    void buildRows();
    // The two name fields, once: filled, shown or hidden and placed for the
    // mode the panel is in.
    void makeNameFields();
    void loadFLName();
    void setDataPopupButtonCategory();
    void setDataPopupButtonCompany();
    void loadBirthDay();
    void setSeparators();
    void applyModeLook();
    // The rows' controls placed for the panel's width.
    void layoutRowContents();

    EntityContacts *m_record = nullptr;
    std::unique_ptr<QMContacts> m_contact;
    bool m_filling = false;
    bool m_companyNoPhoto = true;
    std::vector<EntityContactCategory *> m_arrayCategoryData;
    std::vector<EntityCompany *> m_arrayCompanyData;

    std::map<QString, RowItemView *> m_rows;
    LongTextEdit *m_firstName = nullptr;
    LongTextEdit *m_lastName = nullptr;
    QLabel *m_fullName = nullptr;
    Label *m_labelJobTitle = nullptr;
    QMPopUpButton *m_popUpJobTitle = nullptr;
    ImageButton *m_buttonDeleteJobTitle = nullptr;
    QLabel *m_labelJobTitlePreview = nullptr;
    QLabel *m_imageJobTitlePreview = nullptr;
    Label *m_labelCompany = nullptr;
    QMPopUpButton *m_popUpCompany = nullptr;
    ImageButton *m_buttonDeleteCompany = nullptr;
    QLabel *m_labelCompanyPreview = nullptr;
    RoundImageView *m_imageCompanyPreview = nullptr;
    QPushButton *m_buttonCompanyPreview = nullptr;
    Label *m_labelBirthday = nullptr;
    DatePicker *m_datePickerBirthday = nullptr;
    ImageButton *m_buttonDeleteBirthday = nullptr;
    QLabel *m_labelBirthdayPreview = nullptr;
    ContactTasksBlock *m_tasks = nullptr;
};
