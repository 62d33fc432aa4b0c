#include "uikit/chrome/FramelessWindow.h"

#include "platform/NotificationCenter.h"
#include "platform/WindowMemory.h"
#include "uikit/chrome/OpaqueColor.h"
#include "uikit/chrome/ReadingOrder.h"
#include "uikit/chrome/WindowButton.h"
#include "uikit/chrome/WindowNotifications.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <algorithm>

namespace
{
// Where the buttons sit while no buttons view hosts them.
constexpr int kButtonX[3] = {8, 28, 48};

Qt::CursorShape cursorFor(Qt::Edges edges)
{
    if (edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge))
        return Qt::SizeFDiagCursor;
    if (edges == (Qt::TopEdge | Qt::RightEdge) || edges == (Qt::BottomEdge | Qt::LeftEdge))
        return Qt::SizeBDiagCursor;
    if (edges & (Qt::LeftEdge | Qt::RightEdge))
        return Qt::SizeHorCursor;
    return Qt::SizeVerCursor;
}
// The window's edge: without a system frame or shadow, a one-point line
// around the window keeps it apart from what lies behind it. It lies over
// all content and takes no clicks.
class WindowEdge : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (window()->isFullScreen() || window()->isMaximized())
            return;
        QPainter p(this);
        FramelessWindow::paintEdgeLine(p, rect(), QColor(0, 0, 0, 46));
    }
};
} // namespace

FramelessWindow::FramelessWindow(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setBackgroundColor(Qt::white);
    m_edge = new WindowEdge(this);
    m_edge->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (int i = 0; i < 3; ++i)
        m_buttons[i] = makeButton(i);
}

WindowButton *FramelessWindow::makeButton(int kind)
{
    const WindowButton::Kind kinds[3] = {WindowButton::Kind::Close, WindowButton::Kind::Minimize,
                                         WindowButton::Kind::Zoom};
    auto *button = new WindowButton(kinds[kind], this);
    button->move(kButtonX[kind], 4);
    button->hide();
    switch (kind) {
    case 0:
        connect(button, &QAbstractButton::clicked, this, &QWidget::close);
        break;
    case 1:
        connect(button, &QAbstractButton::clicked, this, &FramelessWindow::miniaturize);
        break;
    default:
        connect(button, &QAbstractButton::clicked, this, &FramelessWindow::zoom);
        button->setEnabled(isVisible() ? isResizable() : true);
        break;
    }
    return button;
}

FramelessWindow::~FramelessWindow()
{
    if (m_handle)
        m_handle->removeEventFilter(this);
}

WindowButton *FramelessWindow::standardWindowButton(int kind)
{
    if (kind < 0 || kind > 2)
        return nullptr;
    if (!m_buttons[kind])
        m_buttons[kind] = makeButton(kind);
    return m_buttons[kind];
}

void FramelessWindow::setBackgroundColor(const QColor &color)
{
    m_background = blendedOver(color, Qt::white);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, m_background);
    setPalette(pal);
    update();
}

void FramelessWindow::zoom()
{
    if (!isResizable())
        return;
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void FramelessWindow::miniaturize()
{
    showMinimized();
    NotificationCenter::defaultCenter().post(WindowNotifications::didMiniaturize,
                                             QVariant::fromValue(static_cast<QWidget *>(this)));
}

Qt::Edges FramelessWindow::edgesAt(const QRect &bounds, const QPoint &p, int margin)
{
    Qt::Edges edges;
    if (!bounds.adjusted(-margin, -margin, margin, margin).contains(p))
        return edges;
    if (p.x() < bounds.left() + margin)
        edges |= Qt::LeftEdge;
    else if (p.x() > bounds.right() - margin)
        edges |= Qt::RightEdge;
    if (p.y() < bounds.top() + margin)
        edges |= Qt::TopEdge;
    else if (p.y() > bounds.bottom() - margin)
        edges |= Qt::BottomEdge;
    return edges;
}

bool FramelessWindow::event(QEvent *event)
{
    // The edge stays above every view added later.
    if (event->type() == QEvent::ChildAdded && m_edge)
        m_edge->raise();
    return QWidget::event(event);
}

void FramelessWindow::paintEdgeLine(QPainter &p, const QRect &r, const QColor &color)
{
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), color);
    if (r.height() < 2)
        return;
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), color);
    // The sides in short pieces: Qt hands a see-through fill of more than
    // about a hundred lines (a stroke too) to its thread pool, which the
    // window's first frame would then start and every paint of the edge
    // wake, for one pixel a line.
    constexpr int Piece = 64;
    for (int y = r.top() + 1; y < r.bottom(); y += Piece) {
        const int h = std::min(Piece, r.bottom() - y);
        p.fillRect(QRect(r.left(), y, 1, h), color);
        if (r.width() > 1)
            p.fillRect(QRect(r.right(), y, 1, h), color);
    }
}

