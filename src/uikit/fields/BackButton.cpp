/*
 * Gives a QAbstractButton its look by having BackButtonCell draw the body, darkened while held
 * down, and then the title over it.
 */
#include "uikit/fields/BackButton.h"

#include "uikit/fields/BackButtonCell.h"
#include "uikit/style/QMFont.h"

#include <QPainter>

BackButton::BackButton(const QString &title, QWidget *parent) : QAbstractButton(parent)
{
    setText(title);
    setFont(QMFont::SFUIDisplayMedium13());
    setCursor(Qt::ArrowCursor);
}

QSize BackButton::sizeHint() const
{
    // 45 is the title's offset from the left, 12 the room after it.
    return {fontMetrics().horizontalAdvance(text()) + 45 + 12, 26};
}

void BackButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    BackButtonCell::drawBezelWithFrame(p, rect(), isDown());
    // drawTitle moves the frame right by 45, so the right side gives up 45 first: on a 100-wide
    // button the title gets 45 to 100.
    BackButtonCell::drawTitle(p, text(), font(), QRectF(rect()).adjusted(0, 0, -45, 0));
}
