#include "uikit/fields/TextFieldDoubleClick.h"

TextFieldDoubleClick::TextFieldDoubleClick(QWidget *parent) : QLineEdit(parent) {}

void TextFieldDoubleClick::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    if (TextFieldDoubleClickDelegate *d = m_delegate.get())
        d->textFieldDidMouseDoubleClickked(this);
}

void TextFieldDoubleClick::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click arrives here, not as a press.
    QLineEdit::mouseDoubleClickEvent(event);
    if (TextFieldDoubleClickDelegate *d = m_delegate.get())
        d->textFieldDidMouseDoubleClickked(this);
}
