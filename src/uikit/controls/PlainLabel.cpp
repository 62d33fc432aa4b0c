/*
 * Builds a plain-text QLabel as a child of parent, colouring it through its own copy of the
 * palette, without a style sheet.
 */
#include "uikit/controls/PlainLabel.h"

#include <QLabel>

QLabel *PlainLabel::make(QWidget *parent, const QString &objectName, const QFont &font, const QColor &color)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    return label;
}
