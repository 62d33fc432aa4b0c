/*
 * Shows and edits one postal address with a type pop-up, five text fields, a delete button and a
 * separator. A row starts as plain data; make() builds the controls once from the texts, frames,
 * view and editability kept until then. From then on texts(), shownText() and typeTitle() read the
 * controls, and an edit goes from a field's textChanged through copyFieldsToAddress() into
 * m_address, then to the owner's callback. The controls belong to m_holder and are lent to a view
 * by addFromSuperview(), so they must come back before the row dies.
 */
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
    // Without frame, margin and background the text starts at the field's edge and the view behind
    // shows through. setTabChangesFocus() sends Tab to focusNextPrevChild() instead of putting a
    // tab character into the address.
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
    // Where Tab and Backtab go; none: the window's order.
    std::function<QWidget *()> next;
    std::function<QWidget *()> previous;

protected:
    // The target is asked for when the key comes. An unset function or a null answer falls back to
    // Qt's own order; returning true tells Qt that the focus has moved.
    bool focusNextPrevChild(bool forward) override
    {
        const std::function<QWidget *()> &ring = forward ? next : previous;
        QWidget *to = ring ? ring() : nullptr;
        if (!to)
            return QPlainTextEdit::focusNextPrevChild(forward);
        to->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
};
} // namespace

ItemListAddress::ItemListAddress(int) {}

