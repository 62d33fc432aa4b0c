#pragma once

#include "uikit/fields/SearchField.h"

// The drawn search field of the pick-list pop-up and the location picker:
// the control body and outline with the control shadow, Regular 14 text in
// the standard colour, and a light grey "Search" placeholder.
class QMSearchField : public SearchField
{
    Q_OBJECT
public:
    explicit QMSearchField(QWidget *parent = nullptr);

    QRectF searchTextRectForBounds(const QRectF &bounds) const override;
    QSize sizeHint() const override;

protected:
    void drawBackgroundInRect(QPainter &painter, const QRectF &rect) override;
};
