/*
 * Wraps QLineEdit's own text handling in a search field's look: the background is painted under
 * the text, the magnifier and cancel button over it. Three rectangle helpers hold the geometry,
 * and painting, hit-testing and text margins all derive from them, so a change there moves picture
 * and click area together. Emptying the field, by button or Escape, is clear() followed by a
 * textEdited signal.
 */
#include "uikit/fields/SearchField.h"

#include "uikit/chrome/ChromeImages.h"
#include "uikit/fields/ControlLook.h"
#include "uikit/style/ImageRegistry.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace
{
constexpr qreal kButtonSide = 14;
constexpr qreal kEdge = 7;
} // namespace

SearchField::SearchField(QWidget *parent) : QLineEdit(parent)
{
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setFont(QMFont::SFUIDisplayRegular13());
    // QLineEdit fills its panel with the Base colour, which would cover the background painted
    // before it, so Base is made transparent.
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, QMColor::standartTextColor());
    setPalette(pal);
    setMouseTracking(true);
    // The cancel button comes and goes with the text but lies outside the text area, so a change
    // repaints the whole field.
    connect(this, &QLineEdit::textChanged, this, [this] { update(); });
    updateTextMargins();
}

void SearchField::setSearchImage(const QPixmap &image)
{
    m_searchImage = image;
    update();
}

QSize SearchField::sizeHint() const
{
    return {200, 28};
}

QRectF SearchField::searchButtonRectForBounds(const QRectF &bounds) const
{
    return {bounds.left() + kEdge, bounds.top() + (bounds.height() - kButtonSide) / 2, kButtonSide,
            kButtonSide};
}

QRectF SearchField::cancelButtonRectForBounds(const QRectF &bounds) const
{
    return {bounds.right() - kEdge - kButtonSide, bounds.top() + (bounds.height() - kButtonSide) / 2,
            kButtonSide, kButtonSide};
}

QRectF SearchField::searchTextRectForBounds(const QRectF &bounds) const
{
    const QRectF search = searchButtonRectForBounds(bounds);
    const QRectF cancel = cancelButtonRectForBounds(bounds);
    // In bounds 200 wide the magnifier ends at 21 and the cancel button starts at 179, so text
    // runs from 26 to 175.
    return QRectF(QPointF(search.right() + 5, bounds.top()), QPointF(cancel.left() - 4, bounds.bottom()));
}

void SearchField::updateTextMargins()
{
    const QRectF bounds = rect();
    const QRectF text = searchTextRectForBounds(bounds);
    // Turns the text rectangle into side margins, 26 and 25 for this class. Called from the
    // constructor it uses this class's rectangle; a subclass override takes effect at the next
    // resize.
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
        // The inner block ends this painter before QLineEdit::paintEvent opens its own on the same
        // widget.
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
    QPixmap image = m_searchImage;
    if (image.isNull()) {
        ChromeImages::registerAll();
        image = ImageRegistry::pixmap(QLatin1String(ChromeImages::IconNavbarSearch), devicePixelRatioF());
    }
    if (!image.isNull()) {
        // The target uses logical size, the source device pixels: a 28-pixel image at ratio 2 is
        // drawn 14 wide. It is centred, not scaled to the button.
        const QSizeF size = image.deviceIndependentSize();
        const QRectF target(rect.center().x() - size.width() / 2, rect.center().y() - size.height() / 2,
                            size.width(), size.height());
        painter.drawPixmap(target, image, QRectF(QPointF(), image.size()));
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
    // The click area reaches 3 beyond the 14-unit button on each side, making it 20 square.
    if (event->button() == Qt::LeftButton && !text().isEmpty() &&
        cancelButtonRectForBounds(rect()).adjusted(-3, -3, 3, 3).contains(event->position())) {
        clear();
        // clear() emits textChanged but not textEdited, so listeners that follow user edits are
        // told here.
        emit textEdited(QString());
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void SearchField::keyPressEvent(QKeyEvent *event)
{
    // With no text to empty, Escape goes on to QLineEdit, so a parent such as a dialog can still
    // react to it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !text().isEmpty()) {
        clear();
        emit textEdited(QString());
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void SearchField::mouseMoveEvent(QMouseEvent *event)
{
    const bool overCancel =
        !text().isEmpty() && cancelButtonRectForBounds(rect()).contains(event->position());
    setCursor(overCancel ? Qt::ArrowCursor : Qt::IBeamCursor);
    QLineEdit::mouseMoveEvent(event);
}
