#include "calendar/EventCalendarView.h"

#include "calendar/CalendarItemsView.h"
#include "calendar_sync/CalendarEvent.h"
#include "shell/DataConteiner.h"
#include "shell/main_window/DetailPanel.h"
#include "shell/main_window/DetailPanelStack.h"
#include "shell/main_window/PanelFactories.h"
#include "shell/main_window/ScreenHost.h"
#include "shell/main_window/TabsViewController.h"
#include "store/DBWorker.h"
#include "store/EntityCategory.h"
#include "store/EntityTask.h"
#include "store/TaskValues.h"
#include "tasks/table/SelectedTaskController.h"
#include "tasks/table/TaskDeleteFlow.h"
#include "tasks/table/TaskTableRow.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"
#include "uikit/views/ShownText.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPixmapCache>
#include <QTextLayout>
#include <memory>

namespace
{

// Elided titles with their laid-out glyphs, by title, text width and Done.
struct TitleKey {
    QString title;
    qreal width;
    bool done;
    bool operator==(const TitleKey &o) const
    {
        return width == o.width && done == o.done && title == o.title;
    }
};
size_t qHash(const TitleKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.title, key.width, key.done);
}
struct SharedTitle {
    QString text;
    QStaticText laidOut;
    EventCalendarView::StrikeLine strike;
};
// Enough for several busy weeks or months; emptied when full.
constexpr qsizetype kSharedTitles = 8192;
QHash<TitleKey, SharedTitle> &sharedTitles()
{
    static QHash<TitleKey, SharedTitle> titles;
    return titles;
}

// The title fonts, made once: a grid paints hundreds of titles.
const QFont &titleFont(bool struck)
{
    static const auto make = [](bool struckOut) {
        QFont font = QMFont::SFUIDisplayMedium12();
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
        font.setStrikeOut(struckOut);
        return font;
    };
    static const QFont plain = make(false);
    static const QFont struckOut = make(true);
    return struck ? struckOut : plain;
}

bool g_cachedPainting = true;

// A box look as the pixmap cache's entries are found by.
struct BoxKey {
    QRgb fill;
    qreal width, height, fractionX, fractionY, dpr;
    bool operator==(const BoxKey &) const = default;
};
size_t qHash(const BoxKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.fill, key.width, key.height, key.fractionX, key.fractionY, key.dpr);
}
// Far more looks than a screen shows; emptied when full (an entry the
// cache dropped meanwhile is made again).
constexpr qsizetype kBoxKeys = 4096;
QHash<BoxKey, QPixmapCache::Key> &boxKeys()
{
    static QHash<BoxKey, QPixmapCache::Key> keys;
    return keys;
}

// Each calendar's item colour while a CalendarColours lives.
QHash<QString, QColor> *g_calendarColours = nullptr;
int g_calendarColourScopes = 0;

// Room in Qt's pixmap cache for a few screens of item boxes (a box of a
// week grid is a few kilobytes; a month of bars at a high pixel ratio, more).
void reserveItemCache()
{
    static const bool reserved = [] {
        QPixmapCache::setCacheLimit(std::max(QPixmapCache::cacheLimit(), 48 * 1024));
        return true;
    }();
    (void)reserved;
}

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// The screen the item is in, or else the list on show in the panels' area.
ShellController *askingController(QWidget *widget, DetailPanelStack *stack)
{
    for (QWidget *w = widget; w; w = w->parentWidget())
        if (auto *controller = qobject_cast<ShellController *>(w))
            return controller;
    if (QWidget *area = stack->listArea())
        for (QObject *child : area->children())
            if (auto *list = qobject_cast<TabsViewController *>(child); list && list->isVisible())
                return list;
    return nullptr;
}

// The panel stack of the window the item is shown in.
DetailPanelStack *panelStack(QWidget *inside)
{
    ScreenHost *host = ScreenHost::of(inside);
    return host ? host->panelStack() : nullptr;
}

} // namespace

EventCalendarView::EventCalendarView() = default;

EventCalendarView::CalendarColours::CalendarColours()
{
    if (!g_calendarColours)
        g_calendarColours = new QHash<QString, QColor>;
    ++g_calendarColourScopes;
}

EventCalendarView::CalendarColours::~CalendarColours()
{
    if (--g_calendarColourScopes == 0) {
        delete g_calendarColours;
        g_calendarColours = nullptr;
    }
}

