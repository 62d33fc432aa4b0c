/*
 * Greys the placeholder of a search field and reports each mouse press to a delegate, if one is
 * set, once the base class has handled it.
 */
#include "uikit/fields/CustomSearchField.h"

#include "platform/Localization.h"
#include "uikit/style/QMColor.h"

CustomSearchField::CustomSearchField(QWidget *parent) : SearchField(parent)
{
    QPalette pal = palette();
    pal.setColor(QPalette::PlaceholderText, QMColor::rgb255(204, 204, 204));
    setPalette(pal);
    setPlaceholderText(QMLocalized("Search"));
}

void CustomSearchField::mousePressEvent(QMouseEvent *event)
{
    SearchField::mousePressEvent(event);
    if (SearchFieldDelegate *d = m_delegate.get())
        d->searchFieldDidMouseClickked(this);
}
