/*
 * Turns the typed children of an edit copy (phones, emails, URLs, addresses) into rows of four
 * sections, and writes what the user edits back to the child copies. setTypes has to come before
 * load, because rows find their type by its position in those lists. load builds and fills the
 * rows, then lays out each section; after that the rows' callbacks enter changeText,
 * changeAddress, changeType and deleteRow, which update child copies and rows and lay out again.
 * m_children ties a row to its child copy, and m_loading keeps the filling of rows from counting
 * as edits. Rows are placed from measured text, and their controls are made when they come near
 * the visible band.
 */
#include "cards/CardSections.h"

#include "model/Functional.h"
#include "platform/objectstore/Record.h"
#include "store/EditCopy.h"
#include "store/EntityAddress.h"
#include "store/EntityAddressType.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityEmailType.h"
#include "store/EntityPhone.h"
#include "store/EntityPhoneType.h"
#include "store/EntityURLType.h"
#include "uikit/fields/FieldHelpers.h"
#include "uikit/views/ShownText.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <algorithm>
#include <limits>

namespace
{
// Every typed item keeps its value in attribute 0 and its type in
// relationship 2; every type record has its title at 0 and its index at 1.
constexpr int kValueAttr = 0;
constexpr int kTypeRel = EntityPhone::Rel::type;
constexpr int kTypeIndexAttr = EntityPhoneType::Attr::index;
// The same two constants are read on the children and types of all four sections, so the email and
// URL entities must keep these numbers as well.
static_assert(EntityAddress::Rel::addressType == kTypeRel);

// Size of the text on one line, cut to the width. A width of zero or less still gives a line's
// height, so a section without a view can be measured.
QSizeF oneLine(const QFont &font, const QString &text, qreal width)
{
    const QFontMetricsF fm(font);
    if (width <= 0)
        return QSizeF(0, fm.height());
    // A text that fits is shown whole: no eliding to measure.
    const qreal whole = ShownText::advance(text, font, width);
    if (whole <= width)
        return QSizeF(whole, fm.height());
    return QSizeF(fm.horizontalAdvance(ShownText::elided(text, fm, Qt::ElideRight, width)), fm.height());
}

// An empty text takes no room here, unlike in oneLine. The rectangle is 1e6 high so that the width
// alone decides where the text wraps, and the width is kept at 1 or more.
QSizeF wrapped(const QFont &font, const QString &text, qreal width)
{
    if (text.isEmpty())
        return QSizeF(0, 0);
    const QFontMetricsF fm(font);
    return fm.boundingRect(QRectF(0, 0, std::max(width, qreal(1)), 1e6), Qt::TextWordWrap, text).size();
}

// The casts are not checked at run time: each list handed to setTypes must hold records of its own
// section's type.
template <typename T> std::vector<T *> typed(const std::vector<Record *> &records)
{
    std::vector<T *> out;
    for (Record *r : records)
        out.push_back(static_cast<T *>(r));
    return out;
}
} // namespace

// Listed in the order of the Section values, since the array is indexed by them; companyRelations
// has to keep the same order.
CardSections::Relations CardSections::contactRelations()
{
    return {{EntityContacts::Rel::phone, EntityContacts::Rel::email, EntityContacts::Rel::url,
             EntityContacts::Rel::address}};
}

CardSections::Relations CardSections::companyRelations()
{
    return {{EntityCompany::Rel::phone, EntityCompany::Rel::email, EntityCompany::Rel::url,
             EntityCompany::Rel::address}};
}

CardSections::CardSections(const CardProfile &profile, const Relations &relations, QObject *parent)
    : QObject(parent), m_profile(profile), m_relations(relations)
{
}

CardSections::~CardSections()
{
    // The rows hold callbacks that capture this object, so they go while the members those
    // callbacks reach still exist.
    clear();
}

// May be called again: the old watchers are replaced, and rows already there move to the new views
// at the next layout. A null view gets no watcher.
void CardSections::setViews(const std::array<QWidget *, kSectionCount> &views, QWidget *titleRow)
{
    for (size_t i = 0; i < views.size(); ++i) {
        m_views[i] = views[i];
        delete m_sights[i];
        m_sights[i] = views[i] ? new ViewInSight(
                                     views[i], [this, i] { makeRowsInSight(Section(i)); }, this)
                               : nullptr;
    }
    m_titleRow = titleRow;
}

