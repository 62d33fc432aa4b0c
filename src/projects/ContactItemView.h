#pragma once

#include <QWidget>
#include <functional>

class EntityContacts;
class ImageButton;
class Label;
class RoundImageView;

// A contact chip: the contact's round photo with one name under it and, in
// edit mode, a delete button shown on hover. A double click hands the
// contact to actionSelectedObject, the delete button to actionDeleteObject;
// the chip itself changes nothing. Its owner frames it (70 x 90 in a grid).
class ContactItemView : public QWidget
{
    Q_OBJECT
public:
    explicit ContactItemView(EntityContacts *contact, QWidget *parent = nullptr);

    EntityContacts *contact() const { return m_contact; }
    bool editMode() const { return m_editMode; }
    // Takes effect at the next hover.
    void setEditMode(bool edit) { m_editMode = edit; }
    void setActionSelectedObject(std::function<void(EntityContacts *)> action)
    {
        m_actionSelectedObject = std::move(action);
    }
    void setActionDeleteObject(std::function<void(EntityContacts *)> action)
    {
        m_actionDeleteObject = std::move(action);
    }

    RoundImageView *contactImage() const { return m_contactImage; }
    Label *contactTitle() const { return m_contactTitle; }
    ImageButton *buttonDelete() const { return m_buttonDelete; }

    // The first name, else the last name, else "No Name".
    static QString shownName(const EntityContacts *contact);
    void deleteContactItem();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    EntityContacts *m_contact;
    bool m_editMode = false;
    RoundImageView *m_contactImage = nullptr;
    Label *m_contactTitle = nullptr;
    ImageButton *m_buttonDelete = nullptr;
    std::function<void(EntityContacts *)> m_actionSelectedObject;
    std::function<void(EntityContacts *)> m_actionDeleteObject;
};
