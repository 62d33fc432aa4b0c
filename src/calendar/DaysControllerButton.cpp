/*
 * Draws three cells as one rounded control and turns clicks and keys into a number for the
 * delegate. The cells are child widgets that neither take the mouse nor paint themselves, so hit
 * tests, pressed states and painting all run here in the control's coordinates. Code that uses the
 * cell frames calls ensureLayout() first, as the size may have changed without a resize event. The
 * delegate may destroy the control during its call, so nothing after that call relies on the
 * control without a check.
 */
#include "calendar/DaysControllerButton.h"

#include "calendar/DaysControllerButtonCell.h"
#include "shell/DataConteiner.h"
#include "uikit/controls/ControlPainting.h"
#include "uikit/style/QMColor.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

DaysControllerButton::DaysControllerButton(QWidget *parent)
    : QWidget(parent), m_buttonPreview(new DaysControllerButtonCell(this)),
      m_buttonToday(new DaysControllerButtonCell(this)), m_buttonNext(new DaysControllerButtonCell(this))
{
    setObjectName(QStringLiteral("daysCalendarController"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Focus comes by Tab only, so a click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
    m_buttonPreview->setObjectName(QStringLiteral("buttonPreview"));
    m_buttonToday->setObjectName(QStringLiteral("buttonToday"));
    m_buttonNext->setObjectName(QStringLiteral("buttonNext"));

    m_buttonPreview->setAlignment(DaysControllerButtonCell::Center);
    // The number's sign is also used by the cell to choose which corners of its pressed state are
    // rounded.
    m_buttonPreview->setNumber(-1);
    m_buttonPreview->setBackgraunImage(DataConteiner::shared().iconArrowLeft());
    m_buttonToday->setAlignment(DaysControllerButtonCell::Center);
    m_buttonToday->setTitle(tr("Today"));
    m_buttonToday->setNumber(0);
    m_buttonNext->setAlignment(DaysControllerButtonCell::Center);
    m_buttonNext->setNumber(1);
    m_buttonNext->setBackgraunImage(DataConteiner::shared().iconArrowRight());
    layoutCells();
}

QSize DaysControllerButton::sizeHint() const
{
    return {200, 26};
}

QRectF DaysControllerButton::seperatorFrame(int index) const
{
    const qreal side = kSideRatio * width();
    // Each separator is the last point of the cell to its left: at a width of 200 a side is 35.52,
    // so they start at 34.52 and 163.48. Any index but 0 gives the second.
    const qreal x = index == 0 ? side - 1 : width() - side - 1;
    return {x, 0, 1, qreal(height())};
}

DaysControllerButtonCell *DaysControllerButton::buttonPreview() const
{
    ensureLayout();
    return m_buttonPreview;
}

DaysControllerButtonCell *DaysControllerButton::buttonToday() const
{
    ensureLayout();
    return m_buttonToday;
}

DaysControllerButtonCell *DaysControllerButton::buttonNext() const
{
    ensureLayout();
    return m_buttonNext;
}

void DaysControllerButton::ensureLayout() const
{
    // Comparing sizes makes this cheap enough to call before every use; the cast lets the const
    // getters bring the layout up to date.
    if (m_laidOutSize != size())
        const_cast<DaysControllerButton *>(this)->layoutCells();
}

void DaysControllerButton::layoutCells()
{
    m_laidOutSize = size();
    const qreal w = width();
    const qreal h = height();
    const qreal side = kSideRatio * w;
    // At a width of 200 the cells are 35.52, 128.96 and 35.52 wide. Neighbours share an edge,
    // which containsPoint() counts to the right one only.
    m_buttonPreview->setCellFrame({0, 0, side, h});
    m_buttonToday->setCellFrame({side, 0, w - 2 * side, h});
    m_buttonNext->setCellFrame({w - side, 0, side, h});
    update();
}

void DaysControllerButton::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutCells();
}

void DaysControllerButton::paintEvent(QPaintEvent *)
{
    ensureLayout();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath body = ControlPainting::bodyPath(rect());
    ControlPainting::paintBody(p, body);
    // Pressed cells stay inside the rounded body.
    p.save();
    // The clip cuts off what a pressed side cell would fill outside the rounded corners. It ends
    // with the restore below, before the border is drawn over the cells.
    p.setClipPath(body);
    for (const DaysControllerButtonCell *cell : {m_buttonPreview, m_buttonToday, m_buttonNext}) {
        p.save();
        // Moves the origin to the cell's exact, possibly fractional corner, as paintCell() draws
        // from 0, 0.
        p.translate(cell->cellFrame().topLeft());
        cell->paintCell(p);
        p.restore();
    }
    p.restore();
    ControlPainting::paintBorder(p, body);
    // The separators keep their full height over every state.
    p.setRenderHint(QPainter::Antialiasing, false);
    // Smoothing is off so that a separator at a fractional x such as 34.52 does not blur over two
    // pixel columns.
    for (int i = 0; i < 2; ++i)
        p.fillRect(seperatorFrame(i), QMColor::divider());
}

void DaysControllerButton::seperatorStateFrom(const QPointF &point, bool mouseUp)
{
    ensureLayout();
    DaysControllerButtonCell *cells[] = {m_buttonPreview, m_buttonToday, m_buttonNext};
    if (mouseUp) {
        for (DaysControllerButtonCell *cell : cells)
            cell->setSelected(false);
    } else {
        DaysControllerButtonCell *hit = nullptr;
        for (DaysControllerButtonCell *cell : cells) {
            if (cell->containsPoint(point)) {
                hit = cell;
                break;
            }
        }
        if (hit) {
            // At most one cell is pressed: dragging from one to another moves the pressed state
            // along.
            for (DaysControllerButtonCell *cell : cells)
                cell->setSelected(cell == hit);
        }
    }
    update();
}

void DaysControllerButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Moves and releases count only after a left press that began on this control.
    m_tracking = true;
    seperatorStateFrom(event->position(), false);
}