// The order matters: changeType reads a pop-up's selected index as a position in these lists.
void CardSections::setTypes(std::vector<Record *> phones, std::vector<Record *> emails,
                            std::vector<Record *> urls, std::vector<Record *> addresses)
{
    m_types = {std::move(phones), std::move(emails), std::move(urls), std::move(addresses)};
}

int CardSections::rowCount(Section section) const
{
    return section == Addresses ? int(m_addresses.size()) : int(m_items[size_t(section)].size());
}

// The row's address serves purely as a key. Null means the row has no child copy yet, as with the
// trailing empty row.
EditCopy *CardSections::childOf(const void *row) const
{
    const auto it = m_children.find(row);
    return it == m_children.end() ? nullptr : it->second;
}

// Drops the rows and their ties, but leaves the child copies in m_copy; dropChild is the one that
// removes a child.
void CardSections::clear()
{
    for (auto &rows : m_items)
        rows.clear();
    m_addresses.clear();
    m_children.clear();
}

// Gives -1 for a null type or one that is not in the section's list.
int CardSections::positionOf(Section section, Record *type) const
{
    const auto &types = m_types[size_t(section)];
    const auto it = std::find(types.begin(), types.end(), type);
    return it == types.end() ? -1 : int(it - types.begin());
}

Record *CardSections::typeAt(Section section, int position) const
{
    const auto &types = m_types[size_t(section)];
    return position >= 0 && position < int(types.size()) ? types[size_t(position)] : nullptr;
}

// Callbacks look their row up at each call because deleting and emptying rows shifts the
// positions. A row no longer listed gives -1, which the change methods ignore.
int CardSections::indexOf(Section section, const void *row) const
{
    if (section == Addresses) {
        for (size_t i = 0; i < m_addresses.size(); ++i)
            if (m_addresses[i].get() == row)
                return int(i);
        return -1;
    }
    const auto &rows = m_items[size_t(section)];
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].get() == row)
            return int(i);
    return -1;
}

// A null copy is allowed: no stored rows come, and ensureChild then makes no children, so typed
// text stays in the rows.
void CardSections::load(EditCopy *copy, bool editing)
{
    m_copy = copy;
    m_editing = editing || m_profile.alwaysEditing;
    // While this is set, text callbacks are ignored and layoutSection returns at once. It must be
    // cleared before the loop at the end, or nothing would be laid out.
    m_loading = true;
    clear();
    for (Section s : {Phones, Emails, Urls})
        loadItems(s);
    loadAddresses();
    m_loading = false;
    for (ViewInSight *sight : m_sights)
        if (sight)
            sight->follow();
    // When editing, this is also where each section gets its trailing empty row, through autoGrow.
    for (int s = 0; s < kSectionCount; ++s)
        layoutSection(Section(s));
}

namespace
{
// Stored children by their type's index, ties by key; new ones after them.
std::vector<EditCopy *> sortedChildren(EditCopy *copy, int rel)
{
    std::vector<EditCopy *> children = copy ? copy->children(rel) : std::vector<EditCopy *>();
    // A new child has no key yet and so follows the stored ones of its own type; a child without a
    // type goes last. For example (index, key) pairs (1, 7), (0, 9), (1, 3) and a new child of
    // index 0 come out as (0, 9), new, (1, 3), (1, 7).
    const auto key = [](EditCopy *c) {
        Record *type = c->toOne(kTypeRel);
        const qint64 index = type ? type->integer(kTypeIndexAttr) : std::numeric_limits<qint64>::max();
        const qint64 pk = c->record() ? c->record()->primaryKey() : std::numeric_limits<qint64>::max();
        return std::make_pair(index, pk);
    };
    // Stable, so that several new children of one type, whose keys are equal, stay in the order
    // the copy gives them.
    std::stable_sort(children.begin(), children.end(),
                     [&](EditCopy *a, EditCopy *b) { return key(a) < key(b); });
    return children;
}
} // namespace

void CardSections::loadItems(Section section)
{
    for (EditCopy *child : sortedChildren(m_copy, m_relations.rel[size_t(section)])) {
        Record *type = child->toOne(kTypeRel);
        ItemListEmailPhoneUrl *row = makeItemRow(section, positionOf(section, type));
        m_children[row] = child;
        row->setText(child->text(kValueAttr));
        // The row's value is the child copy from now on.
        row->bindValue(child);
    }
}

