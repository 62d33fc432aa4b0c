#include "uikit/fields/CustomSearchField.h"

#include "platform/Localization.h"

CustomSearchField::CustomSearchField(QWidget *parent) : SearchField(parent)
{
    setPlaceholderText(QMLocalized("Search"));
}

void CustomSearchField::mousePressEvent(QMouseEvent *event)
{
    SearchField::mousePressEvent(event);
    if (SearchFieldDelegate *d = m_delegate.get())
        d->searchFieldDidMouseClickked(this);
}
