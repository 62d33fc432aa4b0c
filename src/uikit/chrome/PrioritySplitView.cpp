/*
 * Keeps each pane's width as a fraction-capable number and turns the widths into pixel geometry in
 * layoutPanes, which first has distribute fit them to the view's width. Adding a pane, changing a
 * limit, resizing the view and dragging a divider all end there. A drag runs from DividerHandle
 * through setDividerPosition to setSubviewSize, which trades width between two neighbours. Only a
 * resize of the view and a changed width in setSubviewSize go on to didResizeSubviews; a new pane
 * or limit is laid out without telling the delegate.
 */
#include "uikit/chrome/PrioritySplitView.h"

#include "uikit/chrome/OpaqueColor.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <numeric>

// The grip over a divider: a few points wide so that it is easy to catch,
// transparent, with the split cursor.
class PrioritySplitView::DividerHandle : public QWidget
{
public:
    DividerHandle(PrioritySplitView *view, int index) : QWidget(view), m_view(view), m_index(index)
    {
        setCursor(Qt::SplitHCursor);
    }
    static constexpr int grip = 7;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton) {
            m_startX = event->globalPosition().x();
            m_startDivider = m_view->dividerPosition(m_index);
        }
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!(event->buttons() & Qt::LeftButton))
            return;
        // The move is measured from the press in global coordinates, because the grip itself moves
        // with the divider and its local x would shift under the pointer. Pressed at 500 with the
        // divider at 200, a pointer at 530 asks for 230.
        m_view->setDividerPosition(m_index, m_startDivider + (event->globalPosition().x() - m_startX));
    }

private:
    PrioritySplitView *m_view;
    int m_index;
    double m_startX = 0;
    double m_startDivider = 0;
};

PrioritySplitView::PrioritySplitView(QWidget *parent) : QWidget(parent), m_dividerColor(Qt::lightGray) {}

void PrioritySplitView::addSubview(QWidget *pane)
{
    if (!pane)
        return;
    pane->setParent(this);
    pane->show();
    if (!m_panes.empty()) {
        // The grip of the divider before the new pane.
        auto *handle = new DividerHandle(this, int(m_panes.size()) - 1);
        // A grip is kept by the pane on its left, so the last pane has none. Adding a third pane
        // makes grip 1 and stores it with pane 1.
        m_panes.back().handle = handle;
        handle->show();
    }
    Pane p;
    p.widget = pane;
    m_panes.push_back(p);
    layoutPanes();
}

QWidget *PrioritySplitView::subview(int index) const
{
    return validIndex(index) ? m_panes[index].widget : nullptr;
}

void PrioritySplitView::setSubviewsResizeMode(ResizeMode mode)
{
    // Mode and priority are only stored here; the next distribute reads them.
    m_mode = mode;
}

void PrioritySplitView::setMinSize(double size, int index)
{
    if (!validIndex(index))
        return;
    m_panes[index].minSize = size;
    layoutPanes();
}

void PrioritySplitView::setMaxSize(double size, int index)
{
    if (!validIndex(index))
        return;
    m_panes[index].maxSize = size;
    layoutPanes();
}

void PrioritySplitView::setPriority(int priority, int index)
{
    if (!validIndex(index))
        return;
    m_panes[index].priority = priority;
}

std::optional<double> PrioritySplitView::minSize(int index) const
{
    return validIndex(index) ? m_panes[index].minSize : std::nullopt;
}

std::optional<double> PrioritySplitView::maxSize(int index) const
{
    return validIndex(index) ? m_panes[index].maxSize : std::nullopt;
}

int PrioritySplitView::priority(int index) const
{
    return validIndex(index) ? m_panes[index].priority : 0;
}

void PrioritySplitView::setDividerColor(const QColor &color)
{
    m_dividerColor = color;
    update();
}

double PrioritySplitView::subviewSize(int index) const
{
    return validIndex(index) ? m_panes[index].size : 0;
}

// The minimum is applied after the maximum and so wins when they conflict: a minimum of 200 with a
// maximum of 150 gives 200.
double PrioritySplitView::clampSize(const Pane &pane, double size) const
{
    if (pane.maxSize)
        size = std::min(size, *pane.maxSize);
    if (pane.minSize)
        size = std::max(size, *pane.minSize);
    return std::max(size, 0.0);
}

