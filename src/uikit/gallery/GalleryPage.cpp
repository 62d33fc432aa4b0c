/*
 * Lays out a scene as a heading above a grid with captions in column 0 and content across columns
 * 1 and 2. Each add call fills the row at m_row and then moves on, so rows appear in the order of
 * the calls. Widgets passed in become children of the page and are deleted with it.
 */
#include "GalleryPage.h"

#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

GalleryPage::GalleryPage(const QString &title, QWidget *parent) : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 24);
    outer->setSpacing(16);

    auto *heading = new QLabel(title, this);
    heading->setFont(QMFont::SFUIDisplayMedium20());
    QPalette pal = heading->palette();
    pal.setColor(QPalette::WindowText, QMColor::standartDarkTextColor());
    heading->setPalette(pal);
    outer->addWidget(heading);

    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(20);
    m_grid->setVerticalSpacing(14);
    // Column 2 alone stretches, so spare width goes to the right and the captions stay narrow.
    m_grid->setColumnStretch(2, 1);
    outer->addLayout(m_grid);
    // Takes up spare height, which keeps the rows together at the top of a tall page.
    outer->addStretch(1);
}

QColor GalleryPage::background() { return QMColor::rgb255(240, 240, 241); }

static QLabel *captionLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(QMFont::SFUIDisplayRegular12());
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QMColor::controlButtonText());
    label->setPalette(pal);
    label->setMinimumWidth(120);
    return label;
}

void GalleryPage::addRow(const QString &caption, const QList<QWidget *> &widgets)
{
    m_grid->addWidget(captionLabel(caption, this), m_row, 0, Qt::AlignVCenter);
    auto *box = new QHBoxLayout;
    box->setSpacing(16);
    for (QWidget *w : widgets) {
        w->setParent(this);
        box->addWidget(w, 0, Qt::AlignVCenter);
    }
    // The trailing stretch absorbs the rest of the row, so the widgets stay at the left.
    box->addStretch(1);
    m_grid->addLayout(box, m_row, 1, 1, 2);
    ++m_row;
}

void GalleryPage::addWideRow(const QString &caption, QWidget *widget)
{
    // Wide widgets can be tall, so the caption sits level with their top.
    m_grid->addWidget(captionLabel(caption, this), m_row, 0, Qt::AlignTop);
    widget->setParent(this);
    m_grid->addWidget(widget, m_row, 1, 1, 2);
    ++m_row;
}

void GalleryPage::addSection(const QString &heading)
{
    auto *label = new QLabel(heading, this);
    label->setFont(QMFont::SFUIDisplaySemibold12());
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QMColor::standartTextColor());
    label->setPalette(pal);
    m_grid->addWidget(label, m_row, 0, 1, 3);
    ++m_row;
}

void GalleryPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), background());
}
