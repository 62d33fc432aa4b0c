#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QSet>
#include <variant>
#include <vector>

class EntityContacts;

// The rows of the contact group window: every contact under its letter
// header (letters first, "#" last), the ticks of the group being edited and
// the search that narrows the rows. Ticks belong to contacts, so a search
// keeps them. The roles are the import list's, so its delegate paints them.
class ContactsGroupModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using Row = std::variant<QString, EntityContacts *>;

    explicit ContactsGroupModel(QObject *parent = nullptr);

    // The contacts to list (any order) and the ticked ones.
    void setContacts(const std::vector<EntityContacts *> &contacts, const QSet<EntityContacts *> &ticked);
    // The sectioned list of the contacts, sorted by full name (an empty one
    // counting as a blank).
    static std::vector<Row> groupContacts(const std::vector<EntityContacts *> &contacts);
    // Shows the contacts whose lower-cased full name holds the lower-cased
    // text; all of them for an empty text.
    void search(const QString &text);

    // A click: a contact row's tick flips; a header does nothing. False for
    // a header or no row.
    bool toggleRow(int row);
    EntityContacts *contactAt(int row) const;
    const std::vector<Row> &rows() const { return m_rows; }
    const QSet<EntityContacts *> &ticked() const { return m_ticked; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    std::vector<Row> sectioned(const std::vector<int> &positions) const;
    // Asks the photo service for the contact's row picture; the row is
    // painted again once it comes.
    void askPhoto(const EntityContacts *contact) const;

    // Every contact in list order with its sort name and lower-cased name.
    std::vector<EntityContacts *> m_sorted;
    std::vector<QString> m_names;
    std::vector<QString> m_searchNames;
    std::vector<Row> m_rows;
    QSet<EntityContacts *> m_ticked;
    // The row pictures asked for (null until read, or for none).
    mutable QHash<const EntityContacts *, QImage> m_photos;
    mutable int m_photosAsked = 0;
    int m_listing = 0; // counts setContacts: a picture asked before is dropped
};
