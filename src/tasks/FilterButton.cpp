/*
 * Runs the popover cycle of a filter button by hand in place of QAbstractButton's click tracking.
 * Mouse, keyboard and forwarded clicks end in click(), which closes an open popover or calls the
 * subclass's showPopover(). That is expected to get its popover from newPopover(), whose willShow
 * and didClose signals keep m_showingPopover in step with the screen. After a close, m_justClosed
 * blocks reopening until the event loop turns.
 */
#include "tasks/FilterButton.h"

#include "uikit/controls/KeyboardClick.h"
#include "uikit/style/ImageRegistry.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

FilterButton::FilterButton(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("buttonFilter"));
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab like the list's other controls; Space or Return opens
    // the popover as a click does.
    setFocusPolicy(Qt::TabFocus);
}

// Disconnected before deletion, so a didClose sent while the popover dies cannot run
// popoverClosed() on a half-destroyed button.
FilterButton::~FilterButton()
{
    if (m_popover) {
        m_popover->disconnect(this);
        delete m_popover;
    }
}

void FilterButton::setState(int state)
{
    m_state = state;
    update();
    emit stateChanged(state);
}

QString FilterButton::imageName() const
{
    return m_state == 1 ? QStringLiteral("filtered") : QStringLiteral("filter");
}

// Leaves 4 points on each side of the image: 16 by 16 gives 24 by 24, which is also the size used
// without an image.
QSize FilterButton::sizeHint() const
{
    const QSizeF image = ImageRegistry::size(imageName());
    return image.isEmpty() ? QSize(24, 24) : (image.toSize() + QSize(8, 8));
}

void FilterButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPixmap image = ImageRegistry::pixmap(imageName());
    if (image.isNull())
        return;
    const QSizeF size = image.deviceIndependentSize();
    const QPointF at((width() - size.width()) / 2, (height() - size.height()) / 2);
    if (!isEnabled())
        painter.setOpacity(0.5);
    painter.drawPixmap(at, image);
}

void FilterButton::mousePressEvent(QMouseEvent *event)
{
    // The button's own click tracking does not run.
    if (event->button() != Qt::LeftButton)
        return;
    click();
}

// Empty because the press has already acted; the base class would run its own release handling.
void FilterButton::mouseReleaseEvent(QMouseEvent *) {}

void FilterButton::keyPressEvent(QKeyEvent *event)
{
    if (!KeyboardClick::handle(this, event, QRectF(rect()).center()))
        QAbstractButton::keyPressEvent(event);
}

void FilterButton::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        emit enabledChanged(isEnabled());
        update();
    }
}

void FilterButton::click()
{
    // A press that just closed the popover (on the anchor or the bar's
    // label) does not open it again.
    if (!m_showing || !isEnabled() || m_justClosed)
        return;
    if (m_showingPopover) {
        closePopover();
        return;
    }
    showPopover();
}

void FilterButton::closePopover()
{
    if (m_popover)
        m_popover->closePopover();
}

Popover *FilterButton::newPopover(const QString &name)
{
    // The old popover is cut off first: its late didClose would otherwise mark the new one as
    // closed.
    if (m_popover) {
        m_popover->disconnect(this);
        m_popover->deleteLater();
    }
    m_popover = new Popover(this);
    m_popover->setObjectName(name);
    m_popover->setBackgroundColor(QColor::fromRgbF(1, 1, 1, 0.96));
    connect(m_popover, &Popover::willShow, this, [this] { m_showingPopover = true; });
    connect(m_popover, &Popover::didClose, this, &FilterButton::popoverClosed);
    return m_popover;
}

void FilterButton::popoverClosed()
{
    m_showingPopover = false;
    popoverWillClose();
    m_justClosed = true;
    // A zero timer fires on the next pass of the event loop, after the press that closed the
    // popover has been delivered.
    QTimer::singleShot(0, this, [this] { m_justClosed = false; });
}
