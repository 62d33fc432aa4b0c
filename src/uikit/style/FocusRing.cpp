#include "uikit/style/FocusRing.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QSplitter>
#include <algorithm>

namespace
{
const char kOwnFocusLook[] = "qmOwnFocusLook";
const char kByKeyboard[] = "qmFocusByKeyboard";

bool isPopUpWindow(const QWidget *window)
{
    const Qt::WindowType type = window->windowType();
    return type == Qt::Popup || type == Qt::ToolTip;
}
QPointer<FocusRing> g_ring;

// Watches focus changes for the whole application.
class FocusWatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            // A list shows the ring when the keyboard (or the app) brought
            // the focus; a window or pop-up handing it back keeps the way
            // it came before.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (qobject_cast<QAbstractItemView *>(widget) && reason != Qt::ActiveWindowFocusReason &&
                reason != Qt::PopupFocusReason)
                widget->setProperty(kByKeyboard, reason != Qt::MouseFocusReason);
            if (widget == QApplication::focusWidget())
                QMetaObject::invokeMethod(
                    this, [] { FocusRing::install(); }, Qt::QueuedConnection);
        } else if (event->type() == QEvent::FocusOut && watched->isWidgetType() && g_ring &&
                   g_ring->control() == watched) {
            QMetaObject::invokeMethod(
                this, [] { FocusRing::install(); }, Qt::QueuedConnection);
        }
        return false;
    }
};

FocusWatcher *g_watcher = nullptr;
} // namespace

void FocusRing::install()
{
    // The first call starts the watcher; each later one (a focus change)
    // moves the ring to the control that now has the focus.
    if (!g_watcher) {
        g_watcher = new FocusWatcher(qApp);
        qApp->installEventFilter(g_watcher);
    }
    QWidget *focus = QApplication::focusWidget();
    if (g_ring && g_ring->m_control == focus)
        return;
    delete g_ring.data();
    // A splitter would take the ring for a pane of its own (a list carries
    // its ring itself).
    if (focus && wantsRing(focus) && focus->parentWidget() &&
        (!qobject_cast<QSplitter *>(focus->parentWidget()) || qobject_cast<QAbstractItemView *>(focus)))
        g_ring = new FocusRing(focus);
}

void FocusRing::uninstall()
{
    delete g_ring.data();
    delete g_watcher;
    g_watcher = nullptr;
}

FocusRing *FocusRing::shown()
{
    return g_ring && g_ring->isVisible() ? g_ring.data() : nullptr;
}

bool FocusRing::wantsRing(const QWidget *control)
{
    if (!control || control->isWindow() || control->focusPolicy() == Qt::NoFocus)
        return false;
    for (const QWidget *w = control; w && !w->isWindow(); w = w->parentWidget()) {
        if (w->property(kOwnFocusLook).toBool())
            return false;
        // A list's own views (an editor in a row) show the focus themselves.
        if (w != control && qobject_cast<const QAbstractItemView *>(w))
            return false;
    }
    if (qobject_cast<const QAbstractItemView *>(control)) {
        // A pop-up list marks its row as the focus; a clicked list shows it
        // by its selection.
        return !isPopUpWindow(control->window()) && control->property(kByKeyboard).toBool();
    }
    // A scroll area only holds controls: a ring around it would frame a
    // whole panel or form, cut to a line by what holds it.
    if (qobject_cast<const QScrollArea *>(control))
        return false;
    return !qobject_cast<const QMenu *>(control->window());
}

void FocusRing::setOwnFocusLook(QWidget *control, bool own)
{
    if (control)
        control->setProperty(kOwnFocusLook, own);
}

QWidget *FocusRing::hostFor(QWidget *control)
{
    // A list fills its pane: around it the ring would be cut by the pane.
    if (qobject_cast<QAbstractItemView *>(control))
        return control;
    // The nearest view that has room for the whole ring: a field that fills
    // its row would cut the ring to its corners. The ring stays out of a
    // splitter and never leaves a scroll area's page (it scrolls with it).
    const QRect ring = QRect(QPoint(0, 0), control->size()).adjusted(-Width, -Width, Width, Width);
    QWidget *host = control->parentWidget();
    while (!host->isWindow() && host->parentWidget() && !qobject_cast<QSplitter *>(host->parentWidget()) &&
           !qobject_cast<QAbstractScrollArea *>(host->parentWidget()) &&
           !host->rect().contains(ring.translated(control->mapTo(host, QPoint(0, 0)))))
        host = host->parentWidget();
    return host;
}

FocusRing::FocusRing(QWidget *control) : QWidget(hostFor(control)), m_control(control)
{
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // The control's place in the host changes when it or a view between
    // them moves.
    for (QWidget *w = control; w && (w == control || w != parentWidget()); w = w->parentWidget()) {
        w->installEventFilter(this);
        m_watched.append(w);
        if (w == parentWidget())
            break;
    }
    follow();
}

void FocusRing::follow()
{
    if (!m_control || !m_control->isVisible()) {
        hide();
        return;
    }
    if (inside()) {
        setGeometry(m_control->rect());
        raise();
        show();
        return;
    }
    const QRect at(m_control->mapTo(parentWidget(), QPoint(0, 0)), m_control->size());
    // The part of the control its views leave to be seen: a control cut
    // away by them (a field in a collapsed row) gets no ring.
    QRect seen = at;
    for (QWidget *w = m_control->parentWidget(); w && w != parentWidget(); w = w->parentWidget())
        seen &= QRect(w->mapTo(parentWidget(), QPoint(0, 0)), w->size());
    if (seen.height() < std::min(at.height(), 8) || seen.width() < std::min(at.width(), 8)) {
        hide();
        return;
    }
    setGeometry(at.adjusted(-Width, -Width, Width, Width));
    raise();
    show();
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    if (watched->isWidgetType() && m_watched.contains(static_cast<QWidget *>(watched))) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ZOrderChange:
            follow();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color(), Width);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QRectF r = QRectF(rect()).adjusted(Width / 2.0, Width / 2.0, -Width / 2.0, -Width / 2.0);
    p.drawRoundedRect(r, inside() ? 3 : 5, inside() ? 3 : 5);
}

QColor FocusRing::color()
{
    return QColor(59, 153, 252, 150);
}

void FocusRing::paintCurrentRow(QAbstractItemView *view)
{
    if (!view || !view->hasFocus() || !view->selectionModel())
        return;
    const QModelIndex current = view->currentIndex();
    if (!current.isValid() || view->selectionModel()->isSelected(current))
        return;
    const QRect row = view->visualRect(current);
    if (row.isEmpty())
        return;
    QPainter p(view->viewport());
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color(), 2));
    p.setBrush(Qt::NoBrush);
    // Across the whole row of a one-column list, inside it.
    const QRectF r = QRectF(0, row.top(), view->viewport()->width(), row.height()).adjusted(3, 2, -3, -2);
    p.drawRoundedRect(r, 4, 4);
}