void CardSections::loadAddresses()
{
    for (EditCopy *child : sortedChildren(m_copy, m_relations.rel[Addresses])) {
        Record *type = child->toOne(kTypeRel);
        ItemListAddress *row = makeAddressRow(positionOf(Addresses, type));
        m_children[row] = child;
        row->address()->setAddressType(static_cast<EntityAddressType *>(type));
        row->setTexts({child->text(EntityAddress::Attr::street1), child->text(EntityAddress::Attr::city),
                       child->text(EntityAddress::Attr::state), child->text(EntityAddress::Attr::zip),
                       child->text(EntityAddress::Attr::country)});
        // A child added but not yet stored has no record to hand over.
        if (child->record())
            row->setEntityAddress(static_cast<EntityAddress *>(child->record()));
        row->bindValue(child);
    }
}

// The init functions receive the section's list and put the new row into it; the pointer returned
// here is not owned by the caller.
ItemListEmailPhoneUrl *CardSections::makeItemRow(Section section, int position)
{
    auto &rows = m_items[size_t(section)];
    const auto &types = m_types[size_t(section)];
    ItemListEmailPhoneUrl *row = nullptr;
    switch (section) {
    case Phones:
        row = ItemListEmailPhoneUrl::initPhoneItem(position, typed<EntityPhoneType>(types), rows, m_editing);
        break;
    case Emails:
        row = ItemListEmailPhoneUrl::initEmailItem(position, typed<EntityEmailType>(types), rows, m_editing);
        break;
    default:
        row = ItemListEmailPhoneUrl::initURLItem(position, typed<EntityURLType>(types), rows, m_editing);
        break;
    }
    // The row is already in the list, so its index is the size less one: the first phone row is
    // named "phone.0".
    row->setFieldName(QStringLiteral("%1.%2")
                          .arg(QLatin1String(section == Phones   ? "phone"
                                             : section == Emails ? "email"
                                                                 : "url"))
                          .arg(rows.size() - 1));
    wire(section, row);
    return row;
}

ItemListAddress *CardSections::makeAddressRow(int position)
{
    ItemListAddress *row = ItemListAddress::initAddressItem(
        position, typed<EntityAddressType>(m_types[Addresses]), m_addresses, m_editing);
    wireAddress(row);
    return row;
}

void CardSections::wire(Section section, ItemListEmailPhoneUrl *row)
{
    row->setEditabled(m_editing);
    // Sends the field's key events through eventFilter, which moves Tab between the rows. Address
    // rows use setSectionRing instead.
    row->setFieldFilter(this);
    // The section is captured, the row's position is not: it is looked up when the text changes,
    // as rows may have moved since.
    row->setTextChanged([this, section](ItemListEmailPhoneUrl *r) {
        if (!m_loading)
            changeText(section, indexOf(section, r), r->text());
    });
    row->setTypeChanged([this, section](ItemListEmailPhoneUrl *r) {
        changeType(section, indexOf(section, r), r->popupButtonTitle()->selectIndex());
    });
    row->setDeleteClicked(
        [this, section](ItemListEmailPhoneUrl *r) { deleteRow(section, indexOf(section, r)); });
    if (m_views[size_t(section)])
        row->addFromSuperview(m_views[size_t(section)]);
}

void CardSections::wireAddress(ItemListAddress *row)
{
    row->setEditabled(m_editing);
    row->setTextChanged([this](ItemListAddress *r) {
        if (!m_loading)
            changeAddress(indexOf(Addresses, r));
    });
    row->setTypeChanged([this](ItemListAddress *r) {
        changeType(Addresses, indexOf(Addresses, r), r->popupButtonTitle()->selectIndex());
    });
    row->setDeleteClicked([this](ItemListAddress *r) { deleteRow(Addresses, indexOf(Addresses, r)); });
    if (m_views[Addresses])
        row->addFromSuperview(m_views[Addresses]);
}

// The row must exist; it is not checked here. One field with text makes an address filled, and a
// single space counts as text.
bool CardSections::filled(Section section, int row) const
{
    if (section == Addresses) {
        for (const QString &text : m_addresses[size_t(row)]->texts())
            if (!text.isEmpty())
                return true;
        return false;
    }
    return !m_items[size_t(section)][size_t(row)]->text().isEmpty();
}