QColor EventCalendarView::colorOfCategory(const EntityCategory *category)
{
    if (!category)
        return QMColor::colorWithCategory(std::nullopt);
    const auto part = [category](int attr, double value) -> std::optional<float> {
        if (category->isNull(attr))
            return std::nullopt;
        return float(value);
    };
    return QMColor::colorWithCategory(RecordColor{part(EntityCategory::Attr::colorR, category->colorR()),
                                                  part(EntityCategory::Attr::colorG, category->colorG()),
                                                  part(EntityCategory::Attr::colorB, category->colorB()),
                                                  part(EntityCategory::Attr::colorA, category->colorA())});
}

void EventCalendarView::setEvent(const CalendarItemTask &event)
{
    m_event = event;
    title = event.title();
    DataConteiner &icons = DataConteiner::shared();
    repeatImage = event.repeat().isEmpty() ? QPixmap() : icons.iconRepeat();
    if (event.isAppointment())
        typeImage = icons.iconAppointment();
    else if (event.isEmailCall())
        typeImage = icons.iconEmail();
    else
        typeImage = icons.iconTodo();

    QColor base;
    if (DBWorker::isSample()) {
        base = colorOfCategory(event.category());
    } else {
        const QString identifier = event.typeCalendarID();
        if (g_calendarColours && g_calendarColours->contains(identifier)) {
            base = g_calendarColours->value(identifier);
        } else {
            std::optional<QColor> color;
            if (const auto calendar = CalendarEvent::calendarOfIdentifier(identifier))
                color = CalendarEvent::getColorOfCalendar(*calendar);
            base = QMColor::colorWithCalendar(color);
            if (g_calendarColours)
                g_calendarColours->insert(identifier, base);
        }
    }
    backgraundColor = withAlpha(base, 0.75);
    selectedBacgraundColor = withAlpha(base, 1.0);
}

bool EventCalendarView::isDone() const
{
    return m_event.status().value_or(TaskStatus::Open) == TaskStatus::Done;
}

bool EventCalendarView::isReadOnly() const
{
    const std::optional<bool> allows = m_event.allowsContentModifications();
    return allows.has_value() && !*allows;
}

bool EventCalendarView::isRefusedRepeating() const
{
    return !m_event.repeat().isEmpty() && !CalendarEvent::isAccessChangeRepeatTaskWithMessage(false);
}

bool EventCalendarView::canChange() const
{
    return !isRefusedRepeating() && !isDone() && !isReadOnly();
}

bool EventCalendarView::allowResizeView() const
{
    return canChange() && m_allowResizeView;
}

bool EventCalendarView::enableDrag() const
{
    return canChange() && m_enableDrag;
}

bool EventCalendarView::eventMoved() const
{
    return canChange() && m_eventMoved;
}

void EventCalendarView::setFrame(const QRectF &frame)
{
    if (frame == m_frame)
        return;
    const QRectF old = m_frame;
    m_frame = frame;
    if (m_host)
        m_host->itemFrameChanged(old, frame);
}

QRectF EventCalendarView::imageRect() const
{
    const QSizeF size = typeImage.isNull() ? QSizeF() : typeImage.deviceIndependentSize();
    const qreal w = m_frame.width();
    const qreal h = m_frame.height();
    // 9 points below the top of a tall box, centred in a low one.
    return {w - size.width() - 9, std::min<qreal>(9, (h - size.height()) / 2), size.width(), size.height()};
}

QRectF EventCalendarView::imageRepeatRect() const
{
    const QRectF type = imageRect();
    if (repeatImage.isNull())
        return {type.x(), type.y(), 0, 0};
    const QSizeF size = repeatImage.deviceIndependentSize();
    const qreal h = m_frame.height();
    return {type.x() - size.width() - 5, std::min<qreal>(9, (h - size.height()) / 2), size.width(),
            size.height()};
}

QRectF EventCalendarView::textRect() const
{
    // The box counted upwards from the bottom of the item starts at
    // (h - H) / 2 - 3; from the top that is (h - H) / 2 + 3: 9 in a tall box,
    // level with the icons, and inside a 15- or 17-point bar.
    const qreal h = m_frame.height();
    const qreal textHeight = std::max<qreal>(18, h - 12);
    return {7.5, (h - textHeight) / 2 + 3, std::max<qreal>(0, imageRepeatRect().x() - 12.5), textHeight};
}

QFont EventCalendarView::textFont() const
{
    return titleFont(isDone());
}

