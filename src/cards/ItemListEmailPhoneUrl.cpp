/*
 * Shows and edits one typed value of a contact card: a phone number, an e-mail address or a web
 * address, as m_kind says. Each of these kinds has its own value object, and valueType(),
 * setValueType() and setValueText() pick the right one so that the other methods can treat the
 * kinds alike. What is set before make() waits in members and is handed to the controls when they
 * are built; afterwards the controls hold the text and the selected title. A change by the user
 * goes into the value first and then to the owner's callback.
 */
#include "cards/ItemListEmailPhoneUrl.h"

#include "cards/CardLinks.h"
#include "cards/CardRowHolder.h"
#include "platform/Localization.h"
#include "platform/Workspace.h"
#include "store/EntityEmail.h"
#include "store/EntityEmailType.h"
#include "store/EntityPhone.h"
#include "store/EntityPhoneType.h"
#include "store/EntityURL.h"
#include "store/EntityURLType.h"
#include "uikit/chrome/ChromeImages.h"
#include "uikit/controls/QMPopUpButton.h"
#include "uikit/fields/ImageButton.h"
#include "uikit/fields/QMTextFieldLink.h"
#include "uikit/rows/SeparatorView.h"
#include "uikit/style/ImageRegistry.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QLineEdit>

namespace
{
// The result is a key for QMLocalized(), not a text to show as it is. A kind other than Phone or
// Email gets the URL key.
const char *placeholderOf(int kind)
{
    switch (kind) {
    case ItemListEmailPhoneUrl::Phone:
        return "Number";
    case ItemListEmailPhoneUrl::Email:
        return "Email";
    default:
        return "URL";
    }
}

// Does nothing for an empty text, for a kind without a link, or when CardLinks gives no URL.
void openLink(int kind, const QString &text)
{
    if (text.isEmpty())
        return;
    std::optional<QUrl> url;
    switch (kind) {
    case ItemListEmailPhoneUrl::Phone:
        url = CardLinks::phone(text);
        break;
    case ItemListEmailPhoneUrl::Email:
        url = CardLinks::mail(text);
        break;
    case ItemListEmailPhoneUrl::Url:
        url = CardLinks::web(text);
        break;
    default:
        break;
    }
    if (url)
        Workspace::openUrlOrTell(*url);
}

void setPlaceholderLook(QWidget *field)
{
    QPalette pal = field->palette();
    pal.setColor(QPalette::PlaceholderText, QMColor::standartTextGrayColor());
    field->setPalette(pal);
}
} // namespace

ItemListEmailPhoneUrl::ItemListEmailPhoneUrl(int kind) : m_kind(kind) {}

void ItemListEmailPhoneUrl::make()
{
    if (m_holder)
        return;
    // From this line on text() and typeTitle() read the controls, so neither may be called before
    // those are made below.
    m_holder = std::make_unique<CardRowHolder>();
    ChromeImages::registerAll();
    QWidget *holder = m_holder.get();

    m_buttonDelete = new ImageButton(ImageRegistry::pixmap(QLatin1String(ChromeImages::IconDelete)), holder);
    m_buttonDelete->setObjectName(QStringLiteral("buttonDelete"));
    m_buttonDelete->hide();
    QObject::connect(m_buttonDelete, &QAbstractButton::clicked, holder, [this] {
        if (m_deleteClicked)
            m_deleteClicked(this);
    });

    m_seperator = new SeparatorView(holder);

    m_popupButtonTitle = new QMPopUpButton(holder);
    m_popupButtonTitle->setItemFont(QMFont::SFUIDisplayRegular14());
    // The list's items in the text colour: the light grey is the look of an
    // item that cannot be chosen.
    m_popupButtonTitle->setItemTextColor(QMColor::standartTextColor());
    m_popupButtonTitle->setTitleFont(QMFont::SFUIDisplayRegular14());
    m_popupButtonTitle->setTitleTextColor(QMColor::standartTextColor());
    showTypes();
    m_popupButtonTitle->setActionSelectedIndex([this](int index) {
        if (index >= 0 && index < int(m_types.size()))
            setValueType(m_types[size_t(index)]);
        if (m_typeChanged)
            m_typeChanged(this);
    });

    m_textFieldTitle = new QMTextFieldLink(holder);
    if (!m_fieldName.isEmpty())
        m_textFieldTitle->setObjectName(m_fieldName);
    setPlaceholderLook(m_textFieldTitle);
    m_textFieldTitle->setPlaceholderText(m_placeholder);
    // Set before textChanged is connected, so the kept text is not reported to the owner as a
    // change.
    m_textFieldTitle->setText(m_text);
    m_textFieldTitle->setEditable(m_fieldEditable);
    if (m_fieldFilter)
        m_textFieldTitle->installEventFilter(m_fieldFilter);
    QObject::connect(m_textFieldTitle, &QLineEdit::textChanged, holder, [this](const QString &text) {
        setValueText(text);
        if (m_textChanged)
            m_textChanged(this);
    });

    m_textFieldHeader = new QLineEdit(holder);
    m_textFieldHeader->setFrame(false);
    m_textFieldHeader->setReadOnly(true);
    // Takes the focus by a click only, so the type can be selected and copied without being a stop
    // for Tab.
    m_textFieldHeader->setFocusPolicy(Qt::ClickFocus);
    m_textFieldHeader->setFont(QMFont::SFUIDisplayRegular14());
    m_textFieldHeader->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    {
        QPalette pal = m_textFieldHeader->palette();
        pal.setColor(QPalette::Base, Qt::transparent);
        pal.setColor(QPalette::Text, QMColor::standartTextGrayColor());
        m_textFieldHeader->setPalette(pal);
    }
    m_textFieldHeader->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_holder->follow(m_popupButtonTitle, m_textFieldHeader);

    const int kind = m_kind;
    // The block holds a copy of the kind and not the row, and gets its text from the field. Other
    // kinds get no block, as openLink() has nothing to open for them.
    if (kind == Phone || kind == Email || kind == Url)
        m_textFieldTitle->setSelectBlock([kind](const QString &text) { openLink(kind, text); });

    applyFrames();
    if (m_view)
        addFromSuperview(m_view);
}

