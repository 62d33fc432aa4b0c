/*
 * Builds the content of a pick list's popover, places it by hand and paints its rows. No layout
 * manager is involved: sizing computes each rectangle, and it runs again whenever the mark
 * button's title changes, because that button's width decides how much is left for the search
 * field. The widget holds no records and handles no clicks itself; its owner sets the model and
 * connects the buttons through the accessors. The row delegate reads what it paints from the
 * model's roles.
 */
#include "uikit/controls/PopUpViewController.h"

#include "platform/Localization.h"
#include "uikit/controls/PickListModel.h"
#include "uikit/style/ImageAdditions.h"
#include "uikit/style/ImageRegistry.h"
#include "uikit/style/KitImages.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"
#include "uikit/views/ShownText.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

namespace {

// Gives the alpha as a fraction from 0 to 1, next to colour parts from 0 to 255.
QString rgba(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

QString buttonStyle()
{
    return QStringLiteral("QPushButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fefefe,"
                          " stop:1 #f1f1f1); border: 1px solid %1; border-radius: 5px; color: %2; padding: 0 12px; }"
                          "QPushButton:pressed { background: #ececec; }"
                          "QPushButton:disabled { color: rgb(176,181,192); }")
        .arg(rgba(QMColor::controlBorderColor()), rgba(QMColor::standartTextColor()));
}

} // namespace

PopUpViewController::PopUpViewController(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("popUpViewController"));
    m_done = new QPushButton(QMLocalized("Done"), this);
    m_done->setObjectName(QStringLiteral("buttonDone"));
    m_done->setFont(QMFont::SFUIDisplayRegular14());
    m_done->setStyleSheet(buttonStyle());
    m_done->setMinimumWidth(55);

    m_table = new QListView(this);
    m_table->setObjectName(QStringLiteral("tableViewData"));
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setItemDelegate(new PopoverTableCell(m_table));
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    // The view may measure one row and reuse the result, which holds because the delegate's
    // sizeHint gives the same height for each row. Rows of differing height would need this turned
    // off.
    m_table->setUniformItemSizes(true);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_table->viewport()->setAutoFillBackground(false);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("searchFieldTitle"));
    m_search->setPlaceholderText(QMLocalized("Search"));
    m_search->setClearButtonEnabled(true);
    m_search->setFont(QMFont::SFUIDisplayRegular14());
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 1px solid %1; border-radius: 5px;"
                                           " padding: 0 8px; color: %2; }"
                                           "QLineEdit:focus { border: 1px solid %3; }")
                                .arg(rgba(QMColor::controlBorderColor()), rgba(QMColor::standartTextColor()),
                                     rgba(QMColor::controlButtonSelectText())));

    m_markAll = new QPushButton(QMLocalized("Mark all"), this);
    m_markAll->setObjectName(QStringLiteral("buttonMarkAll"));
    m_markAll->setFont(QMFont::SFUIDisplayRegular14());
    m_markAll->setStyleSheet(buttonStyle());
    // Neither button takes the focus, nor does the table, so typing still reaches the search field
    // after a click on one of them.
    m_markAll->setFocusPolicy(Qt::NoFocus);
    m_done->setFocusPolicy(Qt::NoFocus);
    setFocusProxy(m_search);
    sizing(QSize(350, 223));
}

void PopUpViewController::buttonMarkSetTitle(bool selectedAll)
{
    m_markAll->setText(selectedAll ? QMLocalized("Unmark all") : QMLocalized("Mark all"));
    // The new title may be wider or narrower, so the button and the search field beside it are
    // placed again.
    sizing(size());
}

void PopUpViewController::sizing(const QSize &size)
{
    resize(size);
    const int w = size.width(), h = size.height();
    // The 88 is 40 above the table and 48 below it (9 gap, 30 button, 9 gap). At a height of 223
    // the table is 135 high and ends at 175, and Done runs from 184 to 214.
    m_table->setGeometry(0, 40, w, std::max(0, h - 88));
    const int b = m_markAll->sizeHint().width();
    m_markAll->setGeometry(w - b - 9, 7, b, 30);
    // The field starts at 9 and ends 10 before the mark button, hence the 19; a very narrow
    // popover gives it width 0 rather than a negative one.
    m_search->setGeometry(9, 7, std::max(0, m_markAll->x() - 19), 30);
    const int d = std::max(55, m_done->sizeHint().width());
    // QRect::bottom() is the last line inside the rectangle, so 1 is added to reach the first line
    // below the table before the gap of 9.
    m_done->setGeometry(w / 2 - d / 2, m_table->geometry().bottom() + 1 + 9, d, 30);
}

void PopUpViewController::keyPressEvent(QKeyEvent *event)
{
    // The base class is not called, as it would ignore the event and let it travel on to the
    // parent widgets. The event lives only during this call, so a receiver must use it at once and
    // not keep the pointer.
    emit unhandledKey(event);
}

void PopUpViewController::paintEvent(QPaintEvent *)
{
    // Hairlines above and below the list.
    QPainter p(this);
    p.fillRect(QRect(0, 39, width(), 1), QMColor::divider());
    p.fillRect(QRect(0, m_table->geometry().bottom() + 1, width(), 1), QMColor::divider());
}

void PopoverTableCell::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The view paints its rows with one shared painter, so the hints, font and pen set here are
    // undone at the end.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect r = option.rect;
    const qreal h = r.height();
    const qreal dpr = p->device()->devicePixelRatioF();

    // These values stand for a row without a dot and put its title at 8 + 0 + 17 = 25; with a dot
    // the title starts at 25 + 10 + 17 = 52.
    qreal imageX = 8, imageW = 0;
    const QVariant dot = index.data(PickListModel::DotColorRole);
    if (dot.isValid()) {
        const QPixmap image = ImageAdditions::drawImageCircle({10, 10}, dot.value<QColor>(), dpr);
        imageX = 25;
        imageW = 10;
        p->drawPixmap(QPointF(r.left() + imageX, r.top() + (h - 10) / 2), image);
    }
    const bool checked = index.data(PickListModel::CheckedRole).toBool();
    const QPixmap check = ImageRegistry::pixmap(
        QLatin1String(checked ? KitImages::CurrentSelected : KitImages::CurrentNotselected), dpr);
    const QSizeF cs = check.deviceIndependentSize();
    // The check mark is placed from the right edge and the title gets what is left. In a row 350
    // wide with a mark 15 wide, the mark starts at 315 and a title without a dot runs from 25 to
    // 298.
    const qreal checkX = r.width() - cs.width() - 20;
    p->drawPixmap(QPointF(r.left() + checkX, r.top() + (h - cs.height()) / 2), check);

    const qreal labelX = imageX + imageW + 17;
    const QRectF label(r.left() + labelX, r.top() + (h - 20) / 2, checkX - 17 - labelX, 20);
    const QFont font = QMFont::SFUIDisplayRegular14();
    p->setFont(font);
    p->setPen(QMColor::standartTextColor());
    p->drawText(
        label, Qt::AlignLeft | Qt::AlignVCenter,
        ShownText::elided(index.data(Qt::DisplayRole).toString(), font, Qt::ElideRight, label.width()));
    // The divider takes the row's own last line, so it stays within the row's rectangle.
    p->fillRect(QRectF(r.left(), r.bottom(), r.width(), 1), QMColor::divider());
    p->restore();
}

QSize PopoverTableCell::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), 35};
}
