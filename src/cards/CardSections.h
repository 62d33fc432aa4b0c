#pragma once

#include "cards/CardLayout.h"
#include "cards/ItemListAddress.h"
#include "cards/ItemListEmailPhoneUrl.h"
#include "cards/ViewInSight.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <vector>

class EditCopy;
class Record;

// The four typed-item sections of a card editor (phones, e-mails, web
// addresses, postal addresses) over the editor's edit copy: rows load by
// their type's index (ties by key); while editing each section ends with
// exactly one empty row; an emptied row collapses to the end; a type change
// or a typed value touches the row's child copy only; a deleted or emptied
// stored row goes to the copy's removal queue. The four editors differ only
// in their profile. Rows are found by object, never by tag or placeholder.
// Every row is laid out from what it shows, but makes its controls only
// when they come near the part of its section in sight (or are asked for),
// so a card of many items shows as fast as one of a few.
class CardSections : public QObject
{
    Q_OBJECT
public:
    enum Section { Phones = 0, Emails = 1, Urls = 2, Addresses = 3 };
    static constexpr int kSectionCount = 4;

    // The copy's relationships and the item kinds' attributes, which the
    // contact and the company name differently.
    struct Relations {
        std::array<int, kSectionCount> rel;
    };
    static Relations contactRelations();
    static Relations companyRelations();

    CardSections(const CardProfile &profile, const Relations &relations, QObject *parent = nullptr);
    ~CardSections() override;

    // The views the sections' rows go into, and the title row the panels
    // measure addresses against.
    void setViews(const std::array<QWidget *, kSectionCount> &views, QWidget *titleRow);
    // The type records of each kind, in index order.
    void setTypes(std::vector<Record *> phones, std::vector<Record *> emails, std::vector<Record *> urls,
                  std::vector<Record *> addresses);

    // Rebuilds every section from the copy (its children as they stand).
    void load(EditCopy *copy, bool editing);
    bool editing() const { return m_editing; }

    ItemListEmailPhoneUrl::Rows &itemRows(Section section) { return m_items[size_t(section)]; }
    ItemListAddress::Rows &addressRows() { return m_addresses; }
    int rowCount(Section section) const;
    qreal height(Section section) const { return m_heights[size_t(section)]; }
    // The child copy a row edits; nullptr for a row without one yet.
    EditCopy *childOf(const void *row) const;

    // Lays out every section again (the views' widths changed).
    void layoutAll();
    // Makes every row not made yet: the keyboard's Tab goes through the
    // controls in reading order, out of sight too. The hosts call it before
    // a Tab or Backtab in their card is handled.
    void makeAll();
    // Lays out the section again when its view's width is not the one it
    // was laid out for.
    void fitWidth(Section section);
    // The hover pass: each delete button shows while the pointer (in global
    // coordinates) is within its height widened by 10; nothing in preview.
    void hover(const QPoint &globalPos);
    // The delete buttons in the hover order: addresses, e-mails, phones, web.
    std::vector<QWidget *> deleteButtons() const;

    // The user's actions, as the rows' controls run them.
    void changeType(Section section, int row, int position);
    void changeText(Section section, int row, const QString &text);
    void changeAddress(int row);
    void deleteRow(Section section, int row);

signals:
    // A section's height changed (0 for an empty section in preview).
    void heightChanged(int section, qreal height);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Kind;
    static const Kind &kind(Section section);
    void clear();
    void loadItems(Section section);
    void loadAddresses();
    ItemListEmailPhoneUrl *makeItemRow(Section section, int position);
    ItemListAddress *makeAddressRow(int position);
    void wire(Section section, ItemListEmailPhoneUrl *row);
    void wireAddress(ItemListAddress *row);
    void autoGrow(Section section);
    bool filled(Section section, int row) const;
    int positionOf(Section section, Record *type) const;
    Record *typeAt(Section section, int position) const;
    EditCopy *ensureChild(Section section, const void *row, Record *type);
    void dropChild(const void *row);
    // The row's value becomes the child copy (nullptr: its own again).
    void bindRow(const void *row, EditCopy *child);
    void layoutSection(Section section);
    // Makes the placed rows near the part of the section's view in sight.
    void makeRowsInSight(Section section);
    void layoutItemRow(Section section, int row);
    void setHeight(Section section, qreal height);
    int indexOf(Section section, const void *row) const;
    void relinkRing(Section section);

    CardProfile m_profile;
    Relations m_relations;
    std::array<QPointer<QWidget>, kSectionCount> m_views;
    std::array<ViewInSight *, kSectionCount> m_sights{};
    QPointer<QWidget> m_titleRow;
    std::array<std::vector<Record *>, kSectionCount> m_types;
    EditCopy *m_copy = nullptr;
    bool m_editing = false;
    bool m_loading = false;
    std::array<ItemListEmailPhoneUrl::Rows, 3> m_items;
    ItemListAddress::Rows m_addresses;
    std::map<const void *, EditCopy *> m_children;
    std::array<qreal, kSectionCount> m_heights{};
    std::array<int, kSectionCount> m_laidOutWidths{-1, -1, -1, -1};
};
