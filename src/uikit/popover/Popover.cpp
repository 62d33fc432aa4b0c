#include "uikit/popover/Popover.h"

#include "platform/Compositor.h"
#include "uikit/popover/PopoverFrame.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <algorithm>

Popover::Popover(QWidget *owner)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      m_frame(new PopoverFrame(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName(QStringLiteral("popover"));
}

Popover::~Popover() = default;

void Popover::setTakesKeyboard(bool takes)
{
    if (takes == m_takesKeyboard)
        return;
    m_takesKeyboard = takes;
    const bool visible = isVisible();
    if (takes)
        setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    else
        // A tool-tip window is never made active by the window system.
        setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint |
                       Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating, !takes);
    setFocusPolicy(takes ? Qt::StrongFocus : Qt::NoFocus);
    if (visible)
        show();
}

void Popover::setContentWidget(QWidget *content) { m_frame->setContentWidget(content); }
QWidget *Popover::contentWidget() const { return m_frame->contentWidget(); }

void Popover::setContentSize(const QSize &size)
{
    m_frame->setBodySize(size);
    // A page that grows or shrinks is placed again: it stays on the screen
    // and goes above its anchor when there is no more room below.
    if (m_shown && m_anchor)
        place();
}

QSize Popover::contentSize() const { return m_frame->bodySize(); }

int Popover::contentWidthSpanning(int width)
{
    // As followCompositor decides at the next showing.
    const bool opaque = !Compositor::isRunning();
    return std::max(0, width - (opaque ? 2 * PopoverFrame::kBorder : 0));
}

void Popover::setBackgroundColor(const QColor &color) { m_frame->setBackgroundColor(color); }
std::optional<QColor> Popover::backgroundColor() const { return m_frame->backgroundColor(); }

void Popover::showRelativeToRect(const QRect &rect, QWidget *view, PopoverEdge preferred)
{
    if (!view)
        return;
    present(rect, view, preferred, true);
}

void Popover::showAtPoint(const QPoint &point, QWidget *view)
{
    if (!view)
        return;
    present(QRect(point, QSize(0, 0)), view, std::nullopt, false);
}

void Popover::place()
{
    QWidget *view = m_anchor;
    const QRect anchorGlobal(view->mapToGlobal(m_anchorRect.topLeft()), m_anchorRect.size());
    QScreen *screen = view->screen() ? view->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    QWidget *window = view->window();
    const QRect windowFrame = window && window != this ? window->frameGeometry() : QRect();
    const int gap = m_arrow ? PopoverFrame::kArrowHeight : 2;
    const int shadow = m_frame->outerMargin();
    const PopoverPlacement place = placePopover(anchorGlobal, contentSize(), available, m_preferred, gap,
                                                windowFrame, QMargins(shadow, shadow, shadow, shadow));
    m_edge = place.edge;
    const bool horizontal = place.edge == PopoverEdge::Below || place.edge == PopoverEdge::Above;
    const int offset = horizontal ? place.arrowTip.x() - place.frame.left() : place.arrowTip.y() - place.frame.top();
    m_frame->setArrow(m_arrow ? std::optional<PopoverEdge>(place.edge) : std::nullopt, offset);
    resize(m_frame->sizeHint());
    m_frame->setGeometry(rect());
    if (m_frame->isOpaque())
        setMask(m_frame->shape());
    else
        clearMask();
    const QMargins m = m_frame->bodyMargins();
    move(place.frame.topLeft() - QPoint(m.left(), m.top()));
}

void Popover::followCompositor()
{
    const bool opaque = !Compositor::isRunning();
    if (opaque == m_frame->isOpaque())
        return;
    m_frame->setOpaque(opaque);
    setAttribute(Qt::WA_TranslucentBackground, !opaque);
    // Translucency set the window's own background aside; opaque, the
    // window fills under the frame.
    setAttribute(Qt::WA_NoSystemBackground, !opaque);
    // The window system's window keeps the pixel format it was made with:
    // a hidden popover gets a new one when it shows.
    if (!isVisible() && windowHandle())
        destroy();
}

