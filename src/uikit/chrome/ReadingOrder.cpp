#include "uikit/chrome/ReadingOrder.h"

#include "uikit/style/FocusRing.h"

#include <QScrollArea>
#include <QWidget>
#include <algorithm>

namespace
{
struct Placed {
    QWidget *view;
    QRect rect; // in the window's coordinates
};

bool centreWithin(const QRect &a, const QRect &b)
{
    const int centre = a.center().y();
    return centre >= b.top() && centre <= b.bottom();
}

// Siblings in reading order: the topmost (then leftmost) view opens a row;
// the row holds the views level with it (each one's middle within the
// other's height), left to right; then the next row. A tall view beside
// short ones (a sidebar beside a form) is a row of its own, read first.
std::vector<QWidget *> inRows(std::vector<Placed> views)
{
    std::vector<QWidget *> out;
    out.reserve(views.size());
    while (!views.empty()) {
        auto first = std::min_element(views.begin(), views.end(), [](const Placed &a, const Placed &b) {
            return a.rect.top() != b.rect.top() ? a.rect.top() < b.rect.top() : a.rect.left() < b.rect.left();
        });
        const QRect opening = first->rect;
        const QWidget *opener = first->view;
        std::vector<Placed> row;
        std::vector<Placed> rest;
        for (const Placed &p : views) {
            // The opener always opens its row, even with no height.
            if (p.view == opener || (centreWithin(p.rect, opening) && centreWithin(opening, p.rect)))
                row.push_back(p);
            else
                rest.push_back(p);
        }
        std::stable_sort(row.begin(), row.end(),
                         [](const Placed &a, const Placed &b) { return a.rect.left() < b.rect.left(); });
        for (const Placed &p : row)
            out.push_back(p.view);
        views = std::move(rest);
    }
    return out;
}

QWidget *focusTarget(QWidget *w)
{
    QWidget *target = w;
    while (target->focusProxy())
        target = target->focusProxy();
    return target;
}

bool takesTab(const QWidget *w)
{
    // A scroll area only holds controls; it is no stop of its own.
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() &&
           !qobject_cast<const QScrollArea *>(w);
}

void collect(QWidget *window, QWidget *container, QList<QWidget *> *out)
{
    std::vector<Placed> children;
    for (QObject *o : container->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w->isWindow() || w->isHidden())
            continue;
        // The focus ring is drawn over the focused control, not laid out
        // beside it: counted, it would open the control's row and so move
        // the control ahead of its neighbours, and Tab would circle there.
        if (qobject_cast<FocusRing *>(w))
            continue;
        children.push_back({w, QRect(w->mapTo(window, QPoint(0, 0)), w->size())});
    }
    for (QWidget *w : inRows(std::move(children))) {
        if (takesTab(w)) {
            QWidget *target = focusTarget(w);
            if (target->window() == window && takesTab(target) && target->isVisibleTo(window) &&
                !out->contains(target))
                out->append(target);
        }
        collect(window, w, out);
    }
}
} // namespace

QList<QWidget *> ReadingOrder::controls(QWidget *window)
{
    QList<QWidget *> out;
    if (window)
        collect(window, window, &out);
    return out;
}

QWidget *ReadingOrder::next(QWidget *window, QWidget *from, bool forward)
{
    const QList<QWidget *> order = controls(window);
    if (order.isEmpty())
        return nullptr;
    qsizetype at = -1;
    // A control's inner part (a spin box's line) stands for the control.
    for (QWidget *w = from; w && at < 0 && w != window; w = w->parentWidget())
        at = order.indexOf(w);
    if (at < 0)
        return forward ? order.first() : order.last();
    const qsizetype n = order.size();
    return order.at((at + (forward ? 1 : n - 1)) % n);
}

bool ReadingOrder::moveFocus(QWidget *window, bool forward)
{
    QWidget *to = next(window, window ? window->focusWidget() : nullptr, forward);
    if (!to)
        return false;
    to->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    for (QWidget *w = to->parentWidget(); w && w != window; w = w->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(w))
            area->ensureWidgetVisible(to);
    return true;
}