ItemListEmailPhoneUrl::~ItemListEmailPhoneUrl()
{
    // Controls lent to a row view come home first, so that they go with the row.
    removeFromSuperview();
}

// Gives the type stored in the value, not the pop-up's selection, and null for an unknown kind.
// typeNoSelect() relies on it to find the types in use.
Record *ItemListEmailPhoneUrl::valueType() const
{
    switch (m_kind) {
    case Phone:
        return m_phone.type();
    case Email:
        return m_email.type();
    case Url:
        return m_url.type();
    default:
        return nullptr;
    }
}

// The casts are unchecked, so type must be of the class that belongs to m_kind; the init functions
// each pair a kind with its own type list.
void ItemListEmailPhoneUrl::setValueType(Record *type)
{
    switch (m_kind) {
    case Phone:
        m_phone.setType(static_cast<EntityPhoneType *>(type));
        break;
    case Email:
        m_email.setType(static_cast<EntityEmailType *>(type));
        break;
    case Url:
        m_url.setType(static_cast<EntityURLType *>(type));
        break;
    default:
        break;
    }
}

// Writes to the value only: the field and m_text stay as they are and no callback runs, which lets
// bindValue() restore a text silently.
void ItemListEmailPhoneUrl::setValueText(const QString &text)
{
    switch (m_kind) {
    case Phone:
        m_phone.setNumber(text);
        break;
    case Email:
        m_email.setMail(text);
        break;
    case Url:
        m_url.setUrl(text);
        break;
    default:
        break;
    }
}

QString ItemListEmailPhoneUrl::titleOf(Record *type) const
{
    QString title;
    if (m_kind == Phone)
        title = static_cast<EntityPhoneType *>(type)->title();
    else if (m_kind == Email)
        title = static_cast<EntityEmailType *>(type)->title();
    else
        title = static_cast<EntityURLType *>(type)->title();
    return Localization::localized(title);
}

// An index outside the list becomes -1: with three types, 2 selects the last and 3 selects
// nothing. In that case the value's type is left as it was, not cleared.
void ItemListEmailPhoneUrl::fillTypes(const std::vector<Record *> &types, int index)
{
    m_types = types;
    m_index = index >= 0 && index < int(types.size()) ? index : -1;
    if (m_index >= 0)
        setValueType(types[size_t(m_index)]);
    if (m_holder)
        showTypes();
}

void ItemListEmailPhoneUrl::showTypes()
{
    QStringList titles;
    for (Record *type : m_types)
        titles << titleOf(type);
    m_popupButtonTitle->setItems(titles);
    if (m_index >= 0)
        m_popupButtonTitle->setSelectIndex(m_index);
    else
        m_popupButtonTitle->clearSelection();
}

QString ItemListEmailPhoneUrl::text() const
{
    return m_holder ? m_textFieldTitle->text() : m_text;
}

// With the field made, its textChanged handler updates the value and calls the owner. QLineEdit
// emits that signal only when the text differs, so setting the same text again is silent. Without
// the field, each call stores the text and reports it.
void ItemListEmailPhoneUrl::setText(const QString &text)
{
    if (m_holder) {
        m_textFieldTitle->setText(text);
        return;
    }
    // As the field reports a new text.
    m_text = text;
    setValueText(text);
    if (m_textChanged)
        m_textChanged(this);
}