// Keeps an empty row at the end of a section being edited. Nothing is added while the last row is
// still empty, so calling it repeatedly adds one row at most.
void CardSections::autoGrow(Section section)
{
    if (!m_editing)
        return;
    const int count = rowCount(section);
    if (count > 0 && !filled(section, count - 1))
        return;
    int position = 0;
    if (count > 0) {
        // A new row proposes a type that no row uses yet. With stored indexes 0, 2 and 5 and the
        // last one free, the position is 2, not 5. When no type is free, the last in the list is
        // used again; the very first row takes position 0.
        Record *free = nullptr;
        switch (section) {
        case Phones:
            free = ItemListEmailPhoneUrl::typeNoSelectPhone(typed<EntityPhoneType>(m_types[Phones]),
                                                            m_items[Phones]);
            break;
        case Emails:
            free = ItemListEmailPhoneUrl::typeNoSelectEmail(typed<EntityEmailType>(m_types[Emails]),
                                                            m_items[Emails]);
            break;
        case Urls:
            free = ItemListEmailPhoneUrl::typeNoSelectURL(typed<EntityURLType>(m_types[Urls]), m_items[Urls]);
            break;
        case Addresses:
            free = ItemListAddress::typeNoSelectAddress(typed<EntityAddressType>(m_types[Addresses]),
                                                        m_addresses);
            break;
        }
        // The free type's position in the list (a stored index may have gaps).
        position = free ? positionOf(section, free) : int(m_types[size_t(section)].size()) - 1;
    }
    // The earlier value is put back rather than false, so that a call made during a load would not
    // end the load's own hold.
    const bool wasLoading = m_loading;
    m_loading = true;
    if (section == Addresses)
        makeAddressRow(position);
    else
        makeItemRow(section, position);
    m_loading = wasLoading;
}

// The child copy is made when a row first gets text, so an untouched empty row adds nothing to the
// edit copy. The type is set only at that moment; later choices go through changeType. Null when
// there is no copy to add to.
EditCopy *CardSections::ensureChild(Section section, const void *row, Record *type)
{
    if (EditCopy *child = childOf(row))
        return child;
    if (!m_copy)
        return nullptr;
    EditCopy *child = m_copy->addChild(m_relations.rel[size_t(section)]);
    if (child) {
        child->setToOne(kTypeRel, type);
        m_children[row] = child;
        bindRow(row, child);
    }
    return child;
}

// Finds the row by its address in whichever list holds it; a null child unties the row from its
// copy.
void CardSections::bindRow(const void *row, EditCopy *child)
{
    for (const auto &rows : m_items)
        for (const auto &r : rows)
            if (r.get() == row)
                r->bindValue(child);
    for (const auto &r : m_addresses)
        if (r.get() == row)
            r->bindValue(child);
}

// Must run before a row is destroyed: the map is keyed by address, so a later row made at the same
// address would otherwise find the old child. A row without a child is left as it is.
void CardSections::dropChild(const void *row)
{
    const auto it = m_children.find(row);
    if (it == m_children.end())
        return;
    // The row keeps what it shows in a value of its own; the copy may go.
    bindRow(row, nullptr);
    if (m_copy)
        m_copy->removeChild(it->second);
    // Erased last, since removeChild still needs the child that the entry holds.
    m_children.erase(it);
}

void CardSections::changeType(Section section, int row, int position)
{
    if (row < 0 || row >= rowCount(section))
        return;
    Record *type = typeAt(section, position);
    const void *key = section == Addresses
                          ? static_cast<const void *>(m_addresses[size_t(row)].get())
                          : static_cast<const void *>(m_items[size_t(section)][size_t(row)].get());
    // A row without a child needs no write: ensureChild takes the row's type when text first
    // comes. A position outside the list gives no type, and the child keeps the one it had.
    if (EditCopy *child = childOf(key); child && type)
        child->setToOne(kTypeRel, type);
    // A new title may change the height of an address block and so move the blocks below it; an
    // item row can be placed alone.
    if (section == Addresses)
        layoutSection(Addresses);
    else
        layoutItemRow(section, row);
}

