/*
 * Styles a search field and replaces its background with a drawn one. ControlLook paints the
 * shadow and returns the smaller body rectangle, which QMSearchFieldCell then fills and outlines.
 */
#include "uikit/fields/QMSearchField.h"

#include "platform/Localization.h"
#include "uikit/fields/ControlLook.h"
#include "uikit/fields/QMSearchFieldCell.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

QMSearchField::QMSearchField(QWidget *parent) : SearchField(parent)
{
    setFont(QMFont::SFUIDisplayRegular14());
    QPalette pal = palette();
    pal.setColor(QPalette::Text, QMColor::standartTextColor());
    pal.setColor(QPalette::PlaceholderText, QMColor::rgb255(204, 204, 204));
    setPalette(pal);
    setPlaceholderText(QMLocalized("Search"));
    // While the SearchField constructor runs, virtual calls cannot reach this class's
    // searchTextRectForBounds; from here they can.
    updateTextMargins();
}

QSize QMSearchField::sizeHint() const
{
    return {200, 29};
}

QRectF QMSearchField::searchTextRectForBounds(const QRectF &bounds) const
{
    // The base class's rectangle comes first and the cell's inset is applied to that, not to the
    // raw bounds.
    return QMSearchFieldCell::searchTextRectForBounds(SearchField::searchTextRectForBounds(bounds));
}

void QMSearchField::drawBackgroundInRect(QPainter &painter, const QRectF &rect)
{
    // The control shadow takes the bottom point of the bounds.
    const QRectF body = ControlLook::paintControlShadow(painter, rect, 5);
    QMSearchFieldCell::drawBackgroundInRect(painter, body);
}
