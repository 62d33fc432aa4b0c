#pragma once

#include "model/QMAddress.h"
#include "uikit/controls/QMPopUpButton.h"
#include "uikit/fields/ImageButton.h"
#include "uikit/fields/Label.h"
#include "uikit/rows/SeparatorView.h"

#include <QPlainTextEdit>

#include <QPointer>
#include <QRect>
#include <array>
#include <functional>
#include <memory>
#include <optional>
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
// Like them it makes its controls when first asked for (or by make()) and
// keeps until then what they are to show.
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

    // The controls, made first when they are not yet.
    ImageButton *buttonDelete() const { return made().m_buttonDelete; }
    QMPopUpButton *popupButtonTitle() const { return made().m_popupButtonTitle; }
    QPlainTextEdit *textFieldStreet1() const { return made().m_textFieldStreet1; }
    QPlainTextEdit *textFieldCity() const { return made().m_textFieldCity; }
    QPlainTextEdit *textFieldState() const { return made().m_textFieldState; }
    QPlainTextEdit *textFieldZip() const { return made().m_textFieldZip; }
    QPlainTextEdit *textFieldCountry() const { return made().m_textFieldCountry; }
    Label *textFieldHeader() const { return made().m_textFieldHeader; }
    SeparatorView *seperator() const { return made().m_seperator; }
    // Street, City, State, ZIP, Country: the keyboard order.
    QList<QPlainTextEdit *> fields() const;
    bool isMade() const { return bool(m_holder); }
    void make();

    // What the controls show, whether made or not, in the keyboard order:
    // the fields' texts, and each one's text or, when empty, its
    // placeholder; the selected type's title; the fonts.
    enum { kFieldCount = 5 };
    std::array<QString, kFieldCount> texts() const;
    void setTexts(const std::array<QString, kFieldCount> &texts);
    QString shownText(int field) const;
    QString typeTitle() const;
    QFont fieldFont() const;
    QFont typeFont() const;

    // Places the pop-up, and the header 10 to its right.
    void setPopupFrame(const QRect &frame);
    // Places every control; the separator shows when asked and not empty.
    struct Frames {
        QRect street, city, state, zip, country, separator, popup, deleteButton;
        bool separatorShown = false;
    };
    void place(const Frames &frames);
    // The part of its view the placed row covers (empty before place()).
    QRect placedBounds() const;
    // Where Tab goes from the country field (forward) and Backtab from the
    // street field (a section's ring over its rows), asked when the key
    // comes. None, for a section's only row, makes no ring: Tab follows the
    // window's order through the row and out of it. Until it is called the
    // row's five fields ring among themselves.
    using RingExit = std::function<QWidget *(bool forward)>;
    void setSectionRing(RingExit exit);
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
    // A click on the delete button.
    void setDeleteClicked(std::function<void(ItemListAddress *)> callback)
    {
        m_deleteClicked = std::move(callback);
    }

private:
    void setPlaceholders(bool shown);
    void copyFieldsToAddress();
    void showTypes();
    void applyFrames();
    void applyRing();
    const ItemListAddress &made() const
    {
        const_cast<ItemListAddress *>(this)->make();
        return *this;
    }

    bool m_edit = false;
    QMAddress m_address;
    EntityAddress *m_entityAddress = nullptr;
    std::vector<EntityAddressType *> m_types;

    // What the controls are to show until they are made.
    int m_index = -1;
    std::array<QString, kFieldCount> m_texts;
    bool m_placeholders = false;
    bool m_fieldsEditable = true;
    QPointer<QWidget> m_view;
    std::optional<QRect> m_popupFrame;
    std::optional<Frames> m_frames;
    enum class Ring { Own, Lone, Section } m_ring = Ring::Own;
    RingExit m_ringExit;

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
    std::function<void(ItemListAddress *)> m_deleteClicked;
};