// Text goes into the row's child copy, made now if need be. An emptied row loses its child and
// moves to the end of the section, where it serves as the empty row.
void CardSections::changeText(Section section, int row, const QString &text)
{
    if (section == Addresses || row < 0 || row >= rowCount(section))
        return;
    auto &rows = m_items[size_t(section)];
    ItemListEmailPhoneUrl *r = rows[size_t(row)].get();
    if (!text.isEmpty()) {
        if (EditCopy *child = ensureChild(section, r, r->valueType()))
            child->setValue(kValueAttr, text);
        // A row added by autoGrow changes the section's height and calls for a full layout;
        // otherwise the edited row alone is measured again, which keeps typing quick.
        const int before = rowCount(section);
        autoGrow(section);
        if (rowCount(section) != before)
            layoutSection(section);
        else
            layoutItemRow(section, row);
        return;
    }
    // Emptied: its record goes at the next apply, and the row becomes the
    // trailing empty one.
    dropChild(r);
    // The emptied row is moved, not destroyed, because the user is still typing in it. With rows
    // A, B, C and an empty D, clearing B takes B out, removes D and appends B: A, C, B. So there
    // are never two empty rows at the end. If B is already last, it stays in place.
    if (row != int(rows.size()) - 1) {
        // Taken out of the list before the erase, which would otherwise destroy the row whose
        // callback is running.
        auto emptied = std::move(rows[size_t(row)]);
        rows.erase(rows.begin() + row);
        if (!rows.empty() && !filled(section, int(rows.size()) - 1)) {
            dropChild(rows.back().get());
            rows.pop_back();
        }
        rows.push_back(std::move(emptied));
    }
    layoutSection(section);
}

// A change in one field writes all five, so the child holds the whole address as shown. Clearing
// one field keeps the child as long as another has text; clearing the last one drops it.
void CardSections::changeAddress(int row)
{
    if (row < 0 || row >= int(m_addresses.size()))
        return;
    ItemListAddress *r = m_addresses[size_t(row)].get();
    if (filled(Addresses, row)) {
        if (EditCopy *child = ensureChild(Addresses, r, r->address()->addressType())) {
            child->setValue(EntityAddress::Attr::street1, r->textFieldStreet1()->toPlainText());
            child->setValue(EntityAddress::Attr::city, r->textFieldCity()->toPlainText());
            child->setValue(EntityAddress::Attr::state, r->textFieldState()->toPlainText());
            child->setValue(EntityAddress::Attr::zip, r->textFieldZip()->toPlainText());
            child->setValue(EntityAddress::Attr::country, r->textFieldCountry()->toPlainText());
        }
        autoGrow(Addresses);
    } else {
        dropChild(r);
        // The same exchange as in changeText: the emptied address takes the place of the empty one
        // at the end.
        if (row != int(m_addresses.size()) - 1) {
            auto emptied = std::move(m_addresses[size_t(row)]);
            m_addresses.erase(m_addresses.begin() + row);
            if (!m_addresses.empty() && !filled(Addresses, int(m_addresses.size()) - 1)) {
                dropChild(m_addresses.back().get());
                m_addresses.pop_back();
            }
            m_addresses.push_back(std::move(emptied));
        }
    }
    // The whole section is laid out on each change, as a line that wraps makes its block higher
    // and moves the later ones.
    layoutSection(Addresses);
}

void CardSections::deleteRow(Section section, int row)
{
    if (row < 0 || row >= rowCount(section))
        return;
    if (section == Addresses) {
        // The child goes first, while the row still exists to be untied from it.
        dropChild(m_addresses[size_t(row)].get());
        m_addresses.erase(m_addresses.begin() + row);
    } else {
        auto &rows = m_items[size_t(section)];
        dropChild(rows[size_t(row)].get());
        rows.erase(rows.begin() + row);
    }
    // Has to come before the check below, since it may append an empty row: deleting the only row
    // while editing leaves a new row at index 0.
    layoutSection(section);
    // The row that moved up lies under the pointer now.
    if (m_editing && row < rowCount(section)) {
        if (section == Addresses)
            m_addresses[size_t(row)]->buttonDelete()->show();
        else
            m_items[size_t(section)][size_t(row)]->buttonDelete()->show();
    }
}

