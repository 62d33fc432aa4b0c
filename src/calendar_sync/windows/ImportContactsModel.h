#pragma once

#include "platform/contacts/SystemContact.h"

#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QSet>
#include <optional>
#include <variant>
#include <vector>

// The import list: letter headers and system contacts, with the marks.
// Rows refer to entries by index; an entry is what the list shows of a
// contact (its title and photo) and where its card is, to be read in full
// when it is imported.
class ImportContactsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        IsHeaderRole = Qt::UserRole + 1,
        MarkedRole,
        PhotoRole,
        PresentRole,
    };
    struct Entry {
        QString title;
        QImage photo;  // the row's small picture (photoOfRow), null for none
        int file = -1; // the card's place (SystemContact's file and card)
        int card = 0;
    };
    using Row = std::variant<QString, int>;

    explicit ImportContactsModel(QObject *parent = nullptr);

    // The entries and which are already present; the list shows them all.
    void setEntries(std::vector<Entry> entries, QSet<int> present);
    // The same with the rows grouped already (groupContacts of them all),
    // as a reading thread does.
    // shownRows, a copy of them made there too, spares the window's thread
    // copying a long list (fresh memory is slow to touch).
    void setGroupedEntries(std::vector<Entry> entries, QSet<int> present, std::vector<Row> rows,
                           std::optional<std::vector<Row>> shownRows);
    // Headers and entries in list order: letter titles first (by title,
    // case-insensitive), each letter under its upper-cased header, others
    // under "#".
    std::vector<Row> groupContacts(const QList<int> &entries) const;
    static std::vector<Row> groupContacts(const std::vector<Entry> &all, const QList<int> &entries);
    // The picture a row shows of a card's photo bytes: decoded within
    // PictureReader's caps, scaled as it is read and cut to the row's
    // square; null when the bytes give none. Slow for a camera's picture:
    // called on the reading thread, never while a row paints.
    static QImage photoOfRow(const QByteArray &imageData);
    static constexpr int kPhotoSide = 72;
    // Shows the entries whose title holds the text (all for an empty one).
    void filter(const QString &text);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const std::vector<Entry> &entries() const { return m_entries; }
    const std::vector<Row> &rows() const { return m_rows; }
    const std::vector<Row> &allRows() const { return m_all; }
    int entryAt(int row) const;
    const QSet<int> &marked() const { return m_marked; }
    const QSet<int> &present() const { return m_present; }
    void setMarked(const QSet<int> &marked);
    bool toggle(int entry);

private:
    std::vector<Entry> m_entries;
    std::vector<Row> m_all;
    std::vector<Row> m_rows;
    QSet<int> m_marked;
    QSet<int> m_present;
};
