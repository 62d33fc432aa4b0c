/*
 * Hides a pane's own scroll bars and lays mirrored ones over its viewport. install puts a filter
 * on the application; when a pane is polished, attach turns its bar policies off and creates the
 * overlays and a watcher that repositions them on resize, show and layout events. Values flow both
 * ways between an overlay and its source, while range and steps flow from the source to the
 * overlay. install needs an existing qApp, and panes polished before it runs must be passed to
 * attach.
 */
#include "uikit/style/OverlayScrollBars.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QStyle>

namespace
{

const char *const kAttached = "qm_overlayScrollBars";
const QString kWatcherName = QStringLiteral("qm_overlayScrollBarsWatcher");

// The filter that keeps one pane's bars over its viewport.
class AreaWatcher : public QObject
{
public:
    using QObject::QObject;

    OverlayScrollBar *vertical = nullptr;
    OverlayScrollBar *horizontal = nullptr;

    void followBoth()
    {
        if (vertical)
            vertical->follow();
        if (horizontal)
            horizontal->follow();
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::LayoutRequest:
            followBoth();
            break;
        default:
            break;
        }
        return false;
    }
};

AreaWatcher *watcherOf(const QAbstractScrollArea *area)
{
    // Found by name: the watcher has no meta-object of its own to cast to.
    QObject *w = area ? area->findChild<QObject *>(kWatcherName, Qt::FindDirectChildrenOnly) : nullptr;
    // The cast holds as long as attach gives this name to nothing but an AreaWatcher.
    return static_cast<AreaWatcher *>(w);
}

} // namespace

OverlayScrollBar::OverlayScrollBar(QAbstractScrollArea *area, Qt::Orientation orientation)
    : QScrollBar(orientation, area), m_area(area),
      m_source(orientation == Qt::Vertical ? area->verticalScrollBar() : area->horizontalScrollBar())
{
    setObjectName(orientation == Qt::Vertical ? QStringLiteral("overlayVerticalScrollBar")
                                              : QStringLiteral("overlayHorizontalScrollBar"));
    // Only the thumb is drawn: the content shows through the rest.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    // A pane with a style of its own draws its overlay in it too.
    if (area->testAttribute(Qt::WA_SetStyle))
        setStyle(area->style());
    // The range goes before the value because a slider clamps its value: with the default range of
    // 0 to 99, a value of 500 would end up as 99.
    setRange(m_source->minimum(), m_source->maximum());
    setPageStep(m_source->pageStep());
    setSingleStep(m_source->singleStep());
    setValue(m_source->value());
    connect(m_source, &QScrollBar::rangeChanged, this, [this](int min, int max) {
        setPageStep(m_source->pageStep());
        setSingleStep(m_source->singleStep());
        setRange(min, max);
        follow();
    });
    // This connection and the next would call each other; comparing first ends the round trip once
    // both bars agree.
    connect(m_source, &QScrollBar::valueChanged, this, [this](int v) {
        if (value() != v)
            setValue(v);
    });
    connect(this, &QScrollBar::valueChanged, m_source, [this](int v) {
        if (m_source && m_source->value() != v)
            m_source->setValue(v);
    });
    follow();
}

void OverlayScrollBar::follow()
{
    if (!m_source)
        return;
    // A page step change has no signal of its own, so it is picked up here and in the range
    // handler.
    if (pageStep() != m_source->pageStep())
        setPageStep(m_source->pageStep());
    const QRect port = m_area->viewport()->geometry();
    const int thickness = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // Leave the corner to the other bar when both show.
    const OverlayScrollBar *other =
        OverlayScrollBars::overlay(m_area, orientation() == Qt::Vertical ? Qt::Horizontal : Qt::Vertical);
    // Judged by range, not visibility, since the other bar may not have been shown yet. While
    // attach is still creating the bars, the other one can be null and this one takes the full
    // length; followBoth then lays both out again.
    const bool otherShown = other && other->maximum() > other->minimum();
    // QRect::right() is the last column inside, hence the + 1: with a viewport 200 wide from 0 and
    // a thickness of 10, the bar starts at 190.
    if (orientation() == Qt::Vertical)
        setGeometry(port.right() - thickness + 1, port.top(), thickness,
                    port.height() - (otherShown ? thickness : 0));
    else
        setGeometry(port.left(), port.bottom() - thickness + 1, port.width() - (otherShown ? thickness : 0),
                    thickness);
    const bool shown = maximum() > minimum();
    // isVisibleTo leaves out whether the pane itself is on screen, so this can be settled before
    // the pane is shown.
    if (shown != isVisibleTo(m_area))
        setVisible(shown);
    // Bar and viewport are siblings inside the pane, so the bar has to be on top to be seen.
    if (shown)
        raise();
}

void OverlayScrollBars::install()
{
    static OverlayScrollBars *installed = nullptr;
    if (installed)
        return;
    installed = new OverlayScrollBars(qApp);
    qApp->installEventFilter(installed);
}

void OverlayScrollBars::attach(QAbstractScrollArea *area)
{
    if (!area || area->property(kAttached).toBool())
        return;
    // Without this mark, a second call would find the policies already off and add another watcher
    // with no bars.
    area->setProperty(kAttached, true);
    auto *watcher = new AreaWatcher(area);
    watcher->setObjectName(kWatcherName);
    // A bar the pane turned off stays off; any other becomes an overlay.
    if (area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        watcher->vertical = new OverlayScrollBar(area, Qt::Vertical);
    }
    if (area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        watcher->horizontal = new OverlayScrollBar(area, Qt::Horizontal);
    }
    area->installEventFilter(watcher);
    // The viewport is watched as well, because it can change size while the pane does not.
    area->viewport()->installEventFilter(watcher);
    watcher->followBoth();
}

OverlayScrollBar *OverlayScrollBars::overlay(const QAbstractScrollArea *area, Qt::Orientation orientation)
{
    const AreaWatcher *w = watcherOf(area);
    return w ? (orientation == Qt::Vertical ? w->vertical : w->horizontal) : nullptr;
}

bool OverlayScrollBars::eventFilter(QObject *watched, QEvent *event)
{
    // The filter runs before the pane handles its Polish event, so a bar has to be turned off
    // earlier than that to stay off.
    if (event->type() == QEvent::Polish)
        if (auto *area = qobject_cast<QAbstractScrollArea *>(watched))
            attach(area);
    return false;
}
