/*
 * Shows the chosen entry's title beside a pair of arrows and opens a list over itself to choose
 * another. The titles in m_items and the entries in m_entries run in parallel, so one index,
 * m_selectIndex, serves both, and -1 means nothing is selected. A press runs showMenu, which lets
 * the owner refresh the entries and then opens the list; a choice there comes back through
 * selectMenuItem, the one path that reports. showEntries leaves the old index in place, so whoever
 * calls it must set the selection afterwards.
 */
#include "uikit/controls/QMPopUpButton.h"

#include "uikit/controls/KeyboardClick.h"
#include <QKeyEvent>

#include "uikit/style/ImageAdditions.h"
#include "uikit/style/ImageRegistry.h"
#include "uikit/style/KitImages.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include "uikit/controls/PopUpMenuList.h"
#include "uikit/controls/PopUpMenuModel.h"
#include "uikit/views/ShownText.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

QMPopUpButton::QMPopUpButton(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("popUpButton"));
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

QMPopUpButton::~QMPopUpButton() = default;

QFont QMPopUpButton::itemFont() const
{
    if (!m_itemFont)
        m_itemFont = QMFont::SFUIDisplaySemibold14();
    return *m_itemFont;
}

QColor QMPopUpButton::itemTextColor() const
{
    if (!m_itemTextColor)
        m_itemTextColor = QMColor::standartTextColor();
    return *m_itemTextColor;
}

QFont QMPopUpButton::titleFont() const
{
    // The first read copies the item font of that moment; a later setItemFont then changes the
    // list but no longer the shown title. titleTextColor does the same with the colour.
    if (!m_titleFont)
        m_titleFont = itemFont();
    return *m_titleFont;
}

QColor QMPopUpButton::titleTextColor() const
{
    if (!m_titleTextColor)
        m_titleTextColor = itemTextColor();
    return *m_titleTextColor;
}

PopUpMenuList *QMPopUpButton::buttonMenu()
{
    if (!m_menu && m_hasItems) {
        m_menu = new PopUpMenuList(this);
        connect(m_menu, &PopUpMenuList::chosen, this, [this](int row) { selectMenuItem(row); });
        m_menu->model()->setItems(m_entries);
        markSelected();
    }
    // Font and colour are passed on at each call, so a change made after the list was built shows
    // the next time it opens.
    if (m_menu) {
        m_menu->setItemFont(itemFont());
        m_menu->setItemTextColor(itemTextColor());
    }
    return m_menu;
}

void QMPopUpButton::showEntries(std::vector<PopUpItem> entries)
{
    m_entries = std::move(entries);
    m_hasItems = true;
    if (m_menu)
        m_menu->model()->setItems(m_entries);
}

bool QMPopUpButton::isChoosable(int index) const
{
    return index >= 0 && index < int(m_entries.size()) &&
           m_entries[size_t(index)].kind == PopUpItem::Kind::Item;
}

void QMPopUpButton::markSelected()
{
    // Plain items are all checkable; of the entries, items unless marked not
    // (a "None" placeholder).
    const bool checkable = m_selectIndex >= 0 && m_selectIndex < int(m_entries.size()) &&
                           m_entries[size_t(m_selectIndex)].checkable;
    // An entry that may not carry a check still gives the button its title; the list is told -1,
    // as it is for an index out of range.
    if (m_menu)
        m_menu->model()->setChecked(checkable ? m_selectIndex : -1);
}

void QMPopUpButton::setMenuItems(const std::vector<PopUpItem> &items)
{
    m_plain = false;
    m_items.clear();
    // Headings and separators put their titles in too, which keeps positions equal to those in
    // m_entries: with a heading, A and B, A is at 1.
    for (const PopUpItem &entry : items)
        m_items << entry.title;
    showEntries(items);
    m_selectIndex = -1;
    m_title.clear();
    update();
}

void QMPopUpButton::setContent(const PopUpContent &content)
{
    // A plain list is replaced even if its entries are equal, because setMenuItems also clears
    // m_plain.
    if (!m_hasItems || m_plain || content.items != m_entries)
        setMenuItems(content.items);
    if (content.selected >= 0 && content.selected < int(content.items.size()))
        setSelectIndex(content.selected);
    else
        clearSelection();
    setEnabled(content.enabled);
    setToolTip(content.toolTip);
    setEmptyTitle(content.emptyTitle);
    setShowArrow(content.showArrow);
}

void QMPopUpButton::clearSelection()
{
    m_selectIndex = -1;
    m_title.clear();
    markSelected();
    update();
}

void QMPopUpButton::setEmptyTitle(const QString &title)
{
    if (m_emptyTitle == title)
        return;
    m_emptyTitle = title;
    // sizeHint measures this text while nothing is selected.
    updateGeometry();
    update();
}

void QMPopUpButton::setShowArrow(bool show)
{
    if (m_showArrow == show)
        return;
    m_showArrow = show;
    update();
}

void QMPopUpButton::setItems(const QStringList &items)
{
    m_items = items;
    m_plain = true;
    std::vector<PopUpItem> entries;
    entries.reserve(size_t(items.size()));
    for (const QString &title : items)
        entries.push_back(PopUpItem::item(title));
    showEntries(std::move(entries));
    // Every new list starts at its first item; no items leave no title.
    m_selectIndex = 0;
    m_title = m_items.value(0);
    markSelected();
    update();
}

