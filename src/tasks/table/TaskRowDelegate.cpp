#include "tasks/table/TaskRowDelegate.h"

#include "model/Functional.h"
#include "model/QMDate.h"
#include "model/QMTask.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "tasks/table/TaskTableModel.h"
#include "uikit/style/MYBezierPath.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"
#include "uikit/style/QMShadow.h"
#include "uikit/views/RowText.h"
#include "uikit/views/ShownText.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace
{
constexpr int kCheckColumn = 50;
// The least space between a task's title and its date.
constexpr int kDateGap = 10;
// A title is cut no shorter than this to show its date whole.
constexpr int kLeastTitleWidth = 80;
constexpr qreal kRadius = 8;
// How far a card's shadow reaches beyond its row.
constexpr int kCardMargin = 4;

QPainterPath cardPath(const QRectF &r, const TaskRowLook &look)
{
    const QSizeF indent(look.indentLeft, look.indentRight);
    const QSizeF radii(kRadius, kRadius);
    if (look.first && look.last) {
        const QRectF card(r.x() + look.indentLeft, r.y(), r.width() - look.indentLeft - look.indentRight,
                          r.height());
        return MYBezierPath::bezierPathWithRoundedRect(card, MYBezierPath::AllCorners, radii);
    }
    if (look.first)
        return MYBezierPath::bezierPathWithRoundedRect(r, true, indent, radii);
    if (look.last)
        return MYBezierPath::bezierPathWithRoundedRect(r, false, indent, radii);
    return MYBezierPath::bezierPathWithRoundedRect(r, indent);
}

QPainterPath selectedPath(const QRectF &r, const TaskRowLook &look)
{
    int corners = 0;
    if (look.first)
        corners |= MYBezierPath::MaxXMinY;
    if (look.last)
        corners |= MYBezierPath::MaxXMaxY;
    if (!corners) {
        QPainterPath p;
        p.addRect(r);
        return p;
    }
    return MYBezierPath::bezierPathWithRoundedRect(r, corners, QSizeF(kRadius, kRadius));
}

const TaskTableModel *tableModel(const QModelIndex &index)
{
    return qobject_cast<const TaskTableModel *>(index.model());
}
} // namespace

TaskCellGeometry TaskCellGeometry::layout(int W, int H, int titleWidth, int dateWidth, bool hasDot)
{
    TaskCellGeometry g;
    g.checkBox = QRect(0, 0, kCheckColumn, H);
    g.dot = hasDot ? QRect(W - 19, 21, 8, 8) : QRect(W, 21, 0, 0);
    g.title = QRect(73, 17, std::min(titleWidth, int(0.65 * W)), 21);
    // The date ends 11 before the dot's column, dot or not: the dates of a
    // list line up at one x.
    const int end = W - 19 - 11;
    const int gap = end - (g.title.x() + g.title.width());
    if (dateWidth > 0 && gap > 40) {
        // The date keeps a gap from the title. A title that would run into
        // the date's text is cut shorter when that shows the date whole
        // and leaves the title kLeastTitleWidth; otherwise the date is cut.
        const int titleRoom = end - kDateGap - dateWidth - g.title.x();
        if (titleRoom < g.title.width() && titleRoom >= kLeastTitleWidth)
            g.title.setWidth(titleRoom);
        const int w = std::min(dateWidth, end - kDateGap - (g.title.x() + g.title.width()));
        g.date = QRect(end - w, 17, w, 18);
    } else {
        g.date = QRect(end + 2, 17, 0, 0);
    }
    return g;
}

TaskRowDelegate::TaskRowDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QRect TaskRowDelegate::checkBoxArea(const QRect &rowRect, const TaskRowLook &look)
{
    if (!look.checkColumn || look.kind != TaskRowKind::Task)
        return QRect();
    return QRect(rowRect.x() + look.indentLeft, rowRect.y(), kCheckColumn, rowRect.height());
}

