#pragma once

#include "uikit/views/ListRowDelegate.h"

// Draws the import list's rows: a letter header on its light band, or a
// contact with its round photo, title and check mark.
class ImportContactsDelegate : public ListRowDelegate
{
    Q_OBJECT
public:
    // headerHeight: the letter headers' height (the contact group window's
    // are a point higher).
    explicit ImportContactsDelegate(QObject *parent = nullptr, int headerHeight = HeaderHeight);

    static constexpr int HeaderHeight = 21;
    static constexpr int EntryHeight = 52;

protected:
    void paintItem(QPainter *painter, const QStyleOptionViewItem &option,
                   const QModelIndex &index) const override;
};
