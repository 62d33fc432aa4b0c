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
        Workspace::openUrl(*url);
}

void setPlaceholderLook(QWidget *field)
{
    QPalette pal = field->palette();
    pal.setColor(QPalette::PlaceholderText, QMColor::standartTextGrayColor());
    field->setPalette(pal);
}
} // namespace

ItemListEmailPhoneUrl::ItemListEmailPhoneUrl(int kind)
    : m_kind(kind), m_holder(std::make_unique<CardRowHolder>())
{
    ChromeImages::registerAll();
    QWidget *holder = m_holder.get();

    m_buttonDelete = new ImageButton(ImageRegistry::pixmap(QLatin1String(ChromeImages::IconDelete)), holder);
    m_buttonDelete->setObjectName(QStringLiteral("buttonDelete"));
    m_buttonDelete->hide();

    m_seperator = new SeparatorView(holder);

    m_popupButtonTitle = new QMPopUpButton(holder);
    m_popupButtonTitle->setItemFont(QMFont::SFUIDisplayRegular14());
    // The list's items in the text colour: the light grey is the look of an
    // item that cannot be chosen.
    m_popupButtonTitle->setItemTextColor(QMColor::standartTextColor());
    m_popupButtonTitle->setTitleFont(QMFont::SFUIDisplayRegular14());
    m_popupButtonTitle->setTitleTextColor(QMColor::standartTextColor());
    m_popupButtonTitle->setActionSelectedIndex([this](int index) {
        if (index >= 0 && index < int(m_types.size()))
            setValueType(m_types[size_t(index)]);
        if (m_typeChanged)
            m_typeChanged(this);
    });

    m_textFieldTitle = new QMTextFieldLink(holder);
    m_textFieldTitle->setEditable(true);
    setPlaceholderLook(m_textFieldTitle);
    QObject::connect(m_textFieldTitle, &QLineEdit::textChanged, m_holder.get(), [this](const QString &text) {
        setValueText(text);
        if (m_textChanged)
            m_textChanged(this);
    });

    m_textFieldHeader = new QLineEdit(holder);
    m_textFieldHeader->setFrame(false);
    m_textFieldHeader->setReadOnly(true);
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

    if (kind == Phone || kind == Email || kind == Url)
        m_textFieldTitle->setSelectBlock([kind](const QString &text) { openLink(kind, text); });
}

ItemListEmailPhoneUrl::~ItemListEmailPhoneUrl()
{
    // Controls lent to a row view come home first, so that they go with the row.
    removeFromSuperview();
}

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

void ItemListEmailPhoneUrl::fillTypes(const std::vector<Record *> &types, int index)
{
    m_types = types;
    QStringList titles;
    for (Record *type : types) {
        QString title;
        if (m_kind == Phone)
            title = static_cast<EntityPhoneType *>(type)->title();
        else if (m_kind == Email)
            title = static_cast<EntityEmailType *>(type)->title();
        else
            title = static_cast<EntityURLType *>(type)->title();
        titles << Localization::localized(title);
    }
    m_popupButtonTitle->setItems(titles);
    if (index >= 0 && index < int(types.size())) {
        m_popupButtonTitle->setSelectIndex(index);
        setValueType(types[size_t(index)]);
    } else {
        m_popupButtonTitle->clearSelection();
    }
}

template <typename Type>
ItemListEmailPhoneUrl *ItemListEmailPhoneUrl::make(int kind, int index, const std::vector<Type *> &types,
                                                   Rows &rows, bool editable)
{
    auto row = std::make_unique<ItemListEmailPhoneUrl>(kind);
    row->m_edit = editable;
    row->m_textFieldTitle->setPlaceholderText(editable ? QMLocalized(placeholderOf(kind)) : QString());
    row->fillTypes(std::vector<Record *>(types.begin(), types.end()), index);
    row->m_textFieldTitle->setEditable(true);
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
        setValueText(m_textFieldTitle->text());
    }
}

void ItemListEmailPhoneUrl::setEntityPhone(EntityPhone *record)
{
    m_entityPhone = record;
    if (!record || record->number().isEmpty())
        return;
    m_textFieldTitle->setText(record->number());
    m_phone.setNumber(record->number());
    m_phone.setType(record->type());
}

void ItemListEmailPhoneUrl::setEntityEmail(EntityEmail *record)
{
    m_entityEmail = record;
    if (!record || record->mail().isEmpty())
        return;
    m_textFieldTitle->setText(record->mail());
    m_email.setMail(record->mail());
    m_email.setType(record->type());
}

void ItemListEmailPhoneUrl::setEntityUrl(EntityURL *record)
{
    m_entityUrl = record;
    if (!record || record->url().isEmpty())
        return;
    m_textFieldTitle->setText(record->url());
    m_url.setUrl(record->url());
    m_url.setType(record->type());
}

void ItemListEmailPhoneUrl::setPopupFrame(const QRect &frame)
{
    m_holder->setPopupFrame(frame);
}

void ItemListEmailPhoneUrl::addFromSuperview(QWidget *view)
{
    if (!view)
        return;
    CardRowHolder::moveAll({m_buttonDelete, m_textFieldTitle, m_seperator}, view);
    if (m_edit) {
        CardRowHolder::moveAll({m_textFieldHeader}, m_holder.get());
        CardRowHolder::moveAll({m_popupButtonTitle}, view);
        m_popupButtonTitle->show();
    } else {
        if (!m_popupButtonTitle->title().isEmpty())
            m_textFieldHeader->setText(m_popupButtonTitle->title());
        CardRowHolder::moveAll({m_popupButtonTitle}, m_holder.get());
        CardRowHolder::moveAll({m_textFieldHeader}, view);
        m_textFieldHeader->show();
    }
}

void ItemListEmailPhoneUrl::removeFromSuperview()
{
    CardRowHolder::moveAll(
        {m_buttonDelete, m_popupButtonTitle, m_textFieldTitle, m_textFieldHeader, m_seperator},
        m_holder.get());
}

bool ItemListEmailPhoneUrl::isInSuperview() const
{
    return m_textFieldTitle && m_textFieldTitle->parentWidget() != m_holder.get();
}

void ItemListEmailPhoneUrl::setEditabled(bool editable)
{
    m_textFieldTitle->setEditable(editable);
}
