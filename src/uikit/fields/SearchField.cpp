#include "uikit/fields/SearchField.h"

#include "uikit/fields/ControlLook.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr qreal kButtonSide = 14;
constexpr qreal kEdge = 7;
} // namespace

SearchField::SearchField(QWidget *parent) : QLineEdit(parent)
{
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setFont(QMFont::SFUIDisplayRegular13());
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, QMColor::standartTextColor());
    setPalette(pal);
    setMouseTracking(true);
    connect(this, &QLineEdit::textChanged, this, [this] { update(); });
    updateTextMargins();
}

void SearchField::setSearchImage(const QPixmap &image)
{
    m_searchImage = image;
    update();
}

QSize SearchField::sizeHint() const { return {200, 28}; }

QRectF SearchField::searchButtonRectForBounds(const QRectF &bounds) const
{
    return {bounds.left() + kEdge, bounds.top() + (bounds.height() - kButtonSide) / 2, kButtonSide, kButtonSide};
}

QRectF SearchField::cancelButtonRectForBounds(const QRectF &bounds) const
{
    return {bounds.right() - kEdge - kButtonSide, bounds.top() + (bounds.height() - kButtonSide) / 2, kButtonSide,
            kButtonSide};
}

QRectF SearchField::searchTextRectForBounds(const QRectF &bounds) const
{
    const QRectF search = searchButtonRectForBounds(bounds);
    const QRectF cancel = cancelButtonRectForBounds(bounds);
    return QRectF(QPointF(search.right() + 5, bounds.top()), QPointF(cancel.left() - 4, bounds.bottom()));
}

void SearchField::updateTextMargins()
{
    const QRectF bounds = rect();
    const QRectF text = searchTextRectForBounds(bounds);
    setTextMargins(int(text.left() - bounds.left()), 0, int(bounds.right() - text.right()), 0);
}

void SearchField::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    updateTextMargins();
}

void SearchField::drawBackgroundInRect(QPainter &painter, const QRectF &rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ControlLook::roundedRect(rect, 5), Qt::white);
    painter.restore();
    ControlLook::paintOutline(painter, rect, 5);
}

void SearchField::paintEvent(QPaintEvent *event)
{
    {
        QPainter p(this);
        drawBackgroundInRect(p, rect());
    }
    QLineEdit::paintEvent(event);
    QPainter p(this);
    drawSearchButton(p, searchButtonRectForBounds(rect()));
    if (!text().isEmpty())
        drawCancelButton(p, cancelButtonRectForBounds(rect()));
}

void SearchField::drawSearchButton(QPainter &painter, const QRectF &rect) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_searchImage.isNull()) {
        const QSizeF size = m_searchImage.deviceIndependentSize();
        const QRectF target(rect.center().x() - size.width() / 2, rect.center().y() - size.height() / 2,
                            size.width(), size.height());
        painter.drawPixmap(target, m_searchImage, QRectF(QPointF(), m_searchImage.size()));
    } else {
        // A magnifier: a ring and a short handle to the lower right.
        const QColor color = QMColor::controlButtonText();
        painter.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap));
        const QRectF ring(rect.left() + 1.5, rect.top() + 1.5, 8, 8);
        painter.drawEllipse(ring);
        painter.drawLine(QPointF(ring.right() - 0.6, ring.bottom() - 0.6),
                         QPointF(rect.left() + 12.5, rect.top() + 12.5));
    }
    painter.restore();
}

void SearchField::drawCancelButton(QPainter &painter, const QRectF &rect) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QMColor::standartTextGrayColor());
    painter.drawEllipse(rect.adjusted(1, 1, -1, -1));
    painter.setPen(QPen(Qt::white, 1.4, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = rect.center();
    const qreal d = 2.6;
    painter.drawLine(c + QPointF(-d, -d), c + QPointF(d, d));
    painter.drawLine(c + QPointF(-d, d), c + QPointF(d, -d));
    painter.restore();
}

void SearchField::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !text().isEmpty()
        && cancelButtonRectForBounds(rect()).adjusted(-3, -3, 3, 3).contains(event->position())) {
        clear();
        emit textEdited(QString());
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void SearchField::mouseMoveEvent(QMouseEvent *event)
{
    const bool overCancel = !text().isEmpty() && cancelButtonRectForBounds(rect()).contains(event->position());
    setCursor(overCancel ? Qt::ArrowCursor : Qt::IBeamCursor);
    QLineEdit::mouseMoveEvent(event);
}
