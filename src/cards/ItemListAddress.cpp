#include "cards/ItemListAddress.h"

#include "cards/CardRowHolder.h"
#include "platform/Localization.h"
#include "store/EntityAddressType.h"
#include "uikit/chrome/ChromeImages.h"
#include "uikit/controls/QMPopUpButton.h"
#include "uikit/fields/ImageButton.h"
#include "uikit/fields/Label.h"
#include "uikit/rows/SeparatorView.h"
#include "uikit/style/ImageRegistry.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QPlainTextEdit>

namespace
{
// A word-wrapping address field: Return breaks the line, Tab and Backtab
// move around the row's own ring of fields.
class AddressField : public QPlainTextEdit
{
public:
    explicit AddressField(QWidget *parent) : QPlainTextEdit(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        setWordWrapMode(QTextOption::WordWrap);
        setTabChangesFocus(true);
        setFont(QMFont::SFUIDisplayRegular14());
        document()->setDocumentMargin(0);
        QPalette pal = palette();
        pal.setColor(QPalette::Base, Qt::transparent);
        pal.setColor(QPalette::Text, QMColor::standartTextColor());
        pal.setColor(QPalette::PlaceholderText, QMColor::standartTextGrayColor());
        setPalette(pal);
        setAttribute(Qt::WA_MacShowFocusRect, false);
    }
    QPointer<QWidget> next;
    QPointer<QWidget> previous;

protected:
    bool focusNextPrevChild(bool forward) override
    {
        QWidget *to = forward ? next : previous;
        if (!to)
            return QPlainTextEdit::focusNextPrevChild(forward);
        to->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
};
} // namespace

ItemListAddress::ItemListAddress(int) : m_holder(std::make_unique<CardRowHolder>())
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
            m_address.setAddressType(m_types[size_t(index)]);
        if (m_typeChanged)
            m_typeChanged(this);
    });

    auto *street = new AddressField(holder);
    auto *city = new AddressField(holder);
    auto *state = new AddressField(holder);
    auto *zip = new AddressField(holder);
    auto *country = new AddressField(holder);
    const QList<AddressField *> ring{street, city, state, zip, country};
    for (qsizetype i = 0; i < ring.size(); ++i) {
        ring[i]->next = ring[(i + 1) % ring.size()];
        ring[i]->previous = ring[(i + ring.size() - 1) % ring.size()];
        QObject::connect(ring[i], &QPlainTextEdit::textChanged, holder, [this] {
            copyFieldsToAddress();
            if (m_textChanged)
                m_textChanged(this);
        });
    }
    m_textFieldStreet1 = street;
    m_textFieldCity = city;
    m_textFieldState = state;
    m_textFieldZip = zip;
    m_textFieldCountry = country;

    m_textFieldHeader = new Label(holder);
    m_textFieldHeader->setFont(QMFont::SFUIDisplayRegular14());
    m_textFieldHeader->setTextColor(QMColor::standartTextGrayColor());
    m_textFieldHeader->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_holder->follow(m_popupButtonTitle, m_textFieldHeader);
}

ItemListAddress::~ItemListAddress()
{
    removeFromSuperview();
}

QList<QPlainTextEdit *> ItemListAddress::fields() const
{
    return {m_textFieldStreet1, m_textFieldCity, m_textFieldState, m_textFieldZip, m_textFieldCountry};
}

ItemListAddress *ItemListAddress::initAddressItem(int index, const std::vector<EntityAddressType *> &types,
                                                  Rows &rows, bool editable)
{
    auto row = std::make_unique<ItemListAddress>(3);
    row->m_edit = editable;
    row->setPlaceholders(true);
    row->m_types = types;
    QStringList titles;
    for (EntityAddressType *type : types)
        titles << Localization::localized(type->title());
    row->m_popupButtonTitle->setItems(titles);
    if (index >= 0 && index < int(types.size())) {
        row->m_popupButtonTitle->setSelectIndex(index);
        row->m_address.setAddressType(types[size_t(index)]);
    } else {
        row->m_popupButtonTitle->clearSelection();
    }
    rows.push_back(std::move(row));
    return rows.back().get();
}

