#pragma once

#include "model/QMEmail.h"
#include "model/QMPhone.h"
#include "model/QMURL.h"
#include "uikit/controls/QMPopUpButton.h"
#include "uikit/fields/ImageButton.h"
#include "uikit/fields/QMTextFieldLink.h"
#include "uikit/rows/SeparatorView.h"

#include <QLineEdit>

#include <QPointer>
#include <QRect>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CardRowHolder;
class EditCopy;
class EntityEmail;
class EntityEmailType;
class EntityPhone;
class EntityPhoneType;
class EntityURL;
class EntityURLType;
class QWidget;
class Record;

// One phone, e-mail or web-address row of a card editor: a type pop-up (in
// the preview look the type as grey text 10 to the right of where the pop-up
// sits), the value field, a delete button (hidden until the editor shows it)
// and a separator. The row is a plain object that owns its controls; its
// value is the card's child copy of the item once the editor binds one, and
// a value of its own only until then. The editor places the controls and
// lends them to a row view. A double click on the value while it is not
// editable opens it as a link. The controls are made when first asked for
// (or by make()): until then the row keeps what they are to show, where and
// how, so that a card of many items makes only the rows in sight.
class ItemListEmailPhoneUrl
{
public:
    enum Kind : int { Phone = 0, Email = 1, Url = 2 };
    using Rows = std::vector<std::unique_ptr<ItemListEmailPhoneUrl>>;

    // The controls, and for kinds 0, 1 and 2 an empty value of that kind and
    // the value field's link; any other kind gets the controls only.
    explicit ItemListEmailPhoneUrl(int kind);
    ~ItemListEmailPhoneUrl();
    ItemListEmailPhoneUrl(const ItemListEmailPhoneUrl &) = delete;
    ItemListEmailPhoneUrl &operator=(const ItemListEmailPhoneUrl &) = delete;

    // The factories: a new row appended to `rows`, its pop-up filled with
    // the localised titles of `types` and the item at `index` selected (a
    // position outside the list selects nothing and leaves the type unset).
    static ItemListEmailPhoneUrl *initPhoneItem(int index, const std::vector<EntityPhoneType *> &types,
                                                Rows &rows, bool editable);
    static ItemListEmailPhoneUrl *initEmailItem(int index, const std::vector<EntityEmailType *> &types,
                                                Rows &rows, bool editable);
    static ItemListEmailPhoneUrl *initURLItem(int index, const std::vector<EntityURLType *> &types,
                                              Rows &rows, bool editable);
    // The first type of `types` that no row's value has; the first type
    // when there are no rows; nullptr when all are taken or there are none.
    static EntityPhoneType *typeNoSelectPhone(const std::vector<EntityPhoneType *> &types, const Rows &rows);
    static EntityEmailType *typeNoSelectEmail(const std::vector<EntityEmailType *> &types, const Rows &rows);
    static EntityURLType *typeNoSelectURL(const std::vector<EntityURLType *> &types, const Rows &rows);

    int kind() const { return m_kind; }
    bool edit() const { return m_edit; }
    void setEdit(bool edit) { m_edit = edit; }

    // The row's value; nullptr unless the row is of that kind.
    QMPhone *phone() { return m_kind == Phone ? &m_phone : nullptr; }
    QMEmail *email() { return m_kind == Email ? &m_email : nullptr; }
    QMURL *url() { return m_kind == Url ? &m_url : nullptr; }
    // The type of the row's value, whatever its kind.
    Record *valueType() const;
    // The row's value becomes the child copy (the card's copy of a stored or
    // new item); nullptr gives the row a value of its own again, with the
    // type and text it shows. The copy's owner unbinds before dropping it.
    void bindValue(EditCopy *child);

    EntityPhone *entityPhone() const { return m_entityPhone; }
    EntityEmail *entityEmail() const { return m_entityEmail; }
    EntityURL *entityUrl() const { return m_entityUrl; }
    // Keep the stored record; a non-empty stored value goes into the field
    // and, with the record's type, into the row's value.
    void setEntityPhone(EntityPhone *record);
    void setEntityEmail(EntityEmail *record);
    void setEntityUrl(EntityURL *record);

