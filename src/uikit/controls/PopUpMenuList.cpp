#include "uikit/controls/PopUpMenuList.h"

#include "platform/Compositor.h"
#include "uikit/chrome/OpaqueColor.h"
#include "uikit/controls/PopUpMenuModel.h"
#include "uikit/style/ImageAdditions.h"
#include "uikit/style/ImageRegistry.h"
#include "uikit/style/KitImages.h"
#include "uikit/style/QMColor.h"
#include "uikit/views/ShownText.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace
{

// Columns of a row: the check mark, then the colour circle when the entry
// has one, then the title.
constexpr int kCheckX = 8;
constexpr int kCheckSide = 12;
constexpr int kTitleX = 26;
constexpr int kCircleSide = 10;
constexpr int kCircleToTitle = 6;
constexpr int kRightPadding = 18;
constexpr int kVerticalPadding = 4;

// One entry as the platform's menus draw theirs: the marked item on the
// highlight colour, headings in grey and never marked, separators a hairline.
class PopUpMenuRow : public QStyledItemDelegate
{
public:
    explicit PopUpMenuRow(PopUpMenuList *list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRect r = option.rect;
        const auto kind = PopUpItem::Kind(index.data(PopUpMenuModel::KindRole).toInt());
        p->save();
        if (kind == PopUpItem::Kind::Separator) {
            p->fillRect(QRect(r.left(), r.center().y(), r.width(), 1), QMColor::divider());
            p->restore();
            return;
        }
        const bool marked = kind == PopUpItem::Kind::Item && option.state.testFlag(QStyle::State_Selected);
        QColor text = m_list->itemTextColor();
        if (kind == PopUpItem::Kind::Heading || index.data(PopUpMenuModel::GreyRole).toBool())
            text = QMColor::standartTextGrayColor();
        if (marked) {
            p->fillRect(r, option.palette.color(QPalette::Active, QPalette::Highlight));
            text = option.palette.color(QPalette::Active, QPalette::HighlightedText);
        }
        p->setRenderHint(QPainter::Antialiasing);
        p->setRenderHint(QPainter::SmoothPixmapTransform);
        const qreal dpr = p->device()->devicePixelRatioF();
        if (index.data(PopUpMenuModel::CheckedRole).toBool()) {
            const QPixmap check = ImageRegistry::tinted(QLatin1String(KitImages::MenuCheck), text, dpr);
            p->drawPixmap(
                QRectF(r.left() + kCheckX, r.top() + (r.height() - kCheckSide) / 2.0, kCheckSide, kCheckSide),
                check, QRectF(check.rect()));
        }
        int x = r.left() + kTitleX;
        const QVariant circle = index.data(PopUpMenuModel::CircleRole);
        if (circle.isValid()) {
            const QPixmap image = ImageAdditions::drawImageCircle(QSizeF(kCircleSide, kCircleSide),
                                                                  circle.value<QColor>(), dpr);
            p->drawPixmap(QRectF(x, r.top() + (r.height() - kCircleSide) / 2.0, kCircleSide, kCircleSide),
                          image, QRectF(image.rect()));
            x += kCircleSide + kCircleToTitle;
        }
        const QRect title(x, r.top(), r.left() + r.width() - kRightPadding - x, r.height());
        const QFont font = m_list->itemFont();
        p->setFont(font);
        p->setPen(text);
        p->drawText(
            title, Qt::AlignLeft | Qt::AlignVCenter,
            ShownText::elided(index.data(Qt::DisplayRole).toString(), font, Qt::ElideRight, title.width()));
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const auto kind = PopUpItem::Kind(index.data(PopUpMenuModel::KindRole).toInt());
        return {0, kind == PopUpItem::Kind::Separator ? m_list->separatorHeight() : m_list->rowHeight()};
    }

private:
    PopUpMenuList *m_list;
};

} // namespace