void QMPopUpButton::setSelectIndex(int index)
{
    // Only the range is checked, so code can select a heading; isChoosable limits choices from the
    // list to items.
    if (!m_hasItems || index < 0 || index >= int(m_items.size()))
        return;
    m_selectIndex = index;
    m_title = m_items.value(index);
    markSelected();
    update();
}

void QMPopUpButton::selectMenuItem(int index)
{
    if (!isChoosable(index))
        return;
    // Selected before the report, so the callback already reads the new title and index.
    setSelectIndex(index);
    if (m_actionSelectedIndex)
        m_actionSelectedIndex(m_selectIndex);
}

QRectF QMPopUpButton::popupArrowImageUpRect() const
{
    // At height 24 the middle is 12: the up arrow covers 6 to 10 and the down arrow 14 to 18, so
    // the pair is centred.
    const qreal m = height() / 2.0;
    return {width() - kPopupArrowImageSize.width(), m - 6, kPopupArrowImageSize.width(),
            kPopupArrowImageSize.height()};
}

QRectF QMPopUpButton::popupArrowImageDownRect() const
{
    const QRectF up = popupArrowImageUpRect();
    return up.translated(0, kPopupArrowImageSize.height() + kPopupImageIndent);
}

QRectF QMPopUpButton::titleRect() const
{
    const qreal th = QFontMetricsF(titleFont()).height() + 4;
    // At width 100 the arrows start at 93 and the title gets 83. Below 17 the width turns negative
    // and paintEvent draws no title.
    return {0, (height() - th) / 2, popupArrowImageUpRect().x() - kPopupImageToTitleIndent, th};
}

void QMPopUpButton::sizeToFit()
{
    const qreal titleWidth = ShownText::advance(m_title, titleFont(), ShownText::WidestLine);
    // Rounded up so the text keeps its full width: 40.3 + 7 + 10 gives 58. A height of 0 falls
    // back to the hint's 24.
    resize(int(std::ceil(titleWidth + kPopupArrowImageSize.width() + kPopupImageToTitleIndent)),
           height() > 0 ? height() : sizeHint().height());
    updateGeometry();
}

QSize QMPopUpButton::sizeHint() const
{
    qreal titleWidth =
        ShownText::advance(m_selectIndex < 0 ? m_emptyTitle : m_title, titleFont(), ShownText::WidestLine);
    // The circle's 10 and a gap of 6, the same 16 by which paintEvent moves the title; the two
    // must change together.
    if (m_selectIndex >= 0 && m_selectIndex < int(m_entries.size()) &&
        m_entries[size_t(m_selectIndex)].circle)
        titleWidth += 16;
    return {int(std::ceil(titleWidth + kPopupArrowImageSize.width() + kPopupImageToTitleIndent)), 24};
}

void QMPopUpButton::showMenu()
{
    // Over the control, the chosen item's title over the shown one, as the
    // platform's pop-up menus open over their button.
    if (prepareMenu)
        prepareMenu();
    // Tested after prepareMenu, which may have just supplied the items. Having items also means
    // that buttonMenu() returns a list, not null.
    if (!m_items.isEmpty())
        // The title is centred on the button's height.
        buttonMenu()->popupOver(QRect(int(titleRect().x()), 0, int(titleRect().width()), height()));
}

void QMPopUpButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    showMenu();
}

void QMPopUpButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal dpr = devicePixelRatioF();
    const QPixmap up = ImageRegistry::pixmap(QLatin1String(KitImages::ArrowUp), dpr);
    const QPixmap down = ImageRegistry::pixmap(QLatin1String(KitImages::ArrowDown), dpr);
    if (m_showArrow) {
        p.drawPixmap(popupArrowImageUpRect(), up, QRectF(up.rect()));
        p.drawPixmap(popupArrowImageDownRect(), down, QRectF(down.rect()));
    }
    QRectF title = titleRect();
    if (m_selectIndex >= 0 && m_selectIndex < int(m_entries.size()) &&
        m_entries[size_t(m_selectIndex)].circle) {
        const QPixmap circle =
            ImageAdditions::drawImageCircle(QSizeF(10, 10), *m_entries[size_t(m_selectIndex)].circle, dpr);
        p.drawPixmap(QRectF(title.x(), height() / 2.0 - 5, 10, 10), circle, QRectF(circle.rect()));
        title.adjust(16, 0, 0, 0);
    }
    // Only a negative index picks the grey empty title; setItems with no items leaves index 0, so
    // the blank m_title is used instead.
    const bool empty = m_selectIndex < 0;
    if (title.width() > 0) {
        p.setFont(titleFont());
        p.setPen(empty ? QMColor::standartTextGrayColor() : titleTextColor());
        p.drawText(
            title, Qt::AlignLeft | Qt::AlignVCenter,
            ShownText::elided(empty ? m_emptyTitle : m_title, titleFont(), Qt::ElideRight, title.width()));
    }
}

void QMPopUpButton::keyPressEvent(QKeyEvent *event)
{
    if (!KeyboardClick::handle(this, event, QRectF(rect()).center()))
        QWidget::keyPressEvent(event);
}