    // The controls, made first when they are not yet.
    ImageButton *buttonDelete() const { return made().m_buttonDelete; }
    QMPopUpButton *popupButtonTitle() const { return made().m_popupButtonTitle; }
    QMTextFieldLink *textFieldTitle() const { return made().m_textFieldTitle; }
    QLineEdit *textFieldHeader() const { return made().m_textFieldHeader; }
    SeparatorView *seperator() const { return made().m_seperator; }
    bool isMade() const { return bool(m_holder); }
    void make();

    // What the controls show, whether made or not: the value's text and
    // placeholder, the selected type's title, and their font.
    QString text() const;
    void setText(const QString &text);
    QString placeholderText() const;
    QString typeTitle() const;
    QFont valueFont() const;
    QFont typeFont() const;
    // The value field's object name.
    void setFieldName(const QString &name);

    // Places the pop-up, and the header 10 to its right.
    void setPopupFrame(const QRect &frame);
    // Places every control; the separator shows when asked and not empty.
    struct Frames {
        QRect popup, value, deleteButton, separator;
        bool separatorShown = false;
    };
    void place(const Frames &frames);
    // The part of its view the placed row covers (empty before place()).
    QRect placedBounds() const;

    // The delete button, the value field and the separator, then the pop-up
    // (edit look) or the header with the pop-up's selected title (preview).
    void addFromSuperview(QWidget *view);
    // Takes every control out of its view.
    void removeFromSuperview();
    bool isInSuperview() const;
    // The value field editable or not; selectable either way.
    void setEditabled(bool editable);

    // Called after the user picked a type (the value has it already) and
    // after the value's text changed (the value has it already).
    void setTypeChanged(std::function<void(ItemListEmailPhoneUrl *)> callback)
    {
        m_typeChanged = std::move(callback);
    }
    void setTextChanged(std::function<void(ItemListEmailPhoneUrl *)> callback)
    {
        m_textChanged = std::move(callback);
    }
    // A click on the delete button.
    void setDeleteClicked(std::function<void(ItemListEmailPhoneUrl *)> callback)
    {
        m_deleteClicked = std::move(callback);
    }
    // Gets the value field's events first (the card's Tab ring).
    void setFieldFilter(QObject *filter);

private:
    template <typename Type>
    static ItemListEmailPhoneUrl *make(int kind, int index, const std::vector<Type *> &types, Rows &rows,
                                       bool editable);
    template <typename Type> static Type *typeNoSelect(const std::vector<Type *> &types, const Rows &rows);
    void setValueType(Record *type);
    void setValueText(const QString &text);
    void fillTypes(const std::vector<Record *> &types, int index);
    void showTypes();
    QString titleOf(Record *type) const;
    const ItemListEmailPhoneUrl &made() const
    {
        const_cast<ItemListEmailPhoneUrl *>(this)->make();
        return *this;
    }
    void applyFrames();

    int m_kind;
    bool m_edit = false;
    QMPhone m_phone;
    QMEmail m_email;
    QMURL m_url;
    EntityPhone *m_entityPhone = nullptr;
    EntityEmail *m_entityEmail = nullptr;
    EntityURL *m_entityUrl = nullptr;
    std::vector<Record *> m_types;

    // What the controls are to show until they are made.
    int m_index = -1;
    QString m_text;
    QString m_placeholder;
    QString m_fieldName;
    bool m_fieldEditable = true;
    QPointer<QWidget> m_view;
    QPointer<QObject> m_fieldFilter;
    std::optional<QRect> m_popupFrame;
    std::optional<Frames> m_frames;

    std::unique_ptr<CardRowHolder> m_holder;
    QPointer<ImageButton> m_buttonDelete;
    QPointer<QMPopUpButton> m_popupButtonTitle;
    QPointer<QMTextFieldLink> m_textFieldTitle;
    QPointer<QLineEdit> m_textFieldHeader;
    QPointer<SeparatorView> m_seperator;
    std::function<void(ItemListEmailPhoneUrl *)> m_typeChanged;
    std::function<void(ItemListEmailPhoneUrl *)> m_textChanged;
    std::function<void(ItemListEmailPhoneUrl *)> m_deleteClicked;
};