QString EventCalendarView::drawnTitle() const
{
    // Eliding shapes the whole text: keep the result while the title, the
    // width and the font stay the same (a drag repaints the box many times).
    const qreal width = textRect().width();
    const bool done = isDone();
    if (m_drawn.valid && m_drawn.width == width && m_drawn.done == done && m_drawn.title == title)
        return m_drawn.text;
    // A grid rebuilt after a change shows mostly the same titles at the same
    // widths: those are shared between items, old and new.
    const TitleKey key{title, width, done};
    auto &shared = sharedTitles();
    auto it = shared.find(key);
    if (it == shared.end()) {
        if (shared.size() >= kSharedTitles)
            shared.clear();
        QString oneLine = title;
        oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
        SharedTitle made;
        made.text = ShownText::elided(oneLine, textFont(), Qt::ElideRight, width);
        made.laidOut = QStaticText(made.text);
        made.laidOut.setTextFormat(Qt::PlainText);
        if (done) {
            // Where Qt's text path puts the line through the title: from the
            // whole point left of its start across its advance, a third of the
            // ascent above the baseline, as thick as the font's lines.
            const QFontMetricsF metrics(textFont());
            QTextLayout layout(made.text, textFont());
            layout.beginLayout();
            QTextLine line = layout.createLine();
            qreal advance = 0;
            if (line.isValid()) {
                line.setLineWidth(width);
                advance = line.naturalTextWidth();
            }
            layout.endLayout();
            made.strike = {advance, metrics.ascent() - metrics.ascent() / 3, metrics.lineWidth()};
        }
        it = shared.insert(key, made);
    }
    m_drawn.text = it->text;
    m_drawn.laidOut = it->laidOut;
    m_drawn.strike = it->strike;
    m_drawn.title = title;
    m_drawn.width = width;
    m_drawn.done = done;
    m_drawn.valid = true;
    return m_drawn.text;
}

bool EventCalendarView::isHighlighted() const
{
    EntityTask *record = taskRecord();
    return record && SelectedTaskController::sharedCenter().containsTask(record);
}

void EventCalendarView::setCachedPainting(bool on)
{
    g_cachedPainting = on;
}

void EventCalendarView::paint(QPainter &p) const
{
    paintShown(p, QRectF());
}

void EventCalendarView::paint(QPainter &p, const QRect &shown) const
{
    if (shown.isEmpty())
        return;
    if (shown.contains(m_frame.toAlignedRect())) {
        paintShown(p, QRectF());
        return;
    }
    // Clipped at whole pixels: inside `shown` the same pixels as a whole paint.
    p.save();
    p.setClipRect(shown, Qt::IntersectClip);
    paintShown(p, QRectF(shown));
    p.restore();
}

void EventCalendarView::paintShown(QPainter &p, const QRectF &shown) const
{
    if (m_frame.isEmpty())
        return;
    const QTransform world = p.worldTransform();
    if (!g_cachedPainting || world.type() > QTransform::TxTranslate) {
        paintBox(p, m_frame.topLeft());
        paintContent(p, shown);
        return;
    }
    // The box is drawn once by Qt into a pixmap at its fraction of a device
    // pixel, then copied pixel for pixel: the same pixels as filling it
    // there. Icons and title are blended over the copy, where they are
    // blended when drawn directly (over the translucent box drawn into a
    // pixmap of its own they would come out a shade apart).
    const qreal dpr = p.device()->devicePixelRatioF();
    const QPointF device = world.map(m_frame.topLeft()) * dpr;
    const QPointF whole(std::floor(device.x()), std::floor(device.y()));
    BoxLook look;
    look.fill = fillColor().rgba();
    look.size = m_frame.size();
    look.fraction = device - whole;
    look.dpr = dpr;
    if (!(m_box.look == look) || m_box.pixmap.isNull())
        m_box = {look, boxPixmap(look)};
    p.save();
    p.resetTransform();
    p.drawPixmap(whole / dpr, m_box.pixmap);
    p.restore();
    paintContent(p, shown);
}

QPixmap EventCalendarView::boxPixmap(const BoxLook &look) const
{
    // Boxes of the same colour and size share one pixmap, also across a
    // rebuild of the grid. Found by the look itself: a text key formatted
    // per box cost more than the box on a first paint of hundreds.
    auto &keys = boxKeys();
    const BoxKey key{look.fill,         look.size.width(), look.size.height(),
                     look.fraction.x(), look.fraction.y(), look.dpr};
    QPixmap box;
    if (const auto it = keys.constFind(key); it != keys.cend() && QPixmapCache::find(*it, &box))
        return box;
    reserveItemCache();
    box = QPixmap(QSize(int(std::ceil(look.fraction.x() + look.size.width() * look.dpr)),
                        int(std::ceil(look.fraction.y() + look.size.height() * look.dpr))));
    box.setDevicePixelRatio(look.dpr);
    box.fill(Qt::transparent);
    QPainter q(&box);
    paintBox(q, look.fraction / look.dpr);
    q.end();
    if (keys.size() >= kBoxKeys)
        keys.clear();
    keys.insert(key, QPixmapCache::insert(box));
    return box;
}