PopUpMenuList::PopUpMenuList(QWidget *anchor)
    : QFrame(anchor, Qt::Popup | Qt::FramelessWindowHint), m_anchor(anchor)
{
    setObjectName(QStringLiteral("popUpMenuList"));
    setAttribute(Qt::WA_WindowPropagation);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::Base, Qt::white);
    setPalette(palette);
    m_font = font();
    m_textColor = QMColor::standartTextColor();

    m_model = new PopUpMenuModel(this);
    m_view = new QListView(this);
    m_view->setObjectName(QStringLiteral("popUpMenuView"));
    m_view->setModel(m_model);
    m_view->setItemDelegate(new PopUpMenuRow(this));
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setMouseTracking(true);
    m_view->viewport()->setMouseTracking(true);
    m_view->setAutoFillBackground(false);
    m_view->viewport()->setAutoFillBackground(false);
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    setFocusProxy(m_view);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, kVerticalPadding, 1, kVerticalPadding);
    layout->addWidget(m_view);
}

void PopUpMenuList::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    // Without a compositing manager no shadow sets the list apart from what
    // lies under it: a one-pixel border in the divider colour does.
    if (Compositor::isRunning())
        return;
    QPainter p(this);
    p.setPen(blendedOver(QMColor::divider(), palette().color(QPalette::Window)));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void PopUpMenuList::setItemFont(const QFont &font)
{
    m_font = font;
    m_view->setFont(font);
}

int PopUpMenuList::rowHeight() const
{
    return std::max(22, QFontMetrics(m_font).height() + 8);
}

QSize PopUpMenuList::preferredSize() const
{
    const std::vector<PopUpItem> &items = m_model->items();
    const QFontMetrics fm(m_font);
    // The widest title among the first rows and the checked one: measuring
    // thousands of titles would cost more than the rest of the opening.
    int widest = 0;
    bool circles = false;
    const auto measure = [&](const PopUpItem &item) {
        widest =
            std::max(widest, int(std::ceil(ShownText::advance(item.title, m_font, ShownText::WidestLine))));
        circles = circles || item.circle.has_value();
    };
    const size_t measured = std::min(items.size(), size_t(kMeasuredRows));
    for (size_t i = 0; i < measured; ++i)
        measure(items[i]);
    if (m_model->checked() >= int(measured))
        measure(items[size_t(m_model->checked())]);
    // + 2 for the list's side margins, + 2 for rounding in the measure.
    int width = kTitleX + (circles ? kCircleSide + kCircleToTitle : 0) + widest + kRightPadding + 4;
    width = std::clamp(width, std::max(m_anchor ? m_anchor->width() : 0, 80), 600);
    int height = 0;
    if (m_model->hasSeparators()) {
        for (const PopUpItem &item : items)
            height += item.kind == PopUpItem::Kind::Separator ? separatorHeight() : rowHeight();
    } else {
        height = int(items.size()) * rowHeight();
    }
    return {width, height + 2 * kVerticalPadding};
}

void PopUpMenuList::popup(const QPoint &globalPos)
{
    // Uniform rows let the view place thousands of them without asking each
    // for its size; separators (short menus only) have their own height.
    m_view->setUniformItemSizes(!m_model->hasSeparators());
    QSize size = preferredSize();
    QScreen *screen = QGuiApplication::screenAt(globalPos);
    if (!screen && m_anchor)
        screen = m_anchor->screen();
    QPoint at = globalPos;
    if (screen) {
        const QRect avail = screen->availableGeometry();
        const int scrollBar = m_view->verticalScrollBar()->sizeHint().width();
        if (size.height() > avail.height())
            size = QSize(std::min(size.width() + scrollBar, avail.width()), avail.height());
        size.setWidth(std::min(size.width(), avail.width()));
        at.setX(std::clamp(at.x(), avail.left(), avail.right() + 1 - size.width()));
        at.setY(std::clamp(at.y(), avail.top(), avail.bottom() + 1 - size.height()));
    }
    showAt(QRect(at, size));
}