// One row can be placed without the others: its frames follow from its index, and the section's
// height depends on the number of rows, not on their text.
void CardSections::layoutItemRow(Section section, int row)
{
    auto &rows = m_items[size_t(section)];
    QWidget *view = m_views[size_t(section)];
    if (row < 0 || row >= int(rows.size()))
        return;
    ItemListEmailPhoneUrl *r = rows[size_t(row)].get();
    const qreal width = view ? view->width() : 0;
    // Measured from what the row shows, made or not.
    const QSizeF title = oneLine(r->typeFont(), r->typeTitle(), 1e6);
    // An empty row is measured by its placeholder, so that the placeholder has room to show.
    const QString text = r->text().isEmpty() ? r->placeholderText() : r->text();
    const QSizeF value = oneLine(r->valueFont(), text, CardLayout::valueMeasureWidth(m_profile, width));
    const CardLayout::ItemFrames f = CardLayout::itemRow(m_profile, row, title, value, width);
    r->place({f.popup.toRect(), f.value.toRect(), f.deleteButton.toRect(), f.separator.toRect(),
              m_profile.separatorsShown});
    r->addFromSuperview(view);
}

void CardSections::layoutSection(Section section)
{
    if (m_loading)
        return;
    // Remembered for fitWidth, which compares the view's width with it.
    m_laidOutWidths[size_t(section)] = m_views[size_t(section)] ? m_views[size_t(section)]->width() : 0;
    // Comes before the rows are counted, so that a row added here is placed and included in the
    // height.
    autoGrow(section);
    if (section != Addresses) {
        for (int i = 0; i < rowCount(section); ++i)
            layoutItemRow(section, i);
        relinkRing(section);
        // The height is announced before rows in sight are looked for, since a listener may resize
        // the view in answer.
        setHeight(section, CardLayout::itemSectionHeight(rowCount(section)));
        makeRowsInSight(section);
        return;
    }
    QWidget *view = m_views[Addresses];
    const qreal rowWidth = view ? view->width() : 0;
    const qreal titleWidth = m_titleRow ? m_titleRow->width() : rowWidth;
    const qreal measure = CardLayout::addressMeasureWidth(m_profile, titleWidth, rowWidth);
    // Each block starts where the one above ended, so addresses are placed from the top down and
    // all together.
    qreal blockTop = 0;
    for (size_t i = 0; i < m_addresses.size(); ++i) {
        ItemListAddress *r = m_addresses[i].get();
        r->addFromSuperview(view);
        // Measured from what the row shows, made or not.
        const QFont font = r->fieldFont();
        const CardLayout::AddressSizes sizes{
            wrapped(font, r->shownText(0), measure), wrapped(font, r->shownText(1), measure),
            wrapped(font, r->shownText(2), measure), wrapped(font, r->shownText(3), measure),
            wrapped(font, r->shownText(4), measure)};
        // The last block is told apart from the others, so adding or removing an address also
        // affects its neighbour.
        const CardLayout::AddressFrames f =
            CardLayout::addressRow(m_profile, blockTop, sizes, oneLine(r->typeFont(), r->typeTitle(), 1e6),
                                   measure, rowWidth, i + 1 == m_addresses.size(), m_editing);
        r->place({f.street.toRect(), f.city.toRect(), f.state.toRect(), f.zip.toRect(), f.country.toRect(),
                  f.separator.toRect(), f.popup.toRect(), f.deleteButton.toRect(),
                  m_profile.separatorsShown});
        blockTop = f.bottom();
    }
    relinkRing(Addresses);
    setHeight(Addresses, m_addresses.empty() ? 0 : blockTop);
    makeRowsInSight(Addresses);
}

void CardSections::makeRowsInSight(Section section)
{
    QWidget *view = m_views[size_t(section)];
    // A view not shown has nothing in sight: its rows wait for its showing
    // (or for a caller that asks for their controls).
    if (!view || !view->isVisible())
        return;
    const auto [top, bottom] = ViewInSight::band(view);
    // A typed row is quick to make as it scrolls in: a small margin.
    constexpr int kRowMargin = 40;
    // With a visible band from 100 to 400, a row starting at 430 is made, since 430 is within 440,
    // while one starting at 441 waits. A null rectangle means there is no place to compare yet.
    const auto near = [top, bottom](const QRect &r) {
        return !r.isNull() && r.bottom() >= top - kRowMargin && r.top() <= bottom + kRowMargin;
    };
    if (section == Addresses) {
        for (const auto &r : m_addresses)
            if (!r->isMade() && near(r->placedBounds()))
                r->make();
        return;
    }
    for (const auto &r : m_items[size_t(section)])
        if (!r->isMade() && near(r->placedBounds()))
            r->make();
}

