#pragma once

#include "model/QMContactGroup.h"
#include "uikit/chrome/GeneralWindow.h"

class ContactsGroupModel;
class EntityContactGroup;
class QLineEdit;
class QPushButton;
class TableViewExtended;

// "Add contacts group" / "Edit contacts group": every contact under letter
// headers with a tick, a search by name and Save. A new group goes to the
// main window as a "Private Group"; an existing one gets the ticked members.
class WindowAddContactsGroup : public GeneralWindow
{
    Q_OBJECT
public:
    static constexpr int kWidth = 420;
    static constexpr int kHeight = 560;
    static constexpr int kHeaderHeight = 22;

    // group: the explicit group to edit; none for a new one.
    explicit WindowAddContactsGroup(EntityContactGroup *group = nullptr, QWidget *parent = nullptr);
    ~WindowAddContactsGroup() override;

    const QMContactGroup &contactGroupTemp() const { return m_holder; }
    ContactsGroupModel *model() const { return m_model; }
    TableViewExtended *tableViewAddCurrentContacts() const { return m_table; }
    QLineEdit *searchFieldTitle() const { return m_search; }
    QPushButton *buttonDone() const { return m_buttonDone; }

    void didClickedRow(int row);
    void controlTextDidChange(const QString &text);
    void clickButtonDone();

private:
    void getAllData();

    EntityContactGroup *m_group = nullptr;
    QMContactGroup m_holder;
    ContactsGroupModel *m_model = nullptr;
    TableViewExtended *m_table = nullptr;
    QLineEdit *m_search = nullptr;
    QPushButton *m_buttonDone = nullptr;
};