int PopUpMenuList::titleX()
{
    return 1 + kTitleX;
}

int PopUpMenuList::rowTop(int row) const
{
    if (!m_model->hasSeparators())
        return kVerticalPadding + row * rowHeight();
    const std::vector<PopUpItem> &items = m_model->items();
    int top = kVerticalPadding;
    for (int i = 0; i < row && i < int(items.size()); ++i)
        top += items[size_t(i)].kind == PopUpItem::Kind::Separator ? separatorHeight() : rowHeight();
    return top;
}

QRect PopUpMenuList::placeOver(QSize size, int rowTop, int rowHeight, const QRect &anchor, const QRect &text,
                               const QRect &avail)
{
    size.setWidth(std::min(size.width(), avail.width()));
    // The rows' titles start where the button's text does.
    const int x = std::clamp(text.left() - titleX(), avail.left(), avail.right() + 1 - size.width());
    if (rowTop >= 0) {
        // The checked row centred on the text, when the whole list is then
        // on the screen.
        const int y = text.top() + (text.height() - rowHeight) / 2 - rowTop;
        if (y >= avail.top() && y + size.height() <= avail.bottom() + 1)
            return {x, y, size.width(), size.height()};
    }
    // Clear of the button: below it, or above it when it has more room
    // there and the list does not fit below.
    const int below = avail.bottom() + 1 - (anchor.bottom() + 1);
    const int above = anchor.top() - avail.top();
    if (size.height() <= below || below >= above)
        return {x, anchor.bottom() + 1, size.width(), std::max(0, std::min(size.height(), below))};
    const int h = std::min(size.height(), above);
    return {x, anchor.top() - h, size.width(), h};
}

void PopUpMenuList::popupOver(const QRect &textRect)
{
    QWidget *anchor = m_anchor;
    if (!anchor) {
        popup(QCursor::pos());
        return;
    }
    m_view->setUniformItemSizes(!m_model->hasSeparators());
    const QSize size = preferredSize();
    const QRect anchorRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    const QRect text(anchor->mapToGlobal(textRect.topLeft()), textRect.size());
    QScreen *screen = QGuiApplication::screenAt(anchorRect.center());
    if (!screen)
        screen = anchor->screen();
    // Without a screen nothing limits the list.
    const QRect avail = screen ? screen->availableGeometry() : QRect(-1000000, -1000000, 2000000, 2000000);
    const int checked = m_model->checked();
    QRect at = placeOver(size, checked >= 0 ? rowTop(checked) : -1, rowHeight(), anchorRect, text, avail);
    if (at.height() < size.height()) {
        // Cut short: its scroll bar takes room beside the titles.
        const int width =
            std::min(at.width() + m_view->verticalScrollBar()->sizeHint().width(), avail.width());
        at.setX(std::clamp(at.x(), avail.left(), avail.right() + 1 - width));
        at.setWidth(width);
    }
    showAt(at);
}

void PopUpMenuList::showAt(const QRect &geometry)
{
    resize(geometry.size());
    move(geometry.topLeft());
    layout()->activate(); // the view's size, for scrolling to the checked row
    const int checked = m_model->checked();
    m_view->clearSelection();
    if (checked >= 0) {
        const QModelIndex index = m_model->index(checked);
        m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        m_view->scrollTo(index, QAbstractItemView::PositionAtCenter);
    } else {
        m_view->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
        m_view->scrollToTop();
    }
    m_openedAt = QCursor::pos();
    m_lastPointer = m_openedAt;
    m_releaseChooses = false;
    show();
    m_view->setFocus(Qt::PopupFocusReason);
}

int PopUpMenuList::exec(const QPoint &globalPos)
{
    int result = -1;
    QEventLoop loop;
    const QMetaObject::Connection onChosen =
        connect(this, &PopUpMenuList::chosen, &loop, [&](int row) { result = row; });
    const QMetaObject::Connection onClosed = connect(this, &PopUpMenuList::closed, &loop, &QEventLoop::quit);
    popup(globalPos);
    if (isVisible())
        loop.exec();
    disconnect(onChosen);
    disconnect(onClosed);
    return result;
}