void EventCalendarView::paintBox(QPainter &p, const QPointF &at) const
{
    p.save();
    p.translate(at);
    const QRectF bounds(0, 0, m_frame.width(), m_frame.height());
    p.setClipRect(bounds, Qt::IntersectClip);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fillColor());
    p.drawRoundedRect(bounds, kCornerRadius, kCornerRadius);
    p.restore();
}

void EventCalendarView::paintContent(QPainter &p, const QRectF &shown) const
{
    // What lies wholly outside the shown part is not drawn at all (a glyph
    // may reach a point beyond its text box).
    const auto drawn = [&](const QRectF &own) {
        return shown.isNull() || own.translated(m_frame.topLeft()).adjusted(-2, -2, 2, 2).intersects(shown);
    };
    p.save();
    p.translate(m_frame.topLeft());
    p.setClipRect(QRectF(0, 0, m_frame.width(), m_frame.height()), Qt::IntersectClip);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!typeImage.isNull() && drawn(imageRect()))
        p.drawPixmap(imageRect(), typeImage, QRectF(typeImage.rect()));
    if (!repeatImage.isNull() && drawn(imageRepeatRect()))
        p.drawPixmap(imageRepeatRect(), repeatImage, QRectF(repeatImage.rect()));
    // A struck-through title's glyphs in the plain font, its line below.
    p.setFont(titleFont(false));
    p.setPen(Qt::white);
    // One line that fits the text box (drawnTitle elides it): drawn from its
    // laid-out glyphs, kept with the title, instead of laying it out each time.
    const QString text = drawn(textRect()) ? drawnTitle() : QString();
    if (!text.isEmpty()) {
        const QPointF textAt = textRect().topLeft();
        p.drawStaticText(textAt, m_drawn.laidOut);
        if (m_drawn.strike.thickness > 0) {
            QPen pen(Qt::white);
            pen.setWidthF(m_drawn.strike.thickness);
            pen.setCapStyle(Qt::FlatCap);
            p.setPen(pen);
            const qreal y = textAt.y() + m_drawn.strike.y;
            p.drawLine(QLineF(std::floor(textAt.x()), y, std::floor(textAt.x() + m_drawn.strike.advance), y));
        }
    }
    p.restore();
}

void EventCalendarView::redraw()
{
    if (m_host)
        m_host->update(m_frame.toAlignedRect().adjusted(-1, -1, 1, 1));
}

void EventCalendarView::bringToFront()
{
    if (m_host)
        m_host->bringToFront(this);
}

void EventCalendarView::alertReadOnlyOnce()
{
    if (m_alerted)
        return;
    m_alerted = true;
    TaskDeleteFlow::alertReadOnly(taskRecord(), m_host ? m_host->window() : nullptr);
}

void EventCalendarView::mouseDown(const QPointF &, int clickCount)
{
    m_alerted = false;
    // The shared selection becomes this task alone.
    SelectedTaskController &selection = SelectedTaskController::sharedCenter();
    selection.removeAllTasks();
    if (EntityTask *task = taskRecord())
        selection.addTask(task);
    selectedByMouse();
    if (clickCount == 2)
        doubleClick();
    bringToFront();
    selected = true;
    redraw();
}

void EventCalendarView::doubleClick()
{
    EntityTask *task = taskRecord();
    DetailPanelStack *stack = panelStack(m_host);
    if (!task || !stack)
        return;
    ShellController *asking = askingController(m_host, stack);
    if (!asking)
        return;
    // The calendar is told nothing when its task panels go.
    if (DetailPanel *panel = PanelFactories::showPanel(stack, task, asking))
        panel->delegate = nullptr;
}

void EventCalendarView::deleteKey()
{
    EntityTask *task = taskRecord();
    if (!task || task->isDeleted())
        return;
    // The task tables' delete: the read-only alert, or the question, the
    // deletion, the task's panels closed and "TaskChange".
    TaskDeleteFlow::run(TaskTableRow::fromTasks({task}), {0}, m_host ? m_host->window() : nullptr, nullptr);
}