QString ItemListEmailPhoneUrl::placeholderText() const
{
    return m_holder ? m_textFieldTitle->placeholderText() : m_placeholder;
}

QString ItemListEmailPhoneUrl::typeTitle() const
{
    if (m_holder)
        return m_popupButtonTitle->title();
    return m_index >= 0 ? titleOf(m_types[size_t(m_index)]) : QString();
}

QFont ItemListEmailPhoneUrl::valueFont() const
{
    // The value field's own font (QMTextFieldLink's).
    return m_holder ? m_textFieldTitle->font() : QMFont::SFUIDisplayRegular14();
}

QFont ItemListEmailPhoneUrl::typeFont() const
{
    return m_holder ? m_popupButtonTitle->titleFont() : QMFont::SFUIDisplayRegular14();
}

void ItemListEmailPhoneUrl::setFieldName(const QString &name)
{
    m_fieldName = name;
    if (m_holder)
        m_textFieldTitle->setObjectName(name);
}

void ItemListEmailPhoneUrl::setFieldFilter(QObject *filter)
{
    m_fieldFilter = filter;
    if (m_holder && filter)
        m_textFieldTitle->installEventFilter(filter);
}

// Builds the row for the three init functions. The typed list is copied into Record pointers, so
// that the kinds can share fillTypes(). The placeholder is settled here from editable, and
// setEditabled() does not change it later. The returned pointer stays valid while the list grows,
// because the list holds smart pointers to the rows.
template <typename Type>
ItemListEmailPhoneUrl *ItemListEmailPhoneUrl::make(int kind, int index, const std::vector<Type *> &types,
                                                   Rows &rows, bool editable)
{
    auto row = std::make_unique<ItemListEmailPhoneUrl>(kind);
    row->m_edit = editable;
    row->m_placeholder = editable ? QMLocalized(placeholderOf(kind)) : QString();
    row->fillTypes(std::vector<Record *>(types.begin(), types.end()), index);
    rows.push_back(std::move(row));
    return rows.back().get();
}

ItemListEmailPhoneUrl *ItemListEmailPhoneUrl::initPhoneItem(int index,
                                                            const std::vector<EntityPhoneType *> &types,
                                                            Rows &rows, bool editable)
{
    return make(Phone, index, types, rows, editable);
}

ItemListEmailPhoneUrl *ItemListEmailPhoneUrl::initEmailItem(int index,
                                                            const std::vector<EntityEmailType *> &types,
                                                            Rows &rows, bool editable)
{
    return make(Email, index, types, rows, editable);
}

ItemListEmailPhoneUrl *ItemListEmailPhoneUrl::initURLItem(int index,
                                                          const std::vector<EntityURLType *> &types,
                                                          Rows &rows, bool editable)
{
    return make(Url, index, types, rows, editable);
}

// Compares pointers and returns the first type that no row's value has. With types A, B, C and
// rows on A and B the result is C; with all three taken it is null. Null rows are passed over.
template <typename Type>
Type *ItemListEmailPhoneUrl::typeNoSelect(const std::vector<Type *> &types, const Rows &rows)
{
    for (Type *type : types) {
        bool used = false;
        for (const auto &row : rows)
            used = used || (row && row->valueType() == type);
        if (!used)
            return type;
    }
    return nullptr;
}

EntityPhoneType *ItemListEmailPhoneUrl::typeNoSelectPhone(const std::vector<EntityPhoneType *> &types,
                                                          const Rows &rows)
{
    return typeNoSelect(types, rows);
}

EntityEmailType *ItemListEmailPhoneUrl::typeNoSelectEmail(const std::vector<EntityEmailType *> &types,
                                                          const Rows &rows)
{
    return typeNoSelect(types, rows);
}

EntityURLType *ItemListEmailPhoneUrl::typeNoSelectURL(const std::vector<EntityURLType *> &types,
                                                      const Rows &rows)
{
    return typeNoSelect(types, rows);
}

// The type is read first, because replacing the value object would lose it. Binding a child does
// not refresh the field or the pop-up. Without a child, a new value gets the earlier type and the
// text shown, and the owner is not called.
void ItemListEmailPhoneUrl::bindValue(EditCopy *child)
{
    Record *type = valueType();
    switch (m_kind) {
    case Phone:
        m_phone = child ? QMPhone(child) : QMPhone();
        break;
    case Email:
        m_email = child ? QMEmail(child) : QMEmail();
        break;
    case Url:
        m_url = child ? QMURL(child) : QMURL();
        break;
    default:
        return;
    }
    if (!child) {
        setValueType(type);
        setValueText(text());
    }
}

