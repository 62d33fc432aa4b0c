/*
 * Keeps the panels that slide in over the list area as a stack: showDetail() puts one on top,
 * popDetail() slides one out, and the remove methods close several at once. An entry stores its
 * width as a fraction of the area and its top gap in pixels, from which the panel is laid out
 * again after a resize. Panels are held weakly and can vanish elsewhere, so methods that use the
 * top call compact() first. m_detailController starts as the controller that asked for the first
 * panel and becomes active again when popDetail() empties the stack.
 */
#include "shell/main_window/DetailPanelStack.h"

#include "shell/main_window/DetailPanel.h"
#include "shell/main_window/RecordPanel.h"
#include "shell/main_window/TabsViewController.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"

#include <QEvent>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace
{
int g_slideMs = 600;
}

// The value is shared by all stacks. Zero, or a negative value, which becomes zero, places panels
// without a slide.
void DetailPanelStack::setSlideDuration(int milliseconds)
{
    g_slideMs = std::max(0, milliseconds);
}

int DetailPanelStack::slideDuration()
{
    return g_slideMs;
}

DetailPanelStack::Geometry DetailPanelStack::geometryFor(ShellController::Kind asking, double Wp, double Hp,
                                                         QSizeF askingSize,
                                                         std::optional<QSizeF> topPanelSize)
{
    using K = ShellController::Kind;
    // Later tests override earlier ones, so their order matters. In an area of 1000 by 800 a plain
    // list gives width 595 and gap 40, the home dashboard 648.5 and 0.
    Geometry g;
    g.topGap = (asking == K::DelegatedList || asking == K::DoneList) ? 10 : 40;
    // The calendar screen's panels take the home dashboard's geometry.
    if (asking == K::HomeDashboard || asking == K::CalendarScreen) {
        g.width = 0.6485 * Wp;
        g.topGap = 0;
    } else {
        g.width = 0.595 * Wp;
    }
    if (asking == K::CategoriesList || asking == K::CompanyPanel)
        g.topGap = 20;
    if (asking == K::TaskPanel) {
        // The new panel covers the asking one exactly: a task panel 760 high in an area of 800
        // gives a gap of 40.
        g.topGap = Hp - askingSize.height();
        g.width = askingSize.width();
    }
    if (asking == K::NotePanel || asking == K::ContactPanel || asking == K::ProjectPanel ||
        asking == K::CompanyPanel) {
        // The width follows the asking panel, the gap the panel on top of the stack. With an empty
        // stack the gap set above stays: 20 for a company panel, 40 for the other three.
        g.width = askingSize.width();
        if (topPanelSize)
            g.topGap = Hp - topPanelSize->height();
    }
    return g;
}

DetailPanelStack::DetailPanelStack(QWidget *listArea, QObject *parent) : QObject(parent), m_listArea(listArea)
{
    if (listArea)
        listArea->installEventFilter(this);
}

std::vector<DetailPanel *> DetailPanelStack::detailViewControllersArray() const
{
    std::vector<DetailPanel *> out;
    for (const Entry &e : m_stack)
        if (e.panel)
            out.push_back(e.panel);
    return out;
}

int DetailPanelStack::indexOf(DetailPanel *panel) const
{
    for (size_t i = 0; i < m_stack.size(); ++i)
        if (m_stack[i].panel == panel)
            return int(i);
    return -1;
}

void DetailPanelStack::compact()
{
    m_stack.erase(std::remove_if(m_stack.begin(), m_stack.end(), [](const Entry &e) { return !e.panel; }),
                  m_stack.end());
}

QRect DetailPanelStack::targetGeometry(DetailPanel *panel) const
{
    const int i = indexOf(panel);
    if (i < 0 || !m_listArea)
        return QRect();
    const double Wp = m_listArea->width();
    const double Hp = m_listArea->height();
    // The width scales with the area while the gap stays fixed. A fraction of 0.595 gives 595 at x
    // 405 in an area 1000 wide, and 714 at x 486 in one of 1200.
    const int w = int(std::lround(m_stack[size_t(i)].widthFraction * Wp));
    const int gap = int(std::lround(m_stack[size_t(i)].topGap));
    return QRect(int(Wp) - w, gap, w, std::max(0, int(Hp) - gap));
}