// Fits the widths to the available room, dividers excluded. In priority mode with 800 available,
// pane 0 at 200 and pane 1 at 500 (higher priority, maximum 550) leave 100 over: pane 1 takes 50,
// then pane 0 takes the other 50.
void PrioritySplitView::distribute(double available)
{
    if (m_panes.empty())
        return;
    // Panes that have no width yet start at their preferred width.
    // Limits set since the last layout apply at once.
    for (Pane &p : m_panes) {
        if (p.size < 0)
            p.size = p.widget ? p.widget->sizeHint().width() : 0;
        // The clamp also lifts a size hint of -1, which a plain widget without a layout gives, to
        // 0.
        p.size = clampSize(p, p.size);
    }
    double total = 0;
    for (const Pane &p : m_panes)
        total += p.size;
    double delta = available - total;
    if (std::abs(delta) < 1e-9)
        return;

    std::vector<int> order(m_panes.size());
    std::iota(order.begin(), order.end(), 0);
    // A zero total cannot be scaled, so the whole width then goes through the ordered loop below.
    // The loop also places what limits held back: 100 and 300 scaled to 800 become 200 and 600,
    // but a maximum of 500 on the second leaves 100, which the first pane takes.
    if (m_mode == ResizeMode::Proportional && total > 0) {
        const double scale = available / total;
        for (Pane &p : m_panes)
            p.size = clampSize(p, p.size * scale);
        total = 0;
        for (const Pane &p : m_panes)
            total += p.size;
        delta = available - total;
    }
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        if (m_panes[a].priority != m_panes[b].priority)
            return m_panes[a].priority > m_panes[b].priority;
        return a > b;
    });
    for (int i : order) {
        if (std::abs(delta) < 1e-9)
            break;
        Pane &p = m_panes[i];
        const double wanted = clampSize(p, p.size + delta);
        // Only what the pane really took is subtracted; a negative delta shrinks panes in the same
        // way.
        delta -= wanted - p.size;
        p.size = wanted;
    }
    // Every pane is at a limit: the first in order takes the rest anyway so
    // that the panes always fill the view.
    if (std::abs(delta) >= 1e-9) {
        Pane &p = m_panes[order.front()];
        p.size = std::max(0.0, p.size + delta);
    }
}

void PrioritySplitView::layoutPanes()
{
    if (m_panes.empty())
        return;
    const double available = std::max(0, width() - dividerThickness * (int(m_panes.size()) - 1));
    distribute(available);
    double x = 0;
    const int h = height();
    for (size_t i = 0; i < m_panes.size(); ++i) {
        Pane &p = m_panes[i];
        // Edges are rounded from the running sum, not width by width, so rounding errors do not
        // add up. A first pane of 100.5 ends at 101 and the next starts at 102, leaving exactly
        // the divider's pixel.
        const int left = int(std::lround(x));
        const int right = (i + 1 == m_panes.size()) ? width() : int(std::lround(x + p.size));
        if (p.widget)
            p.widget->setGeometry(left, 0, std::max(0, right - left), h);
        x += p.size;
        if (p.handle) {
            // The grip covers the divider and three pixels on either side, over the panes' edges,
            // so it has to be raised above them.
            p.handle->setGeometry(right - DividerHandle::grip / 2, 0, DividerHandle::grip, h);
            p.handle->raise();
        }
        x += dividerThickness;
    }
    update();
}

void PrioritySplitView::setSubviewSize(int index, double size)
{
    if (!validIndex(index) || index + 1 >= int(m_panes.size()))
        return;
    // Catch up with a width change that has not been laid out yet.
    double total = dividerThickness * (double(m_panes.size()) - 1);
    for (const Pane &p : m_panes)
        total += std::max(p.size, 0.0);
    if (std::abs(total - width()) > 0.5)
        layoutPanes();
    Pane &a = m_panes[index];
    Pane &b = m_panes[index + 1];
    const double pair = a.size + b.size;
    double wanted = clampSize(a, size);
    // The neighbour stays within its own limits as well, as far as the room
    // between the two allows; the pane's own limits come first.
    const double low = pair - (b.maxSize ? *b.maxSize : pair);
    const double high = pair - (b.minSize ? *b.minSize : 0.0);
    if (low <= high)
        wanted = clampSize(a, std::clamp(wanted, low, high));
    if (std::abs(wanted - a.size) < 1e-9)
        return;
    a.size = wanted;
    // Keeping the pair's sum leaves distribute nothing to share out, so the other panes keep their
    // widths.
    b.size = std::max(0.0, pair - wanted);
    layoutPanes();
    didResizeSubviews();
}

double PrioritySplitView::dividerPosition(int index) const
{
    double x = 0;
    for (int i = 0; i <= index && i < int(m_panes.size()); ++i)
        x += std::max(m_panes[i].size, 0.0) + (i < index ? dividerThickness : 0);
    return x;
}

void PrioritySplitView::setDividerPosition(int index, double x)
{
    if (!validIndex(index))
        return;
    // The divider's x less the pane's width is the pane's left edge. With panes of 200 and 300,
    // divider 1 is at 501 and pane 1 starts at 201, so moving the divider to 551 asks for a width
    // of 350.
    setSubviewSize(index, x - (dividerPosition(index) - std::max(m_panes[index].size, 0.0)));
}

void PrioritySplitView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutPanes();
    didResizeSubviews();
}

void PrioritySplitView::didResizeSubviews()
{
    if (onSubviewsResized)
        onSubviewsResized();
    afterSubviewsResized();
    QList<double> positions;
    double x = 0;
    for (size_t i = 0; i + 1 < m_panes.size(); ++i) {
        x += m_panes[i].size;
        positions.append(x);
        x += dividerThickness;
    }
    // Recorded last, so a callback that reads dividerPositions still gets the list from the resize
    // before.
    m_recordedPositions = positions;
}

void PrioritySplitView::paintEvent(QPaintEvent *)
{
    // The dividers are the gaps between the panes.
    QPainter p(this);
    const QColor color = blendedOver(m_dividerColor, Qt::white);
    double x = 0;
    for (size_t i = 0; i + 1 < m_panes.size(); ++i) {
        x += m_panes[i].size;
        // Uses the same running sum and rounding as layoutPanes, so that the fill lands in the
        // gap.
        p.fillRect(QRectF(std::lround(x), 0, dividerThickness, height()), color);
        x += dividerThickness;
    }
}
