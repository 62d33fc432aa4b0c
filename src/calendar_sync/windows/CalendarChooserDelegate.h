#pragma once

#include <QStyledItemDelegate>

// Draws the chooser's rows: a source header on its grey band, or a calendar
// with its check mark, colour dot (ringed for the writable default) and title.
class CalendarChooserDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int HeaderHeight = 30;
    static constexpr int CalendarHeight = 35;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
