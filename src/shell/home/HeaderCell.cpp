/*
 * Keeps one label stretched over the whole cell.
 */
#include "shell/home/HeaderCell.h"

#include "uikit/fields/Label.h"

#include <QResizeEvent>

HeaderCell::HeaderCell(QWidget *parent) : FlippedView(parent), m_labelTitle(new Label(this))
{
    m_labelTitle->setObjectName(QStringLiteral("labelTitle"));
    m_labelTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Mouse events pass through the label to the cell beneath.
    m_labelTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HeaderCell::resizeEvent(QResizeEvent *event)
{
    FlippedView::resizeEvent(event);
    // No layout is used, so the label follows each resize here.
    m_labelTitle->setGeometry(0, 0, width(), height());
}
