/*
 * Draws a row's background and divider from its stored settings and has the surrounding stack laid
 * out again on request. Painting asks isLastInStack for the background's shape and dividerRect for
 * the line, which goes on top. Both work from the current geometry, so a row's look follows its
 * place in the parent.
 */
#include "uikit/rows/RowItemView.h"

#include "uikit/style/MYBezierPath.h"
#include "uikit/style/QMColor.h"

#include <QLayout>
#include <QPainter>
#include <QPainterPath>

RowItemView::RowItemView(QWidget *parent) : FlippedView(parent) {}

RowItemView::RowItemView(qint64 tagView, const QString &stringTag, double height, QWidget *parent)
    : FlippedView(parent), m_tagView(tagView), m_minHeigt(height), m_stringTag(stringTag)
{
    m_heightConstraint = std::make_unique<HeightConstraint>(this, height);
}

RowItemView::~RowItemView() = default;

void RowItemView::setDrawLine(bool draw)
{
    m_drawLine = draw;
    update();
}

void RowItemView::updateConstraint()
{
    // The parent's layout runs first, as it gives this row its new size; the row's own layout then
    // divides that size among its children.
    updateGeometry();
    QWidget *stack = parentWidget();
    if (stack && stack->layout()) {
        stack->layout()->invalidate();
        stack->layout()->activate();
    }
    if (layout())
        layout()->activate();
    update();
}

bool RowItemView::isLastInStack() const
{
    const double superHeight = parentWidget() ? parentWidget()->height() : 0;
    const QRect f = geometry();
    // The 5 points are slack: in a parent 200 high, a row ending at 196 counts as last, one ending
    // at 194 does not.
    return f.y() + f.height() >= superHeight - 5;
}

QRectF RowItemView::dividerRect(const QSizeF &size) const
{
    const double y = m_tagView == -1 ? size.height() * 0.5 : size.height() - 1;
    // With a width of 300 and indents of 10 and 20, the line starts at 10 and is 270 wide.
    return {m_lineIndent.width(), y, size.width() - (m_lineIndent.width() + m_lineIndent.height()), 1};
}

void RowItemView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF r = rect();
    if (m_drawBackraund) {
        QRectF bg(r.x() + 1, r.y(), r.width() - 2, r.height());
        p.save();
        if (isLastInStack()) {
            bg.setHeight(bg.height() - 1);
            // Rounded at the two bottom corners, radius 8.
            const QPainterPath path = MYBezierPath::bezierPathWithRoundedRect(
                bg, MYBezierPath::MinXMaxY | MYBezierPath::MaxXMaxY, QSizeF(8, 8));
            p.setRenderHint(QPainter::Antialiasing);
            p.fillPath(path, QMColor::selectedRow());
        } else {
            p.fillRect(bg, QMColor::selectedRow());
        }
        p.restore();
    }
    if (m_drawLine)
        p.fillRect(dividerRect(r.size()), QMColor::divider());
}