void PopUpMenuList::choose(int row)
{
    if (!m_model->isChoosable(row))
        return;
    hide();
    emit chosen(row);
}

void PopUpMenuList::mousePressEvent(QMouseEvent *event)
{
    // A popup sees the presses outside it: it closes, and a press on the
    // button that opened it must not open it again.
    if (!rect().contains(event->position().toPoint())) {
        if (m_anchor && m_anchor->rect().contains(m_anchor->mapFromGlobal(event->globalPosition().toPoint())))
            setAttribute(Qt::WA_NoMouseReplay);
        hide();
        return;
    }
    QFrame::mousePressEvent(event);
}

void PopUpMenuList::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    emit closed();
}

int PopUpMenuList::choosableFrom(int row, int step) const
{
    for (; row >= 0 && row < m_model->rowCount(); row += step)
        if (m_model->isChoosable(row))
            return row;
    return -1;
}

void PopUpMenuList::mark(int row)
{
    if (row >= 0)
        m_view->selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::ClearAndSelect);
}

bool PopUpMenuList::handleKey(QKeyEvent *event)
{
    const bool marked = m_view->currentIndex().isValid();
    switch (event->key()) {
    // Home and End go to the first and last item whatever is marked; with
    // nothing marked (the pointer left the list) Down starts at the top and
    // Up at the bottom, as in a menu.
    case Qt::Key_Home:
        mark(choosableFrom(0, 1));
        return true;
    case Qt::Key_End:
        mark(choosableFrom(m_model->rowCount() - 1, -1));
        return true;
    case Qt::Key_Down:
        if (marked)
            return false;
        mark(choosableFrom(0, 1));
        return true;
    case Qt::Key_Up:
        if (marked)
            return false;
        mark(choosableFrom(m_model->rowCount() - 1, -1));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        choose(m_view->currentIndex().row());
        return true;
    case Qt::Key_Escape:
        hide();
        return true;
    default:
        return false;
    }
}

void PopUpMenuList::keyPressEvent(QKeyEvent *event)
{
    if (handleKey(event))
        return;
    // A key the view leaves comes back here through its parent: stop then.
    if (m_forwardingKey) {
        event->ignore();
        return;
    }
    m_forwardingKey = true;
    QApplication::sendEvent(m_view, event);
    m_forwardingKey = false;
}

bool PopUpMenuList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress)
        return handleKey(static_cast<QKeyEvent *>(event));
    if (watched != m_view->viewport())
        return false;
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Only a pointer that moves marks the row under it: the list opens
        // under the click, and a move the system sends where the pointer
        // rests would undo what the keys marked since.
        const QPoint at = mouse->globalPosition().toPoint();
        if (at == m_lastPointer)
            return true;
        m_lastPointer = at;
        if (mouse->buttons() != Qt::NoButton &&
            (mouse->globalPosition().toPoint() - m_openedAt).manhattanLength() >=
                QApplication::startDragDistance())
            m_releaseChooses = true;
        const QModelIndex index = m_view->indexAt(mouse->position().toPoint());
        if (index.isValid() && m_model->isChoosable(index.row()) && index != m_view->currentIndex())
            m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        m_releaseChooses = true;
        return true;
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && m_releaseChooses)
            choose(m_view->indexAt(mouse->position().toPoint()).row());
        return true;
    }
    case QEvent::Leave:
        // As a menu: no item is marked while the pointer is outside. The
        // pointer grab the list takes as it opens under the click also
        // reports a leave, with the pointer still in the list.
        if (!m_view->viewport()->rect().contains(m_view->viewport()->mapFromGlobal(QCursor::pos())))
            m_view->selectionModel()->clear();
        return false;
    default:
        return false;
    }
}
