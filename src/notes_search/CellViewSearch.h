#pragma once

#include <QStyledItemDelegate>

// A row of the search results: a header's text in the 12 px medium face at
// 14 px from the left, a record's in the 14 px regular face at 25 px, both in
// the kit's standard text colour, plain text. A selected row is drawn on a
// light grey and keeps its text colour.
class CellViewSearch : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int HeaderIndent = 14;
    static constexpr int RecordIndent = 25;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    static QFont fontFor(bool header);
    static int indentFor(bool header) { return header ? HeaderIndent : RecordIndent; }
};
