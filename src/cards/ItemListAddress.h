#pragma once

#include "model/QMAddress.h"
#include "uikit/controls/QMPopUpButton.h"
#include "uikit/fields/ImageButton.h"
#include "uikit/fields/Label.h"
#include "uikit/rows/SeparatorView.h"

#include <QPlainTextEdit>

#include <QPointer>
#include <QRect>
#include <functional>
#include <memory>
#include <vector>

class CardRowHolder;
class EditCopy;
class EntityAddress;
class EntityAddressType;
class QWidget;

// One postal-address row of a card editor: a type pop-up (the type as grey
// text 10 to the right of it in the preview look), five word-wrapping fields
// (Tab runs Street, City, State, ZIP, Country and back to Street; Return
// breaks the line), a delete button hidden until the editor shows it and a
// separator. A plain object owning its controls; its value is the card's
// child copy once the editor binds one, like the phone, e-mail and web rows.
class ItemListAddress
{
public:
    using Rows = std::vector<std::unique_ptr<ItemListAddress>>;

    // The kind is not used.
    explicit ItemListAddress(int kind = 3);
    ~ItemListAddress();
    ItemListAddress(const ItemListAddress &) = delete;
    ItemListAddress &operator=(const ItemListAddress &) = delete;

    // A new row appended to `rows`: its pop-up holds the localised titles of
    // `types` with the item at `index` selected (outside the list: nothing
    // selected, no type), the five placeholders set. The editor sets the
    // fields' editability.
    static ItemListAddress *initAddressItem(int index, const std::vector<EntityAddressType *> &types,
                                            Rows &rows, bool editable);
    // The first type of `types` that no row's address has; nullptr when all
    // are taken or there are none.
    static EntityAddressType *typeNoSelectAddress(const std::vector<EntityAddressType *> &types,
                                                  const Rows &rows);

    bool edit() const { return m_edit; }
    void setEdit(bool edit) { m_edit = edit; }
    QMAddress *address() { return &m_address; }
    const QMAddress *address() const { return &m_address; }
    EntityAddress *entityAddress() const { return m_entityAddress; }
    // The row's address becomes the child copy; nullptr gives the row an
    // address of its own again, with the type and fields it shows.
    void bindValue(EditCopy *child);
    // Only keeps the record: the editor copies a stored address itself.
    void setEntityAddress(EntityAddress *record) { m_entityAddress = record; }

    ImageButton *buttonDelete() const { return m_buttonDelete; }
    QMPopUpButton *popupButtonTitle() const { return m_popupButtonTitle; }
    QPlainTextEdit *textFieldStreet1() const { return m_textFieldStreet1; }
    QPlainTextEdit *textFieldCity() const { return m_textFieldCity; }
    QPlainTextEdit *textFieldState() const { return m_textFieldState; }
    QPlainTextEdit *textFieldZip() const { return m_textFieldZip; }
    QPlainTextEdit *textFieldCountry() const { return m_textFieldCountry; }
    Label *textFieldHeader() const { return m_textFieldHeader; }
    SeparatorView *seperator() const { return m_seperator; }
    // Street, City, State, ZIP, Country: the keyboard order.
    QList<QPlainTextEdit *> fields() const;

    // Places the pop-up, and the header 10 to its right.
    void setPopupFrame(const QRect &frame);
    // Where Tab goes from the country field and Backtab from the street
    // field (a section's ring over its rows). Both nullptr, for a section's
    // only row, make no ring: Tab follows the window's order through the row
    // and out of it. Until it is called the row's five fields ring among
    // themselves.
    void setSectionRing(QWidget *afterCountry, QWidget *beforeStreet);
    void addFromSuperview(QWidget *view);
    void removeFromSuperview();
    bool isInSuperview() const;
    // The five fields editable or not (selectable either way), with the
    // placeholders "Street", "City", "State", "ZIP", "Country" when editable
    // and empty ones when not.
    void setEditabled(bool editable);

    // After the user picked a type, and after a field's text changed (the
    // address has both already).
    void setTypeChanged(std::function<void(ItemListAddress *)> callback)
    {
        m_typeChanged = std::move(callback);
    }
    void setTextChanged(std::function<void(ItemListAddress *)> callback)
    {
        m_textChanged = std::move(callback);
    }

private:
    void setPlaceholders(bool shown);
    void copyFieldsToAddress();

    bool m_edit = false;
    QMAddress m_address;
    EntityAddress *m_entityAddress = nullptr;
    std::vector<EntityAddressType *> m_types;

    std::unique_ptr<CardRowHolder> m_holder;
    QPointer<ImageButton> m_buttonDelete;
    QPointer<QMPopUpButton> m_popupButtonTitle;
    QPointer<QPlainTextEdit> m_textFieldCountry;
    QPointer<QPlainTextEdit> m_textFieldCity;
    QPointer<QPlainTextEdit> m_textFieldState;
    QPointer<QPlainTextEdit> m_textFieldStreet1;
    QPointer<QPlainTextEdit> m_textFieldZip;
    QPointer<Label> m_textFieldHeader;
    QPointer<SeparatorView> m_seperator;
    std::function<void(ItemListAddress *)> m_typeChanged;
    std::function<void(ItemListAddress *)> m_textChanged;
};