void Popover::present(const QRect &anchorRect, QWidget *view, std::optional<PopoverEdge> preferred,
                      bool arrow)
{
    followCompositor();
    m_anchor = view;
    m_anchorRect = anchorRect;
    m_preferred = preferred;
    m_arrow = arrow;
    place();

    const bool wasShown = m_shown;
    m_shown = true;
    if (!wasShown)
        emit willShow();
    if (!m_takesKeyboard) {
        // Kept above the anchor's window, never made active.
        QWidget *window = view->window();
        if (window != this && parentWidget() != window) {
            const QPoint at = pos();
            setParent(window, windowFlags());
            move(at);
        }
        if (m_watchedWindow != window) {
            if (m_watchedWindow)
                m_watchedWindow->removeEventFilter(this);
            m_watchedWindow = window;
            window->installEventFilter(this);
        }
        qApp->installEventFilter(this);
        // A tool-tip window stays on top by itself.
        show();
        return;
    }
    show();
    raise();
    activateWindow();
    if (QWidget *content = contentWidget()) {
        if (QWidget *focus = content->focusWidget())
            focus->setFocus(Qt::PopupFocusReason);
    }
}

void Popover::prepare(QWidget *view)
{
    if (!view || m_shown || isVisible())
        return;
    followCompositor();
    if (!m_takesKeyboard) {
        QWidget *window = view->window();
        if (window != this && parentWidget() != window)
            setParent(window, windowFlags());
    }
    ensurePolished();
    const QList<QWidget *> inside = findChildren<QWidget *>();
    for (QWidget *w : inside)
        w->ensurePolished();
    if (!testAttribute(Qt::WA_WState_Created))
        create();
}

bool Popover::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_shown || m_takesKeyboard)
        return QWidget::eventFilter(watched, event);
    if (watched == m_watchedWindow) {
        switch (event->type()) {
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
            closePopover();
            break;
        case QEvent::WindowDeactivate:
            // Another window or program took over, unless it was a passing
            // change of the active window.
            QTimer::singleShot(0, this, [this] {
                if (m_shown && m_watchedWindow && !m_watchedWindow->isActiveWindow())
                    closePopover();
            });
            break;
        default:
            break;
        }
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        // A press anywhere but on the popover or its anchor closes it; the
        // press still goes where it was aimed.
        auto *target = qobject_cast<QWidget *>(watched);
        const bool inside = target && (target->window() == this ||
                                       (m_anchor && (target == m_anchor || m_anchor->isAncestorOf(target))));
        if (target && !inside)
            closePopover();
    }
    return false;
}

void Popover::closePopover()
{
    if (isVisible())
        close();
    else if (m_shown)
        hideEvent(nullptr);
}

bool Popover::event(QEvent *event)
{
    // Losing key status closes the popover.
    if (event->type() == QEvent::WindowDeactivate && m_shown)
        closePopover();
    return QWidget::event(event);
}

void Popover::mousePressEvent(QMouseEvent *event)
{
    if (rect().contains(event->position().toPoint())) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A press outside closes the popover. On the anchor it must not reach the
    // anchor too, or the anchor would open the popover again at once.
    bool onAnchor = false;
    if (m_anchor && m_anchor->isVisible()) {
        const QPoint local = m_anchor->mapFromGlobal(event->globalPosition().toPoint());
        onAnchor = m_anchor->rect().contains(local);
    }
    setAttribute(Qt::WA_NoMouseReplay, onAnchor);
    QWidget::mousePressEvent(event);
    if (onAnchor)
        emit anchorPressed();
}

void Popover::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        closePopover();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Popover::hideEvent(QHideEvent *event)
{
    if (event)
        QWidget::hideEvent(event);
    if (!m_shown)
        return;
    m_shown = false;
    if (!m_takesKeyboard) {
        qApp->removeEventFilter(this);
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = nullptr;
    }
    emit didClose();
}
