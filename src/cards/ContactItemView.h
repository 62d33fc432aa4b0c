#pragma once

#include "uikit/fields/ImageButton.h"
#include "uikit/fields/Label.h"
#include "uikit/rows/RoundImageView.h"

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <vector>

class EntityContacts;

// One contact as a chip: a round photo with the first name (else the last
// name, else "No Name") under it, and in edit mode a small delete button on
// hover. The chip changes nothing itself: a double click hands its contact
// to the select action, the delete button to the delete action; neither
// runs for a contact deleted since the chip was built.
class ContactItemView : public QWidget
{
    Q_OBJECT
public:
    using Action = std::function<void(EntityContacts *)>;

    explicit ContactItemView(EntityContacts *contact, QWidget *parent = nullptr);

    EntityContacts *contact() const { return m_contact; }
    RoundImageView *contactImage() const { return m_contactImage; }
    Label *contactTitle() const { return m_contactTitle; }
    ImageButton *buttonDelete() const { return m_buttonDelete; }

    bool editMode() const { return m_editMode; }
    // Takes effect at the next hover.
    void setEditMode(bool editMode) { m_editMode = editMode; }
    void setActionSelectedObject(Action action) { m_actionSelectedObject = std::move(action); }
    void setActionDeleteObject(Action action) { m_actionDeleteObject = std::move(action); }

    // Lays out the photo and the name for the chip's width.
    void setFrame(const QRect &frame);
    void addFromSuperview(QWidget *view);
    void removeFromSuperview();
    void deleteContactItem();

    // The shown name of a contact.
    static QString titleOf(const EntityContacts *contact);

    // The owner's grid: cells 70 x 90 at x = 25 + 70 c, y = 90 r, a new row
    // when the next cell's right edge would pass width - 25.
    static constexpr int kCellWidth = 70;
    static constexpr int kCellHeight = 90;
    static std::vector<QRect> gridFrames(int count, int width);
    // The height those frames take (0 without chips).
    static int gridHeight(int count, int width);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    bool contactAlive() const;

    EntityContacts *m_contact = nullptr;
    bool m_editMode = false;
    QPointer<RoundImageView> m_contactImage;
    QPointer<Label> m_contactTitle;
    QPointer<ImageButton> m_buttonDelete;
    Action m_actionSelectedObject;
    Action m_actionDeleteObject;
};