// Makes the controls of all rows whether in sight or not, even in a view that is not shown.
void CardSections::makeAll()
{
    for (const auto &rows : m_items)
        for (const auto &r : rows)
            r->make();
    for (const auto &r : m_addresses)
        r->make();
}

// A resize that leaves the width alone changes no measure, so the layout is skipped. A section
// without a view counts as width 0.
void CardSections::fitWidth(Section section)
{
    QWidget *view = m_views[size_t(section)];
    if ((view ? view->width() : 0) != m_laidOutWidths[size_t(section)])
        layoutSection(section);
}

void CardSections::layoutAll()
{
    for (int s = 0; s < kSectionCount; ++s)
        layoutSection(Section(s));
}

void CardSections::relinkRing(Section section)
{
    if (section != Addresses)
        return; // item rows ring through eventFilter
    const size_t n = m_addresses.size();
    for (size_t i = 0; i < n; ++i) {
        // A lone address has no neighbour to go to, and a ring left from when there were more is
        // taken away.
        if (n < 2) {
            m_addresses[i]->setSectionRing(nullptr);
            continue;
        }
        // The neighbour is looked up when the key comes (and made then).
        ItemListAddress *row = m_addresses[i].get();
        m_addresses[i]->setSectionRing([this, row](bool forward) -> QWidget * {
            const int at = indexOf(Addresses, row);
            const int count = int(m_addresses.size());
            if (at < 0 || count < 2)
                return nullptr;
            // Adding count - 1 steps back without going negative: of three addresses, back from 0
            // gives (0 + 2) % 3 = 2, and forward from 2 gives 0. Going forward enters at the first
            // field, going back at the last.
            ItemListAddress *to = m_addresses[size_t((at + (forward ? 1 : count - 1)) % count)].get();
            return forward ? to->textFieldStreet1() : to->textFieldCountry();
        });
    }
}

bool CardSections::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
        return QObject::eventFilter(watched, event);
    // Shift+Tab may come as Backtab or as Tab with Shift held; both go backward.
    const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
    for (Section s : {Phones, Emails, Urls}) {
        const auto &rows = m_items[size_t(s)];
        for (size_t i = 0; i < rows.size(); ++i) {
            // isMade is asked first, so that looking for the field does not bring about controls
            // for rows out of sight.
            if (!rows[i]->isMade() || rows[i]->textFieldTitle() != watched)
                continue;
            // With a single row the key is not taken, and Tab leaves the section in the usual way.
            if (rows.size() < 2)
                return QObject::eventFilter(watched, event);
            // Wraps at both ends: of three rows, Tab in row 2 goes to row 0 and Backtab in row 0
            // to row 2. The target's field is made on request if it was out of sight.
            const size_t to = forward ? (i + 1) % rows.size() : (i + rows.size() - 1) % rows.size();
            rows[to]->textFieldTitle()->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            // Taken here, or Qt would move the focus once more.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void CardSections::setHeight(Section section, qreal height)
{
    // Stored before the signal, so that a listener asking for the height gets the new one.
    m_heights[size_t(section)] = height;
    emit heightChanged(section, height);
}

// The buttons belong to their rows, so the list must not be kept past a change of rows; hover asks
// for it anew each time.
std::vector<QWidget *> CardSections::deleteButtons() const
{
    // Rows not made yet have no buttons to show.
    std::vector<QWidget *> out;
    for (const auto &r : m_addresses)
        if (r->isMade())
            out.push_back(r->buttonDelete());
    for (Section s : {Emails, Phones, Urls})
        for (const auto &r : m_items[size_t(s)])
            if (r->isMade())
                out.push_back(r->buttonDelete());
    return out;
}

void CardSections::hover(const QPoint &globalPos)
{
    if (!m_editing)
        return;
    for (QWidget *button : deleteButtons()) {
        // Only the vertical position is used: the pointer anywhere along a row's width brings out
        // that row's button, and the others hide.
        const QPoint local = button->mapFromGlobal(globalPos);
        button->setVisible(FieldHelpers::deleteButtonVisibleAt(local.y(), 0, button->height()));
    }
}
