#include "uikit/controls/QMPopUpButton.h"

#include "uikit/controls/KeyboardClick.h"
#include <QKeyEvent>

#include "uikit/style/ImageAdditions.h"
#include "uikit/style/ImageRegistry.h"
#include "uikit/style/KitImages.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QIcon>
#include <QMenu>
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

void QMPopUpButton::setMark(QAction *item, bool checked)
{
    // Only the selected item is checkable, so the menu shows one check mark
    // and no empty boxes.
    item->setCheckable(checked);
    item->setChecked(checked);
}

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

QMenu *QMPopUpButton::newMenu()
{
    // Later: owners may give new items from the callback of a choice, while
    // the old menu is still handling it.
    if (m_menu)
        m_menu->deleteLater();
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("popUpButtonMenu"));
    m_menu->setFont(itemFont());
    QPalette palette = m_menu->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, itemTextColor());
    // Headings are disabled items drawn in the grey header colour.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QMColor::standartTextGrayColor());
    m_menu->setPalette(palette);
    return m_menu;
}

void QMPopUpButton::setMenuItems(const std::vector<PopUpItem> &items)
{
    m_menuItems = items;
    m_items.clear();
    newMenu();
    for (const PopUpItem &entry : items) {
        m_items << entry.title;
        const int position = int(m_menu->actions().size());
        QAction *item = nullptr;
        if (entry.kind == PopUpItem::Kind::Separator) {
            item = m_menu->addSeparator();
        } else {
            item = m_menu->addAction(QString(entry.title).replace(QLatin1Char('&'), QLatin1String("&&")));
            item->setFont(itemFont());
            if (entry.circle)
                item->setIcon(QIcon(ImageAdditions::drawImageCircle(QSizeF(10, 10), *entry.circle)));
            if (entry.kind == PopUpItem::Kind::Heading)
                item->setEnabled(false);
            else
                connect(item, &QAction::triggered, this, [this, item] { selectMenuItem(item); });
        }
        item->setObjectName(QStringLiteral("popUpButtonItem%1").arg(position));
    }
    m_selectIndex = -1;
    m_title.clear();
    update();
}

void QMPopUpButton::setContent(const PopUpContent &content)
{
    if (!m_menu || content.items != m_menuItems)
        setMenuItems(content.items);
    if (content.selected >= 0 && content.selected < int(content.items.size()))
        setSelectIndex(content.selected);
    else
        clearSelection();
    setEnabled(content.enabled);
    setToolTip(content.toolTip);
    setShowArrow(content.showArrow);
}

void QMPopUpButton::clearSelection()
{
    if (m_menu) {
        const QList<QAction *> actions = m_menu->actions();
        if (m_selectIndex >= 0 && m_selectIndex < actions.size())
            setMark(actions[m_selectIndex], false);
    }
    m_selectIndex = -1;
    m_title.clear();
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
    m_menuItems.clear();
    newMenu();
    for (const QString &title : items) {
        // Titles are plain text: an "&" is shown, never taken as a shortcut.
        QAction *item = m_menu->addAction(QString(title).replace(QLatin1Char('&'), QLatin1String("&&")));
        item->setObjectName(QStringLiteral("popUpButtonItem%1").arg(m_menu->actions().size() - 1));
        item->setFont(itemFont());
        connect(item, &QAction::triggered, this, [this, item] { selectMenuItem(item); });
    }
    // Every new list starts at its first item; no items leave no title.
    m_selectIndex = 0;
    const QList<QAction *> actions = m_menu->actions();
    if (!actions.isEmpty())
        setMark(actions.first(), true);
    m_title = m_items.value(0);
    update();
}

void QMPopUpButton::setSelectIndex(int index)
{
    if (!m_menu)
        return;
    const QList<QAction *> actions = m_menu->actions();
    if (index < 0 || index >= actions.size())
        return;
    if (m_selectIndex >= 0 && m_selectIndex < actions.size())
        setMark(actions[m_selectIndex], false);
    const bool plain = m_menuItems.empty();
    if (plain || m_menuItems[size_t(index)].checkable)
        setMark(actions[index], true);
    m_selectIndex = index;
    m_title = m_items.value(index);
    update();
}

void QMPopUpButton::selectMenuItem(QAction *item)
{
    if (!m_menu || !item)
        return;
    const int index = int(m_menu->actions().indexOf(item));
    if (index < 0)
        return;
    setSelectIndex(index);
    if (m_actionSelectedIndex)
        m_actionSelectedIndex(m_selectIndex);
}

QRectF QMPopUpButton::popupArrowImageUpRect() const
{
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
    return {0, (height() - th) / 2, popupArrowImageUpRect().x() - kPopupImageToTitleIndent, th};
}

void QMPopUpButton::sizeToFit()
{
    const qreal titleWidth = QFontMetricsF(titleFont()).horizontalAdvance(m_title);
    resize(int(std::ceil(titleWidth + kPopupArrowImageSize.width() + kPopupImageToTitleIndent)),
           height() > 0 ? height() : sizeHint().height());
    updateGeometry();
}

QSize QMPopUpButton::sizeHint() const
{
    qreal titleWidth = QFontMetricsF(titleFont()).horizontalAdvance(m_title);
    if (m_selectIndex >= 0 && m_selectIndex < int(m_menuItems.size()) &&
        m_menuItems[size_t(m_selectIndex)].circle)
        titleWidth += 16;
    return {int(std::ceil(titleWidth + kPopupArrowImageSize.width() + kPopupImageToTitleIndent)), 24};
}

void QMPopUpButton::showMenu()
{
    // Over the control, 2 points left of it and 10 below its top, as the
    // platform's pop-up menus open over their button.
    if (m_menu)
        m_menu->popup(mapToGlobal(QPoint(-2, 10)));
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
    if (m_selectIndex >= 0 && m_selectIndex < int(m_menuItems.size()) &&
        m_menuItems[size_t(m_selectIndex)].circle) {
        const QPixmap circle =
            ImageAdditions::drawImageCircle(QSizeF(10, 10), *m_menuItems[size_t(m_selectIndex)].circle, dpr);
        p.drawPixmap(QRectF(title.x(), height() / 2.0 - 5, 10, 10), circle, QRectF(circle.rect()));
        title.adjust(16, 0, 0, 0);
    }
    if (title.width() > 0) {
        p.setFont(titleFont());
        p.setPen(titleTextColor());
        p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(titleFont()).elidedText(m_title, Qt::ElideRight, title.width()));
    }
}

void QMPopUpButton::keyPressEvent(QKeyEvent *event)
{
    if (!KeyboardClick::handle(this, event, QRectF(rect()).center()))
        QWidget::keyPressEvent(event);
}