// The record is kept in any case, but a null record or one without a number leaves the row's text
// and value alone.
void ItemListEmailPhoneUrl::setEntityPhone(EntityPhone *record)
{
    m_entityPhone = record;
    if (!record || record->number().isEmpty())
        return;
    setText(record->number());
    // Written again after setText(), because a field that already shows this number emits no
    // textChanged and the value would miss it. The type comes last, so a text callback run by
    // setText() still sees the earlier one.
    m_phone.setNumber(record->number());
    m_phone.setType(record->type());
}

// Text, value and type go in the same order as in setEntityPhone(). The pop-up's selection is not
// changed here.
void ItemListEmailPhoneUrl::setEntityEmail(EntityEmail *record)
{
    m_entityEmail = record;
    if (!record || record->mail().isEmpty())
        return;
    setText(record->mail());
    m_email.setMail(record->mail());
    m_email.setType(record->type());
}

void ItemListEmailPhoneUrl::setEntityUrl(EntityURL *record)
{
    m_entityUrl = record;
    if (!record || record->url().isEmpty())
        return;
    setText(record->url());
    m_url.setUrl(record->url());
    m_url.setType(record->type());
}

void ItemListEmailPhoneUrl::setPopupFrame(const QRect &frame)
{
    m_popupFrame = frame;
    if (m_holder)
        m_holder->setPopupFrame(frame);
}

void ItemListEmailPhoneUrl::place(const Frames &frames)
{
    m_popupFrame = frames.popup;
    m_frames = frames;
    if (m_holder)
        applyFrames();
}

// The pop-up's frame is applied on its own, because setPopupFrame() can be called without place();
// the other controls wait for a full set of frames.
void ItemListEmailPhoneUrl::applyFrames()
{
    if (m_popupFrame)
        m_holder->setPopupFrame(*m_popupFrame);
    if (!m_frames)
        return;
    m_textFieldTitle->setGeometry(m_frames->value);
    m_buttonDelete->setGeometry(m_frames->deleteButton);
    m_seperator->setGeometry(m_frames->separator);
    m_seperator->setVisible(m_frames->separatorShown && m_frames->separator.height() > 0);
}

// Null rectangles do not count in Qt's union. A pop-up at (0, 0, 80, 20) and a value at (90, 0,
// 200, 20) give (0, 0, 290, 20).
QRect ItemListEmailPhoneUrl::placedBounds() const
{
    if (!m_frames)
        return QRect();
    return m_frames->popup | m_frames->value | m_frames->deleteButton | m_frames->separator;
}

// Before make() the view is only remembered, and make() calls this again. m_edit puts either the
// pop-up or the grey header into the view and leaves the other with the holder.
void ItemListEmailPhoneUrl::addFromSuperview(QWidget *view)
{
    if (!view)
        return;
    m_view = view;
    if (!m_holder)
        return;
    CardRowHolder::moveAll({m_buttonDelete, m_textFieldTitle, m_seperator}, view);
    if (m_edit) {
        CardRowHolder::moveAll({m_textFieldHeader}, m_holder.get());
        CardRowHolder::moveAll({m_popupButtonTitle}, view);
        m_popupButtonTitle->show();
    } else {
        // An empty title leaves the header with the text it already had.
        if (!m_popupButtonTitle->title().isEmpty())
            m_textFieldHeader->setText(m_popupButtonTitle->title());
        CardRowHolder::moveAll({m_popupButtonTitle}, m_holder.get());
        CardRowHolder::moveAll({m_textFieldHeader}, view);
        m_textFieldHeader->show();
    }
}

void ItemListEmailPhoneUrl::removeFromSuperview()
{
    // Cleared even when there are no controls yet, so that a later make() does not move them into
    // the old view.
    m_view = nullptr;
    if (!m_holder)
        return;
    CardRowHolder::moveAll(
        {m_buttonDelete, m_popupButtonTitle, m_textFieldTitle, m_textFieldHeader, m_seperator},
        m_holder.get());
}

// The value field stands for the whole row, as it moves in both modes. Before make() a remembered
// view is enough.
bool ItemListEmailPhoneUrl::isInSuperview() const
{
    if (!m_holder)
        return m_view != nullptr;
    return m_textFieldTitle && m_textFieldTitle->parentWidget() != m_holder.get();
}

// Affects the value field only: m_edit, which picks the pop-up or the header, and the placeholder
// stay as they are.
void ItemListEmailPhoneUrl::setEditabled(bool editable)
{
    m_fieldEditable = editable;
    if (m_holder)
        m_textFieldTitle->setEditable(editable);
}