void DaysControllerButton::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_tracking)
        return;
    seperatorStateFrom(event->position(), false);
}

void DaysControllerButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_tracking)
        return;
    // Cleared before the delegate is called, so tracking has ended even if that call leads back
    // into this control.
    m_tracking = false;
    ensureLayout();
    const QPointF point = event->position();
    // The delegate may replace this control; keep what is needed.
    QPointer<DaysControllerButton> self(this);
    // The cell under the release counts, not the one pressed; a release outside all of them
    // reports nothing. The numbers are copied first because the cells may be destroyed along with
    // the control.
    std::vector<int> numbers;
    for (const DaysControllerButtonCell *cell : {m_buttonPreview, m_buttonToday, m_buttonNext})
        if (cell->containsPoint(point))
            numbers.push_back(cell->number());
    for (int number : numbers) {
        // Checked before each call, since the previous one may have destroyed the control and its
        // delegate pointer.
        if (self && m_delegate.get())
            m_delegate.get()->daysControllerSelectButton(this, number, nullptr);
    }
    if (self)
        seperatorStateFrom(point, true);
}

void DaysControllerButton::keyPressEvent(QKeyEvent *event)
{
    const DaysControllerButtonCell *cell = nullptr;
    // The keypad flag is let through because the keypad's Enter carries it. With Shift, Ctrl or
    // another modifier the key goes to the base class.
    if (!(event->modifiers() & ~Qt::KeypadModifier)) {
        switch (event->key()) {
        case Qt::Key_Left:
            cell = m_buttonPreview;
            break;
        case Qt::Key_Right:
            cell = m_buttonNext;
            break;
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            cell = m_buttonToday;
            break;
        default:
            break;
        }
    }
    if (!cell) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // This stays the last step: the delegate may destroy the control, and nothing is touched
    // afterwards.
    if (m_delegate.get())
        m_delegate.get()->daysControllerSelectButton(this, cell->number(), nullptr);
}