EntityAddressType *ItemListAddress::typeNoSelectAddress(const std::vector<EntityAddressType *> &types,
                                                        const Rows &rows)
{
    for (EntityAddressType *type : types) {
        bool used = false;
        for (const auto &row : rows)
            used = used || (row && row->m_address.addressType() == type);
        if (!used)
            return type;
    }
    return nullptr;
}

void ItemListAddress::setPlaceholders(bool shown)
{
    m_textFieldStreet1->setPlaceholderText(shown ? QMLocalized("Street") : QString());
    m_textFieldCountry->setPlaceholderText(shown ? QMLocalized("Country") : QString());
    m_textFieldCity->setPlaceholderText(shown ? QMLocalized("City") : QString());
    m_textFieldState->setPlaceholderText(shown ? QMLocalized("State") : QString());
    m_textFieldZip->setPlaceholderText(shown ? QMLocalized("ZIP") : QString());
}

void ItemListAddress::bindValue(EditCopy *child)
{
    EntityAddressType *type = m_address.addressType();
    m_address = child ? QMAddress(child) : QMAddress();
    if (!child) {
        m_address.setAddressType(type);
        copyFieldsToAddress();
    }
}

void ItemListAddress::copyFieldsToAddress()
{
    m_address.setStreet1(m_textFieldStreet1->toPlainText());
    m_address.setCity(m_textFieldCity->toPlainText());
    m_address.setState(m_textFieldState->toPlainText());
    m_address.setZip(m_textFieldZip->toPlainText());
    m_address.setCountry(m_textFieldCountry->toPlainText());
}

void ItemListAddress::setSectionRing(QWidget *afterCountry, QWidget *beforeStreet)
{
    QList<AddressField *> ring;
    for (QPlainTextEdit *field : fields())
        if (auto *f = dynamic_cast<AddressField *>(field))
            ring << f;
    if (ring.size() != 5)
        return;
    const bool lone = !afterCountry && !beforeStreet;
    for (qsizetype i = 0; i < ring.size(); ++i) {
        // A section's only row is no ring: Tab goes through it, its type
        // pop-up too, in the window's reading order and on out of it.
        ring[i]->next = lone ? nullptr : ring[(i + 1) % ring.size()];
        ring[i]->previous = lone ? nullptr : ring[(i + ring.size() - 1) % ring.size()];
    }
    if (!lone) {
        ring.last()->next = afterCountry;
        ring.first()->previous = beforeStreet;
    }
}

void ItemListAddress::setPopupFrame(const QRect &frame)
{
    m_holder->setPopupFrame(frame);
}

void ItemListAddress::addFromSuperview(QWidget *view)
{
    if (!view)
        return;
    CardRowHolder::moveAll({m_seperator, m_buttonDelete, m_textFieldCountry, m_textFieldCity,
                            m_textFieldState, m_textFieldStreet1, m_textFieldZip},
                           view);
    if (m_edit) {
        CardRowHolder::moveAll({m_textFieldHeader}, m_holder.get());
        CardRowHolder::moveAll({m_popupButtonTitle}, view);
        m_popupButtonTitle->show();
    } else {
        m_textFieldHeader->setText(m_popupButtonTitle->title());
        CardRowHolder::moveAll({m_popupButtonTitle}, m_holder.get());
        CardRowHolder::moveAll({m_textFieldHeader}, view);
        m_textFieldHeader->show();
    }
}

void ItemListAddress::removeFromSuperview()
{
    CardRowHolder::moveAll({m_seperator, m_buttonDelete, m_popupButtonTitle, m_textFieldCountry,
                            m_textFieldCity, m_textFieldState, m_textFieldStreet1, m_textFieldZip,
                            m_textFieldHeader},
                           m_holder.get());
}

bool ItemListAddress::isInSuperview() const
{
    return m_textFieldStreet1 && m_textFieldStreet1->parentWidget() != m_holder.get();
}

void ItemListAddress::setEditabled(bool editable)
{
    for (QPlainTextEdit *field : fields()) {
        field->setReadOnly(!editable);
        field->setTextInteractionFlags(editable ? Qt::TextEditorInteraction
                                                : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    setPlaceholders(editable);
}