void DetailPanelStack::showDetail(DetailPanel *panel, ShellController *asking)
{
    if (!panel || !asking || !m_listArea)
        return;
    compact();
    // A panel shown again moves to the top instead of being stacked twice.
    if (const int i = indexOf(panel); i >= 0)
        m_stack.erase(m_stack.begin() + i);

    const double Wp = m_listArea->width();
    const double Hp = m_listArea->height();
    std::optional<QSizeF> top;
    if (!m_stack.empty())
        top = QSizeF(m_stack.back().panel->size());
    const Geometry g = geometryFor(asking->kind(), Wp, Hp, QSizeF(asking->size()), top);

    // This has to run before the new entry is pushed, or it would switch off the new panel instead
    // of the one below it.
    setNotActiveLastDeteil();
    if (m_stack.empty()) {
        asking->setIsActive(false);
        m_detailController = asking;
    }
    // An area without width gives the fraction 0 instead of a division by zero.
    m_stack.push_back(Entry{panel, Wp > 0 ? g.width / Wp : 0.0, g.topGap});
    panel->setIsActive(true);
    if (panel->parentWidget() != m_listArea)
        panel->setParent(m_listArea);
    panel->show();
    panel->raise();

    const int w = int(std::lround(g.width));
    const int h = std::max(0, int(std::lround(Hp - g.topGap)));
    const int y = int(std::lround(g.topGap));
    // Start and end differ only in x, so the panel has its final size during the slide. With an
    // area of 1000 and a width of 595 it travels from 1595 to 405.
    const QRect start(int(Wp) + w, y, w, h);
    const QRect end(int(Wp) - w, y, w, h);
    if (g_slideMs > 0) {
        panel->setGeometry(start);
        auto *slide = new QPropertyAnimation(panel, "geometry", panel);
        slide->setDuration(g_slideMs);
        slide->setStartValue(start);
        slide->setEndValue(end);
        slide->setEasingCurve(QEasingCurve::OutCubic);
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        panel->setGeometry(end);
    }

    if (auto *list = qobject_cast<TabsViewController *>(asking))
        list->setRightLayoutMultiplier(0.405);
}

void DetailPanelStack::release(DetailPanel *panel)
{
    if (!panel)
        return;
    // It stops listening now, not when it is deleted: until then a store it
    // showed may close and a notice would reach its records.
    panel->clearController();
    // It disappears at once but is freed by the event loop, so a panel can be released from inside
    // its own handler.
    panel->hide();
    panel->setParent(nullptr);
    panel->deleteLater();
}

void DetailPanelStack::removeAllDetail()
{
    if (m_detailView) {
        m_detailView->hide();
        m_detailView->setParent(nullptr);
        m_detailView->deleteLater();
    }
    m_detailView = nullptr;
    // A record panel shown inside a list goes with the stack; a list screen
    // stays where it is (the list area would otherwise go blank) and is
    // active again.
    if (auto *inner = qobject_cast<DetailPanel *>(m_detailController.data()))
        release(inner);
    else if (m_detailController)
        m_detailController->setIsActive(true);
    m_detailController = nullptr;
    // The stack is emptied before the panels are released, so a call that comes back here
    // meanwhile finds no half-removed entries.
    std::vector<Entry> old;
    old.swap(m_stack);
    for (Entry &e : old)
        release(e.panel);
}

void DetailPanelStack::activateNewTop()
{
    compact();
    if (m_stack.empty())
        return;
    DetailPanel *top = m_stack.back().panel;
    top->setIsActive(true);
    m_detailController = top;
}

void DetailPanelStack::removeDetailWhere(const std::function<bool(DetailPanel *)> &closes)
{
    compact();
    bool closed = false;
    for (size_t i = 0; i < m_stack.size();) {
        DetailPanel *p = m_stack[i].panel;
        if (p && closes(p)) {
            // The entry goes before the panel is released and its opener told, so both see a stack
            // without it. The index stays put because the next entry moves into its place: closing
            // A and B of A, B, C happens twice at 0.
            m_stack.erase(m_stack.begin() + long(i));
            QPointer<QObject> opener = p->delegate;
            release(p);
            DetailViewControllerDelegate::tell(opener);
            closed = true;
            continue;
        }
        ++i;
    }
    if (closed)
        activateNewTop();
}

void DetailPanelStack::removeAllDetailFrom(const std::vector<Record *> &records)
{
    // A panel that shows no record is left open whatever the list holds.
    removeDetailWhere([&records](DetailPanel *p) {
        Record *shown = p->shownRecord();
        return shown && std::find(records.begin(), records.end(), shown) != records.end();
    });
}

