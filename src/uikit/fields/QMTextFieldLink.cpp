/*
 * Gives a line edit a link-like read-only mode: a pointing hand over its text, and a double-click
 * that passes the text to a callback. When editable it shows the text cursor instead. updateCursor
 * makes that choice and runs after each mode change, mouse move and leave.
 */
#include "uikit/fields/QMTextFieldLink.h"

#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QMouseEvent>

QMTextFieldLink::QMTextFieldLink(QWidget *parent) : QLineEdit(parent)
{
    setFrame(false);
    setFont(QMFont::SFUIDisplayRegular14());
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, QMColor::standartTextColor());
    setPalette(pal);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setMouseTracking(true);
}

void QMTextFieldLink::setEditable(bool editable)
{
    setReadOnly(!editable);
    // Updates the cursor at once, without waiting for the mouse to move.
    updateCursor();
}

void QMTextFieldLink::updateCursor()
{
    // An empty field keeps whatever cursor it has.
    if (text().isEmpty())
        return;
    if (isReadOnly())
        setCursor(Qt::PointingHandCursor);
    else
        setCursor(Qt::IBeamCursor);
}

void QMTextFieldLink::mouseMoveEvent(QMouseEvent *event)
{
    QLineEdit::mouseMoveEvent(event);
    // Runs after the base handler so that this choice of cursor is the last one made.
    updateCursor();
}

void QMTextFieldLink::leaveEvent(QEvent *event)
{
    QLineEdit::leaveEvent(event);
    updateCursor();
}

void QMTextFieldLink::mouseDoubleClickEvent(QMouseEvent *event)
{
    QLineEdit::mouseDoubleClickEvent(event);
    // An unset callback is skipped.
    if (isReadOnly() && event->button() == Qt::LeftButton && m_selectBlock)
        m_selectBlock(text());
}
