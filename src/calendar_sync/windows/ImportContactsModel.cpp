/*
 * Keeps the contacts once, in m_entries, and builds the visible list as rows that are either a
 * header string or an index into them. Marks and presence are sets of the same indexes, so
 * filtering and regrouping change the rows without touching what is marked. A new set of entries
 * replaces all of this together within one model reset.
 */
#include "calendar_sync/windows/ImportContactsModel.h"

#include "platform/PictureReader.h"
#include "uikit/views/LetterSections.h"

#include <QImage>
#include <algorithm>

ImportContactsModel::ImportContactsModel(QObject *parent) : QAbstractListModel(parent) {}

void ImportContactsModel::setEntries(std::vector<Entry> entries, QSet<int> present)
{
    QList<int> all;
    for (int i = 0; i < int(entries.size()); ++i)
        all << i;
    // Grouping reads the titles, so it must come before the entries are moved away.
    std::vector<Row> rows = groupContacts(entries, all);
    setGroupedEntries(std::move(entries), std::move(present), std::move(rows), std::nullopt);
}

void ImportContactsModel::setGroupedEntries(std::vector<Entry> entries, QSet<int> present,
                                            std::vector<Row> rows, std::optional<std::vector<Row>> shownRows)
{
    beginResetModel();
    m_entries = std::move(entries);
    m_present = std::move(present);
    // Marks are indexes into the former entries and would point at other contacts now.
    m_marked.clear();
    m_all = std::move(rows);
    m_rows = shownRows ? std::move(*shownRows) : m_all;
    endResetModel();
}

std::vector<ImportContactsModel::Row> ImportContactsModel::groupContacts(const QList<int> &entries) const
{
    return groupContacts(m_entries, entries);
}

std::vector<ImportContactsModel::Row> ImportContactsModel::groupContacts(const std::vector<Entry> &all,
                                                                         const QList<int> &entries)
{
    std::vector<QString> titles;
    titles.reserve(size_t(entries.size()));
    for (int i : entries)
        titles.push_back(all[size_t(i)].title);
    // The order holds positions in titles, not entry numbers, so each is mapped back through
    // entries. For entries {4, 7} titled "Bob" and "Ann" the order is {1, 0}, and the rows become
    // "A", 7, "B", 4.
    const std::vector<int> order = LetterSections::order(titles);
    std::vector<QString> sortedTitles;
    sortedTitles.reserve(order.size());
    for (int at : order)
        sortedTitles.push_back(titles[size_t(at)]);
    std::vector<Row> out;
    for (const LetterSections::Section &section : LetterSections::sections(sortedTitles)) {
        out.emplace_back(section.title);
        for (int i = section.first; i < section.first + section.count; ++i)
            out.emplace_back(entries[order[size_t(i)]]);
    }
    return out;
}

QImage ImportContactsModel::photoOfRow(const QByteArray &imageData)
{
    if (imageData.isEmpty())
        return {};
    const QSize side(kPhotoSide, kPhotoSide);
    const QImage read = PictureReader::read(imageData, side);
    if (read.isNull() || read.size() == side)
        return read;
    // Scaled to cover the square, then cut from the middle: 100x80 becomes 90x72, and 9 columns go
    // from each side.
    const QImage scaled = read.scaled(side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return scaled.copy((scaled.width() - side.width()) / 2, (scaled.height() - side.height()) / 2,
                       side.width(), side.height());
}

void ImportContactsModel::filter(const QString &text)
{
    beginResetModel();
    if (text.isEmpty()) {
        m_rows = m_all;
    } else {
        const QString needle = text.toLower();
        QList<int> found;
        for (int i = 0; i < int(m_entries.size()); ++i)
            if (m_entries[size_t(i)].title.toLower().contains(needle))
                found << i;
        // Regrouping only the matches leaves no header without contacts under it.
        m_rows = groupContacts(found);
    }
    endResetModel();
}

int ImportContactsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ImportContactsModel::entryAt(int row) const
{
    // Headers and rows out of range both give -1, which toggle refuses.
    if (row < 0 || row >= int(m_rows.size()))
        return -1;
    const int *entry = std::get_if<int>(&m_rows[size_t(row)]);
    return entry ? *entry : -1;
}

QVariant ImportContactsModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    if (!index.isValid() || row >= int(m_rows.size()))
        return {};
    if (const auto *header = std::get_if<QString>(&m_rows[size_t(row)])) {
        if (role == Qt::DisplayRole)
            return *header;
        if (role == IsHeaderRole)
            return true;
        return {};
    }
    // Header rows have returned above; std::get would throw on one.
    const int entry = std::get<int>(m_rows[size_t(row)]);
    const Entry &e = m_entries[size_t(entry)];
    switch (role) {
    case Qt::DisplayRole:
        return e.title;
    case IsHeaderRole:
        return false;
    case MarkedRole:
        // A contact already present shows as marked though it is not in m_marked.
        return m_marked.contains(entry) || m_present.contains(entry);
    case PresentRole:
        return m_present.contains(entry);
    case PhotoRole:
        return e.photo.isNull() ? QVariant() : QVariant(e.photo);
    default:
        return {};
    }
}

void ImportContactsModel::setMarked(const QSet<int> &marked)
{
    m_marked = marked;
    if (!m_rows.empty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1));
}

bool ImportContactsModel::toggle(int entry)
{
    // Returns whether the mark changed; present contacts cannot be toggled.
    if (entry < 0 || m_present.contains(entry))
        return false;
    if (m_marked.contains(entry))
        m_marked.remove(entry);
    else
        m_marked.insert(entry);
    // An entry number does not tell its row, so the whole list is repainted; an empty list has no
    // valid range to report.
    if (!m_rows.empty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1));
    return true;
}