void ItemListAddress::make()
{
    if (m_holder)
        return;
    // Set before any control exists: from here on texts() and fields() take the row as made, and
    // made() cannot start make() over again.
    m_holder = std::make_unique<CardRowHolder>();
    ChromeImages::registerAll();
    QWidget *holder = m_holder.get();

    m_buttonDelete = new ImageButton(ImageRegistry::pixmap(QLatin1String(ChromeImages::IconDelete)), holder);
    m_buttonDelete->setObjectName(QStringLiteral("buttonDelete"));
    m_buttonDelete->hide();
    // The holder is the connection's context, so the link to this row ends with the holder even if
    // the button outlives it.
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
        // The address takes the type before the owner hears of it. An index outside the list
        // leaves the type alone but is still reported. m_index keeps the initial choice, as
        // typeTitle() now asks the pop-up.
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
    // Filled before textChanged is connected, so building the row reports no change to the owner.
    for (qsizetype i = 0; i < ring.size(); ++i)
        ring[i]->setPlainText(m_texts[size_t(i)]);
    m_textFieldStreet1 = street;
    m_textFieldCity = city;
    m_textFieldState = state;
    m_textFieldZip = zip;
    m_textFieldCountry = country;
    setPlaceholders(m_placeholders);
    for (AddressField *field : ring) {
        field->setReadOnly(!m_fieldsEditable);
        // Must follow setReadOnly(), which resets the interaction flags itself; in the other order
        // a read-only field would lose selection by keyboard.
        field->setTextInteractionFlags(m_fieldsEditable
                                           ? Qt::TextEditorInteraction
                                           : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        QObject::connect(field, &QPlainTextEdit::textChanged, holder, [this] {
            copyFieldsToAddress();
            if (m_textChanged)
                m_textChanged(this);
        });
    }
    applyRing();

    m_textFieldHeader = new Label(holder);
    m_textFieldHeader->setFont(QMFont::SFUIDisplayRegular14());
    m_textFieldHeader->setTextColor(QMColor::standartTextGrayColor());
    m_textFieldHeader->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_holder->follow(m_popupButtonTitle, m_textFieldHeader);

    applyFrames();
    if (m_view)
        addFromSuperview(m_view);
}

// Takes the controls back into the holder, which destroys its children; a control left in the view
// would outlive the row.
ItemListAddress::~ItemListAddress()
{
    removeFromSuperview();
}

// Makes the controls when needed, so shownText() and setTexts() check m_holder before they call
// it.
QList<QPlainTextEdit *> ItemListAddress::fields() const
{
    made();
    return {m_textFieldStreet1, m_textFieldCity, m_textFieldState, m_textFieldZip, m_textFieldCountry};
}

std::array<QString, ItemListAddress::kFieldCount> ItemListAddress::texts() const
{
    if (!m_holder)
        return m_texts;
    return {m_textFieldStreet1->toPlainText(), m_textFieldCity->toPlainText(),
            m_textFieldState->toPlainText(), m_textFieldZip->toPlainText(),
            m_textFieldCountry->toPlainText()};
}

// With controls made, the fields are set one by one and report one by one, so the callback can run
// several times and see new texts mixed with old ones. Without controls the address is filled once
// and the callback runs once.
void ItemListAddress::setTexts(const std::array<QString, kFieldCount> &texts)
{
    if (m_holder) {
        const QList<QPlainTextEdit *> all = fields();
        for (qsizetype i = 0; i < all.size(); ++i)
            all[i]->setPlainText(texts[size_t(i)]);
        return;
    }
    // As the fields report new texts.
    m_texts = texts;
    copyFieldsToAddress();
    if (m_textChanged)
        m_textChanged(this);
}

// field must be 0 to 4, as it is used directly as an index. Field 3 with no text gives the
// localised "ZIP" while placeholders are on, and an empty string while they are off.
QString ItemListAddress::shownText(int field) const
{
    if (m_holder) {
        const QPlainTextEdit *f = fields()[field];
        const QString text = f->toPlainText();
        return text.isEmpty() ? f->placeholderText() : text;
    }
    static const char *const kPlaceholders[kFieldCount] = {"Street", "City", "State", "ZIP", "Country"};
    const QString &text = m_texts[size_t(field)];
    if (!text.isEmpty())
        return text;
    return m_placeholders ? QMLocalized(kPlaceholders[field]) : QString();
}

QString ItemListAddress::typeTitle() const
{
    if (m_holder)
        return m_popupButtonTitle->title();
    return m_index >= 0 ? Localization::localized(m_types[size_t(m_index)]->title()) : QString();
}

QFont ItemListAddress::fieldFont() const
{
    return m_holder ? m_textFieldCity->font() : QMFont::SFUIDisplayRegular14();
}

QFont ItemListAddress::typeFont() const
{
    return m_holder ? m_popupButtonTitle->titleFont() : QMFont::SFUIDisplayRegular14();
}

void ItemListAddress::showTypes()
{
    QStringList titles;
    for (EntityAddressType *type : m_types)
        titles << Localization::localized(type->title());
    m_popupButtonTitle->setItems(titles);
    if (m_index >= 0)
        m_popupButtonTitle->setSelectIndex(m_index);
    else
        m_popupButtonTitle->clearSelection();
}

// The type goes into the address as well as m_index, so typeNoSelectAddress() counts it as taken
// at once. The returned pointer stays valid while the list grows, because the vector holds unique
// pointers, and lasts until the row is removed.
ItemListAddress *ItemListAddress::initAddressItem(int index, const std::vector<EntityAddressType *> &types,
                                                  Rows &rows, bool editable)
{
    auto row = std::make_unique<ItemListAddress>(3);
    row->m_edit = editable;
    row->m_placeholders = true;
    row->m_types = types;
    if (index >= 0 && index < int(types.size())) {
        row->m_index = index;
        row->m_address.setAddressType(types[size_t(index)]);
    }
    rows.push_back(std::move(row));
    return rows.back().get();
}

// Compares pointers with the type in each row's address. With types A, B, C and rows holding A and
// C, the result is B.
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
    m_placeholders = shown;
    if (!m_holder)
        return;
    m_textFieldStreet1->setPlaceholderText(shown ? QMLocalized("Street") : QString());
    m_textFieldCountry->setPlaceholderText(shown ? QMLocalized("Country") : QString());
    m_textFieldCity->setPlaceholderText(shown ? QMLocalized("City") : QString());
    m_textFieldState->setPlaceholderText(shown ? QMLocalized("State") : QString());
    m_textFieldZip->setPlaceholderText(shown ? QMLocalized("ZIP") : QString());
}

// The type is read first, because replacing m_address would lose it. Binding a child leaves the
// fields' texts as they are. Unbinding fills a new address from the type and the texts shown,
// without a callback.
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
    const std::array<QString, kFieldCount> shown = texts();
    m_address.setStreet1(shown[0]);
    m_address.setCity(shown[1]);
    m_address.setState(shown[2]);
    m_address.setZip(shown[3]);
    m_address.setCountry(shown[4]);
}

// The mode is taken from exit before the move, after which exit could no longer tell a section
// from a lone row.
void ItemListAddress::setSectionRing(RingExit exit)
{
    m_ring = exit ? Ring::Section : Ring::Lone;
    m_ringExit = std::move(exit);
    if (m_holder)
        applyRing();
}