void FramelessWindow::paintEvent(QPaintEvent *)
{
    // The window is painted before its views: new painting memory (a first
    // frame, a resize) is mapped in one go here.
    WindowMemory::mapAhead(this);
    QPainter p(this);
    p.fillRect(rect(), m_background);
}

void FramelessWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_edge->setGeometry(rect());
    NotificationCenter::defaultCenter().post(WindowNotifications::didResize,
                                             QVariant::fromValue(static_cast<QWidget *>(this)));
}

namespace
{
const char kDragAreaProperty[] = "qmDragArea";
} // namespace

void FramelessWindow::setDragArea(QWidget *view, bool on)
{
    if (view)
        view->setProperty(kDragAreaProperty, on);
}

bool FramelessWindow::isDragArea(const QWidget *view)
{
    return view && view->property(kDragAreaProperty).toBool();
}

bool FramelessWindow::isInDragArea(const QPoint &p) const
{
    for (const QWidget *w = childAt(p); w && w != this; w = w->parentWidget())
        if (isDragArea(w))
            return true;
    return isDragArea(this);
}

void FramelessWindow::mousePressEvent(QMouseEvent *event)
{
    // Every press that no view took ends here. Only the drag areas move the
    // window: a click that misses a control elsewhere (a list's empty
    // space, a label, a view that lets clicks through) must not carry the
    // window away.
    // The move itself waits for the pointer to move with the button held: a
    // click with no time between press and release (a tap on a touchpad)
    // would leave the system moving the window after the release.
    m_movePress.reset();
    if (event->button() == Qt::LeftButton && !isFullScreen() && !isMaximized() &&
        isInDragArea(event->position().toPoint()))
        m_movePress = event->globalPosition().toPoint();
    event->accept();
}

void FramelessWindow::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_movePress || !(event->buttons() & Qt::LeftButton)) {
        m_movePress.reset();
        return;
    }
    if ((event->globalPosition().toPoint() - *m_movePress).manhattanLength() <
        QApplication::startDragDistance())
        return;
    m_movePress.reset();
    emit systemMoveStarted();
    if (windowHandle())
        windowHandle()->startSystemMove();
}

void FramelessWindow::mouseReleaseEvent(QMouseEvent *event)
{
    m_movePress.reset();
    event->accept();
}

bool FramelessWindow::focusNextPrevChild(bool next)
{
    return ReadingOrder::moveFocus(this, next) || QWidget::focusNextPrevChild(next);
}

void FramelessWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        m_edge->update();
    if (event->type() == QEvent::ActivationChange) {
        for (const QPointer<WindowButton> &b : m_buttons) {
            if (b)
                b->update();
        }
    }
}

void FramelessWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    standardWindowButton(2)->setEnabled(isResizable());
    watchHandle();
}

void FramelessWindow::watchHandle()
{
    QWindow *handle = windowHandle();
    if (handle == m_handle)
        return;
    if (m_handle)
        m_handle->removeEventFilter(this);
    m_handle = handle;
    if (m_handle)
        m_handle->installEventFilter(this);
}

bool FramelessWindow::canResizeNow() const
{
    return isResizable() &&
           !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

bool FramelessWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The edges are watched on the window itself, before the views under
    // the pointer see the event.
    if (watched != m_handle)
        return QWidget::eventFilter(watched, event);
    if (event->type() != QEvent::MouseMove && event->type() != QEvent::MouseButtonPress)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    const Qt::Edges edges =
        canResizeNow() ? edgesAt(rect(), mouse->position().toPoint(), resizeMargin) : Qt::Edges();
    if (event->type() == QEvent::MouseMove) {
        if (mouse->buttons() != Qt::NoButton)
            return false;
        if (edges != m_cursorEdges) {
            m_cursorEdges = edges;
            if (edges)
                m_handle->setCursor(cursorFor(edges));
            else if (QWidget *under = childAt(mouse->position().toPoint()))
                m_handle->setCursor(under->cursor());
            else
                m_handle->setCursor(cursor());
        }
        return false;
    }
    if (mouse->button() != Qt::LeftButton || !edges)
        return false;
    NotificationCenter::defaultCenter().post(WindowNotifications::willStartLiveResize,
                                             QVariant::fromValue(static_cast<QWidget *>(this)));
    m_handle->startSystemResize(edges);
    return true;
}
