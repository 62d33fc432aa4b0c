/*
 * Sorts a set of contacts by name once and serves them as header and contact rows. setContacts()
 * fills three vectors that share one index (record, name, lower-cased name); sectioned() turns
 * positions in them into rows, so a search filters without sorting again. Ticks are kept by
 * contact, not by row. Pictures are asked for from within data() and arrive either during that
 * call or later through dataChanged.
 */
#include "contacts/ContactsGroupModel.h"

#include "calendar_sync/windows/ImportContactsModel.h"
#include "store/EntityContacts.h"
#include "store/PhotoReader.h"
#include "uikit/views/LetterSections.h"

#include <memory>

ContactsGroupModel::ContactsGroupModel(QObject *parent) : QAbstractListModel(parent) {}

std::vector<ContactsGroupModel::Row>
ContactsGroupModel::groupContacts(const std::vector<EntityContacts *> &contacts)
{
    // A temporary model does the sorting; the rows are copied out before it goes, while the
    // contacts in them still belong to the caller.
    ContactsGroupModel model;
    model.setContacts(contacts, {});
    return model.rows();
}

void ContactsGroupModel::setContacts(const std::vector<EntityContacts *> &contacts,
                                     const QSet<EntityContacts *> &ticked)
{
    beginResetModel();
    std::vector<QString> names;
    names.reserve(contacts.size());
    for (const EntityContacts *c : contacts) {
        const QString name = c->fullName();
        // A nameless contact is sorted, sectioned and searched as one blank; data() still shows
        // its real, empty name.
        names.push_back(name.isEmpty() ? QStringLiteral(" ") : name);
    }
    const std::vector<int> order = LetterSections::order(names);
    m_sorted.clear();
    m_names.clear();
    m_searchNames.clear();
    // Each entry is an index into contacts. The three vectors must grow in step: an order of 1, 0
    // for Bob, Ann puts Ann at position 0 in all of them.
    for (int at : order) {
        m_sorted.push_back(contacts[size_t(at)]);
        m_names.push_back(names[size_t(at)]);
        m_searchNames.push_back(names[size_t(at)].toLower());
    }
    m_ticked = ticked;
    m_photos.clear();
    ++m_listing;
    // Every position is listed, so an earlier search no longer narrows the rows until search() is
    // called again.
    std::vector<int> all(m_sorted.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    m_rows = sectioned(all);
    endResetModel();
}

void ContactsGroupModel::askPhoto(const EntityContacts *contact) const
{
    auto *self = const_cast<ContactsGroupModel *>(this);
    // A kept picture comes at once, within data(): the row shows it as it paints.
    auto asking = std::make_shared<bool>(true);
    PhotoReader::shared().show(
        self, contact->photoName(), QSize(72, 72),
        [self, contact, listing = m_listing, asking](const QImage &photo) {
            // A null photo leaves the null image in the hash, which also keeps the row from asking
            // again.
            if (self->m_listing != listing || photo.isNull())
                return;
            const auto it = self->m_photos.find(contact);
            if (it == self->m_photos.end())
                return;
            *it = photo;
            // Still inside data(), which reads the hash again after askPhoto() and returns this
            // picture itself, so no signal is needed.
            if (*asking)
                return;
            // The row is looked up on arrival because a search may have moved or hidden it; a
            // hidden contact's picture stays in the hash for later.
            for (size_t row = 0; row < self->m_rows.size(); ++row)
                if (const auto *const *c = std::get_if<EntityContacts *>(&self->m_rows[row]);
                    c && *c == contact) {
                    const QModelIndex at = self->index(int(row));
                    emit self->dataChanged(at, at, {ImportContactsModel::PhotoRole});
                    break;
                }
        },
        ++m_photosAsked);
    *asking = false;
}

std::vector<ContactsGroupModel::Row> ContactsGroupModel::sectioned(const std::vector<int> &positions) const
{
    // The positions are in list order already: only the headers are new.
    std::vector<QString> names;
    names.reserve(positions.size());
    for (int p : positions)
        names.push_back(m_names[size_t(p)]);
    std::vector<Row> out;
    out.reserve(positions.size() + 30);
    // A section counts within positions, not m_sorted: with positions 2, 5, 7, first 1 and count 2
    // give contacts 5 and 7.
    for (const LetterSections::Section &section : LetterSections::sections(names)) {
        out.emplace_back(section.title);
        for (int i = section.first; i < section.first + section.count; ++i)
            out.emplace_back(m_sorted[size_t(positions[size_t(i)])]);
    }
    return out;
}

void ContactsGroupModel::search(const QString &text)
{
    beginResetModel();
    std::vector<int> kept;
    const QString needle = text.toLower();
    // Filtering starts from the full list, not the present rows, so a shortened text brings
    // contacts back, still in order.
    for (size_t i = 0; i < m_sorted.size(); ++i)
        if (needle.isEmpty() || m_searchNames[i].contains(needle))
            kept.push_back(int(i));
    m_rows = sectioned(kept);
    endResetModel();
}

EntityContacts *ContactsGroupModel::contactAt(int row) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return nullptr;
    EntityContacts *const *c = std::get_if<EntityContacts *>(&m_rows[size_t(row)]);
    return c ? *c : nullptr;
}

bool ContactsGroupModel::toggleRow(int row)
{
    EntityContacts *c = contactAt(row);
    if (!c)
        return false;
    // remove() is false when the contact was not ticked, so one call both tests and unticks.
    if (!m_ticked.remove(c))
        m_ticked.insert(c);
    const QModelIndex i = index(row, 0);
    emit dataChanged(i, i, {ImportContactsModel::MarkedRole});
    return true;
}

int ContactsGroupModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ContactsGroupModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Row &row = m_rows[size_t(index.row())];
    if (const QString *header = std::get_if<QString>(&row)) {
        if (role == Qt::DisplayRole)
            return *header;
        if (role == ImportContactsModel::IsHeaderRole)
            return true;
        return {};
    }
    EntityContacts *c = std::get<EntityContacts *>(row);
    switch (role) {
    case Qt::DisplayRole:
        return c->fullName();
    case ImportContactsModel::IsHeaderRole:
        return false;
    case ImportContactsModel::MarkedRole:
        return m_ticked.contains(c);
    case ImportContactsModel::PhotoRole: {
        // Asked once, when the row first paints: the no-photo image until
        // the photo service has read it, and for a missing or bad file.
        auto it = m_photos.find(c);
        if (it == m_photos.end()) {
            // The entry must exist before the asking: the answer is dropped if it finds none.
            it = m_photos.insert(c, QImage());
            askPhoto(c);
            it = m_photos.find(c);
        }
        return *it;
    }
    default:
        return {};
    }
}