QRectF TaskRowDelegate::selectionRect(const QRectF &r, const TaskRowLook &look)
{
    if (look.checkColumn)
        return QRectF(r.x() + look.indentLeft + kCheckColumn, r.y(),
                      r.width() - look.indentLeft - kCheckColumn - look.indentRight, r.height());
    return QRectF(r.x() + look.indentLeft, r.y(), r.width() - look.indentLeft - look.indentRight, r.height());
}

QRectF TaskRowDelegate::dividerRect(const QRectF &r, const TaskRowLook &look)
{
    if (!look.checkColumn)
        return QRectF();
    return QRectF(r.x() + look.indentLeft + kCheckColumn, r.y(), 1, r.height());
}

QRectF TaskRowDelegate::barRect(const QRectF &r, const TaskRowLook &look)
{
    const qreal h = r.height();
    if (look.first && !look.last)
        return QRectF(r.x(), r.y() + 0.2 * h, look.indentLeft, 0.8 * h);
    if (look.last && !look.first)
        return QRectF(r.x(), r.y(), look.indentLeft, 0.8 * h);
    return QRectF(r.x(), r.y(), look.indentLeft, h);
}

void TaskRowDelegate::toggleDone(EntityTask *task)
{
    if (!task || task->isDeleted())
        return;
    QMTask copy(task);
    copy.changeStatusType(task->status() == TaskStatus::Done ? TaskStatus::Open : TaskStatus::Done, true);
}

QSize TaskRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const TaskTableModel *m = tableModel(index);
    const TaskTableRow *row = m ? m->rowAt(index.row()) : nullptr;
    const int h = row ? TaskRowPresenter::heightOf(TaskRowPresenter::kindOf(*row)) : 51;
    return QSize(option.rect.width() > 0 ? option.rect.width() : 100, h);
}

void TaskRowDelegate::paintCachedCard(QPainter &p, const QRect &r, const TaskRowLook &look, bool selected)
{
    // Rows of a list share a few looks: each is drawn once, at a narrow
    // width, and copied after that (its antialiased outline and shadow take
    // far longer than a copy). A card's columns between its left part (bar,
    // corners, check column, divider) and its right part (corners, shadow)
    // are all alike: the copy stretches them to the row's width, so one
    // picture serves every width. It reaches kCardMargin beyond the row, as
    // the shadow does.
    const int left = kCardMargin + look.indentLeft + kCheckColumn + 2 + int(kRadius);
    const int right = kCardMargin + look.indentRight + int(kRadius) + 4;
    const QRect target = r.adjusted(-kCardMargin, -kCardMargin, kCardMargin, kCardMargin);
    if (target.width() < left + right + 1) {
        paintCard(p, QRectF(r), look, selected);
        return;
    }
    constexpr int kMiddle = 8;
    const int narrow = left + kMiddle + right;
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QString key = QStringLiteral("taskcard/%1@%2/%3%4%5%6%7%8/%9/%10/")
                            .arg(r.height())
                            .arg(ratio)
                            .arg(look.first)
                            .arg(look.last)
                            .arg(look.header)
                            .arg(look.drawBackground)
                            .arg(look.checkColumn)
                            .arg(selected)
                            .arg(look.indentLeft)
                            .arg(look.indentRight) +
                        (look.bar ? look.bar->name(QColor::HexArgb) : QString()) + QLatin1Char('/') +
                        QString::number(int(look.kind));
    QPixmap card;
    if (!QPixmapCache::find(key, &card)) {
        card = QPixmap((QSizeF(narrow, target.height()) * ratio).toSize());
        card.setDevicePixelRatio(ratio);
        card.fill(Qt::transparent);
        QPainter painter(&card);
        painter.setRenderHint(QPainter::Antialiasing);
        paintCard(painter, QRectF(kCardMargin, kCardMargin, narrow - 2 * kCardMargin, r.height()), look,
                  selected);
        painter.end();
        QPixmapCache::insert(key, card);
    }
    const int h = target.height();
    const auto source = [ratio, h](int x, int w) { return QRectF(x * ratio, 0, w * ratio, h * ratio); };
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawPixmap(QRect(target.x(), target.y(), left, h), card, source(0, left));
    p.drawPixmap(QRect(target.x() + left, target.y(), target.width() - left - right, h), card,
                 source(left, kMiddle));
    p.drawPixmap(QRect(target.x() + target.width() - right, target.y(), right, h), card,
                 source(narrow - right, right));
    p.restore();
}