void ItemListAddress::applyRing()
{
    QList<AddressField *> ring;
    for (QPlainTextEdit *field :
         {m_textFieldStreet1, m_textFieldCity, m_textFieldState, m_textFieldZip, m_textFieldCountry})
        if (auto *f = dynamic_cast<AddressField *>(field))
            ring << f;
    // A destroyed field drops out of the list, and with fewer than five the links stay as they
    // were.
    if (ring.size() != 5)
        return;
    // A section's only row is no ring: Tab goes through it, its type pop-up
    // too, in the window's reading order and on out of it.
    const bool lone = m_ring == Ring::Lone;
    for (qsizetype i = 0; i < ring.size(); ++i) {
        // The neighbours wrap round: for i = 0 they are 1 and (0 + 5 - 1) % 5 = 4, for i = 4 they
        // are 0 and 3. Adding the size keeps the index from going negative. A destroyed neighbour
        // reads as null through QPointer, which leaves the move to Qt.
        QPointer<QWidget> after = ring[(i + 1) % ring.size()];
        QPointer<QWidget> before = ring[(i + ring.size() - 1) % ring.size()];
        ring[i]->next = lone ? std::function<QWidget *()>() : [after] { return after.data(); };
        ring[i]->previous = lone ? std::function<QWidget *()>() : [before] { return before.data(); };
    }
    // Only the two ends change: Tab from the country and Backtab from the street leave the row,
    // while the links between the fields stay.
    if (m_ring == Ring::Section) {
        ring.last()->next = [this] { return m_ringExit ? m_ringExit(true) : nullptr; };
        ring.first()->previous = [this] { return m_ringExit ? m_ringExit(false) : nullptr; };
    }
}

void ItemListAddress::setPopupFrame(const QRect &frame)
{
    m_popupFrame = frame;
    if (m_holder)
        m_holder->setPopupFrame(frame);
}

void ItemListAddress::place(const Frames &frames)
{
    m_popupFrame = frames.popup;
    m_frames = frames;
    if (m_holder)
        applyFrames();
}

// Needs the controls to be made. The pop-up's frame is kept apart from the others, since
// setPopupFrame() can be called without place(). The delete button is positioned here but not
// shown.
void ItemListAddress::applyFrames()
{
    if (m_frames) {
        m_textFieldStreet1->setGeometry(m_frames->street);
        m_textFieldCity->setGeometry(m_frames->city);
        m_textFieldState->setGeometry(m_frames->state);
        m_textFieldZip->setGeometry(m_frames->zip);
        m_textFieldCountry->setGeometry(m_frames->country);
        m_seperator->setGeometry(m_frames->separator);
        m_seperator->setVisible(m_frames->separatorShown && m_frames->separator.height() > 0);
        m_buttonDelete->setGeometry(m_frames->deleteButton);
    }
    if (m_popupFrame)
        m_holder->setPopupFrame(*m_popupFrame);
}

// Qt's union leaves out null rectangles. A street at (100, 0, 200, 20) and a pop-up at (0, 0, 80,
// 20) give (0, 0, 300, 20). The delete button's frame counts even while the button is hidden.
QRect ItemListAddress::placedBounds() const
{
    if (!m_frames)
        return QRect();
    const Frames &f = *m_frames;
    return f.street | f.city | f.state | f.zip | f.country | f.separator | f.popup | f.deleteButton;
}

// Before make() the view is only remembered, and make() calls this again. m_edit decides whether
// the pop-up or the header goes into the view, while the other stays with the holder, so a change
// of m_edit shows only after another call.
void ItemListAddress::addFromSuperview(QWidget *view)
{
    if (!view)
        return;
    m_view = view;
    if (!m_holder)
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

// Forgets the view even without controls, so that a later make() does not put them into it.
void ItemListAddress::removeFromSuperview()
{
    m_view = nullptr;
    if (!m_holder)
        return;
    CardRowHolder::moveAll({m_seperator, m_buttonDelete, m_popupButtonTitle, m_textFieldCountry,
                            m_textFieldCity, m_textFieldState, m_textFieldStreet1, m_textFieldZip,
                            m_textFieldHeader},
                           m_holder.get());
}

// The street field stands for the whole row, since it moves in either mode. If it was destroyed,
// its QPointer is null and the row counts as not shown.
bool ItemListAddress::isInSuperview() const
{
    if (!m_holder)
        return m_view != nullptr;
    return m_textFieldStreet1 && m_textFieldStreet1->parentWidget() != m_holder.get();
}

void ItemListAddress::setEditabled(bool editable)
{
    m_fieldsEditable = editable;
    setPlaceholders(editable);
    if (!m_holder)
        return;
    for (QPlainTextEdit *field : fields()) {
        field->setReadOnly(!editable);
        field->setTextInteractionFlags(editable ? Qt::TextEditorInteraction
                                                : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
}