void DetailPanelStack::removeDetailNotListed(const std::function<bool(const Record *)> &listed,
                                             const std::function<void()> &relist)
{
    const auto hidden = [this, &listed] {
        QSet<DetailPanel *> out;
        compact();
        for (const Entry &e : m_stack)
            if (const Record *shown = e.panel->shownRecord(); shown && !listed(shown))
                out.insert(e.panel);
        return out;
    };
    QSet<DetailPanel *> closing = hidden();
    if (closing.isEmpty())
        return;
    // Bottom to top, as the stack holds them; a Done may close panels.
    std::vector<QPointer<RecordPanel>> editing;
    for (const Entry &e : m_stack)
        if (auto *panel = qobject_cast<RecordPanel *>(e.panel.data()); panel && closing.contains(panel))
            if (panel->editing())
                editing.emplace_back(panel);
    // The first refusal ends the asking: the panels after it stay open unasked. If A stores and B
    // refuses, B and C are kept, while A still closes if its record is hidden.
    QSet<DetailPanel *> kept;
    bool stored = false;
    for (const QPointer<RecordPanel> &panel : editing) {
        if (!panel)
            continue;
        // Asked again at every change of the filter: a refusal is told once.
        if (kept.isEmpty() && RecordPanel::finishEditingIn(panel, RecordPanel::Telling::OnceUntilBack)) {
            stored = true;
            continue;
        }
        if (panel)
            kept.insert(panel);
    }
    // Only panels asked above close: one hidden by the relist alone may edit.
    if (stored) {
        if (relist)
            relist();
        // A stored edit can bring a record back into the list. Intersecting with a fresh answer
        // lets such a panel stay and adds none.
        closing.intersect(hidden());
    }
    removeDetailWhere([&](DetailPanel *p) { return closing.contains(p) && !kept.contains(p); });
}

void DetailPanelStack::removeAllDetailFromTasks(const std::vector<EntityTask *> &tasks)
{
    removeAllDetailFrom(std::vector<Record *>(tasks.begin(), tasks.end()));
}

void DetailPanelStack::removeAllDetailFromProjects(const std::vector<EntityProject *> &projects)
{
    removeAllDetailFrom(std::vector<Record *>(projects.begin(), projects.end()));
}

void DetailPanelStack::setNotActiveLastDeteil()
{
    compact();
    if (!m_stack.empty())
        m_stack.back().panel->setIsActive(false);
}

void DetailPanelStack::setActiveLastDeteil()
{
    // The topmost panel gets the active state; only with an empty stack does it go back to the
    // controller underneath and the detail view.
    compact();
    if (!m_stack.empty()) {
        m_stack.back().panel->setIsActive(true);
        return;
    }
    if (m_detailController)
        m_detailController->setIsActive(true);
    if (auto *view = qobject_cast<ShellController *>(m_detailView.data()))
        view->setIsActive(true);
}

void DetailPanelStack::popDetail(DetailPanel *panel, int slideMilliseconds)
{
    compact();
    const int i = indexOf(panel);
    if (i < 0)
        return;
    // The panel leaves the stack before it slides out, so a resize no longer moves it and the one
    // below is active at once.
    m_stack.erase(m_stack.begin() + i);
    setActiveLastDeteil();
    // A negative argument means the common duration, while 0 closes the panel without a slide.
    const int ms = slideMilliseconds < 0 ? g_slideMs : slideMilliseconds;
    // The weak pointer covers a panel that is deleted by someone else before the slide ends.
    auto finish = [panel = QPointer<DetailPanel>(panel), this] {
        if (!panel)
            return;
        release(panel);
    };
    if (ms > 0 && m_listArea) {
        auto *slide = new QPropertyAnimation(panel, "geometry", panel);
        slide->setDuration(ms);
        // Without a start value the slide begins where the panel is now. At x 405 in an area 1000
        // wide it moves by 595 and ends just past the right edge.
        slide->setEndValue(panel->geometry().translated(m_listArea->width() - panel->x(), 0));
        connect(slide, &QPropertyAnimation::finished, this, finish);
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        finish();
    }
}

bool DetailPanelStack::eventFilter(QObject *watched, QEvent *event)
{
    // The area already has its new size when this event arrives. The panels are placed directly,
    // without a slide, and the event goes on to the area itself.
    if (watched == m_listArea && event->type() == QEvent::Resize) {
        compact();
        for (const Entry &e : m_stack)
            e.panel->setGeometry(targetGeometry(e.panel));
    }
    return QObject::eventFilter(watched, event);
}