void TaskRowDelegate::paintCard(QPainter &p, const QRectF &r, const TaskRowLook &look, bool selected)
{
    const QPainterPath card = cardPath(r, look);
    // The card's drop shadow, drawn by hand: the outline moved by the
    // shadow's offset in one soft stroke, then covered by the card.
    const QMShadow drop = QMShadow::scrollView();
    QColor shade = drop.color;
    shade.setAlphaF(drop.color.alphaF() / 2);
    p.setPen(QPen(shade, 1 + drop.blurRadius));
    p.setBrush(Qt::NoBrush);
    p.drawPath(card.translated(drop.widgetOffset()));
    if (look.drawBackground || look.kind == TaskRowKind::Task)
        p.fillPath(card, Qt::white);
    if (selected && !look.header)
        p.fillPath(look.checkColumn ? selectedPath(selectionRect(r, look), look) : card,
                   QMColor::selectedRow());
    p.setPen(QPen(QMColor::scrollBorderColor(), 1));
    p.drawPath(card);
    if (look.bar) {
        if (look.first && look.last)
            p.fillPath(card.intersected([&] {
                QPainterPath bar;
                bar.addRect(barRect(r, look));
                return bar;
            }()),
                       *look.bar);
        else
            p.fillRect(barRect(r, look), *look.bar);
    }
    if (look.checkColumn && !look.header)
        p.fillRect(dividerRect(r, look), QMColor::divider());
}

void TaskRowDelegate::paintTask(QPainter &p, const QRect &r, const TaskRowLook &look, const EntityTask *task,
                                int listType, bool selected, bool showProject) const
{
    const TaskCellLook cell = TaskRowPresenter::cellLook(task, listType, QMDate::date());
    const int cellX = r.x() + look.indentLeft;
    const int W = r.width() - look.indentLeft - look.indentRight;
    const QFont titleFont = QMFont::SFUIDisplayRegular14();
    const QFont dateFont = QMFont::SFUIDisplayMedium12();
    const QFontMetrics dm(dateFont);
    // Fractional advances rounded up: a text measured to fit is never elided.
    const auto advance = [](const QFont &font, const QString &text) {
        return text.isEmpty() ? 0 : int(std::ceil(QFontMetricsF(font).horizontalAdvance(text))) + 1;
    };
    // The dot's image and the colour drawn without one.
    const QPixmap *dotImage = nullptr;
    QColor dotColor;
    switch (cell.priority) {
    case TaskPriority::High:
        dotImage = &m_icons.priority[0];
        dotColor = QColor(255, 93, 85);
        break;
    case TaskPriority::Medium:
        dotImage = &m_icons.priority[1];
        dotColor = QColor(255, 191, 41);
        break;
    case TaskPriority::Low:
        dotImage = &m_icons.priority[2];
        dotColor = QColor(38, 206, 63);
        break;
    default:
        break;
    }
    const bool hasDot = dotImage != nullptr;
    const TaskCellGeometry g = TaskCellGeometry::layout(
        W, r.height(), advance(titleFont, RowText::oneLine(ShownText::cut(cell.title, W))),
        advance(dateFont, cell.date), hasDot);
    const QPoint o(cellX, r.y());

    if (cell.checkBox) {
        const QPixmap &box = cell.checked ? m_icons.done : (cell.overdue ? m_icons.overdue : m_icons.open);
        if (!box.isNull()) {
            const QSizeF s = box.deviceIndependentSize();
            const QRectF at = QRectF(g.checkBox.translated(o));
            p.drawPixmap(QPointF(at.center().x() - s.width() / 2, at.center().y() - s.height() / 2), box);
        }
    }
    if (hasDot && !dotImage->isNull())
        p.drawPixmap(g.dot.translated(o), *dotImage);
    else if (hasDot) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(dotColor);
        p.drawEllipse(g.dot.translated(o));
        p.restore();
    }
    p.setFont(titleFont);
    p.setPen(selected ? QMColor::controlButtonSelectText() : QMColor::standartTextColor());
    p.drawText(g.title.translated(o), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               RowText::elided(cell.title, QFontMetricsF(titleFont), g.title.width()));
    // The project label follows the title where the owner asks for it and
    // room is left before the date.
    if (showProject && task->project()) {
        const QFont projectFont = QMFont::SFUIDisplayMedium12();
        const int x = g.title.x() + g.title.width() + 8;
        const int right = g.date.width() > 0 ? g.date.x() - 8 : g.dot.x() - 11;
        if (right - x > 30) {
            p.setFont(projectFont);
            p.setPen(QMColor::standartTextGrayColor());
            p.drawText(QRect(x, g.title.y(), right - x, g.title.height()).translated(o),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       RowText::elided(task->project()->title(), QFontMetricsF(projectFont), right - x));
        }
    }
    if (g.date.width() > 0) {
        p.setFont(dateFont);
        p.setPen(QMColor::standartTextGrayColor());
        p.drawText(g.date.translated(o), Qt::AlignRight | Qt::AlignVCenter,
                   dm.elidedText(cell.date, Qt::ElideRight, g.date.width()));
    }
}

void TaskRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    const TaskTableModel *m = tableModel(index);
    if (!m || !m->rowAt(index.row()))
        return;
    const TaskRowLook look = m->lookAt(index.row());
    if (look.kind == TaskRowKind::Separator || look.plain)
        return; // a transparent gap
    QPainter &p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    paintCachedCard(p, r, look, selected);
    const TaskTableRow &row = m->rows()[size_t(index.row())];
    if (EntityTask *task = row.task()) {
        paintTask(p, r, look, task, m->listType(), selected, m->showProject());
    } else {
        const int x = r.x() + look.indentLeft;
        const int W = r.width() - look.indentLeft - look.indentRight;
        // A text row of the categories list ("No events") is a plain grey
        // header cell; group headers are semibold.
        const bool plainText = look.kind == TaskRowKind::Text && m->style() == TaskRowStyle::Categories;
        // The embedded table's "No Tasks" is regular text.
        const bool embedded = m->style() == TaskRowStyle::Embedded;
        p.setFont(plainText  ? QMFont::SFUIDisplayMedium12()
                  : embedded ? QMFont::SFUIDisplayRegular14()
                             : QMFont::SFUIDisplaySemibold14());
        p.setPen(plainText ? QMColor::standartTextGrayColor() : QMColor::standartTextColor());
        const QRect title(x + 19, r.y() + r.height() - 15 - 19, W - 38, 19);
        p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                   ShownText::elided(TaskRowPresenter::headerTitle(row, QMDate::date()), p.font(),
                                     Qt::ElideRight, title.width()));
    }
    p.restore();
}

QRect TaskRowDelegate::checkBoxRect(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const TaskTableModel *m = tableModel(index);
    return m ? checkBoxArea(option.rect, m->lookAt(index.row())) : QRect();
}

bool TaskRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                  const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonPress &&
        event->type() != QEvent::MouseButtonDblClick)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto *mouse = static_cast<QMouseEvent *>(event);
    const TaskTableModel *m = qobject_cast<const TaskTableModel *>(model);
    EntityTask *task = m ? m->taskAt(index.row()) : nullptr;
    if (!task || mouse->button() != Qt::LeftButton || !TaskRowPresenter::allowsContentModifications(task))
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    if (!checkBoxRect(option, index).contains(mouse->position().toPoint()))
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    // The press and the double click belong to the check box too: they
    // neither select the row nor open it.
    if (event->type() != QEvent::MouseButtonRelease)
        return true;
    emit checkBoxClicked(index);
    toggleDone(task);
    if (m_checkReload)
        m_checkReload(task);
    return true;
}
