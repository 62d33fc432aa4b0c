/*
 * Paints the sidebar rows and runs the in-place rename of a contact group. Painting reads the
 * row's kind, title and group pointer from the index's roles and places the icon, then the arrow
 * or badge, because these decide how much width is left for the title. Editing goes from
 * createEditor through setEditorData to setModelData, which hands the new title to a callback
 * instead of writing it to the model. Measuring and drawing share one badge widget, so its numbers
 * are set again for every row.
 */
#include "shell/main_window/SidebarDelegate.h"

#include "platform/Localization.h"
#include "shell/main_window/OutlineViewExtended.h"
#include "store/EntityContactGroup.h"
#include "uikit/controls/BadgeView.h"
#include "uikit/style/ImageRegistry.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"
#include "uikit/views/ShownText.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QTreeWidget>

namespace
{

// The title's place and the rename editor's are both computed from these three, so text and editor
// move together when one changes.
constexpr int ChildIndent = 52;
constexpr int IconSize = 20;
constexpr int TitleGap = 17;
const QColor TitleColor(177, 193, 206);

} // namespace

SidebarDelegate::SidebarDelegate(QObject *parent)
    : QStyledItemDelegate(parent), m_badge(std::make_unique<BadgeView>())
{
}

// Defined here because the header only forward-declares BadgeView, and unique_ptr needs the
// complete type to delete it.
SidebarDelegate::~SidebarDelegate() = default;

QSize SidebarDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool top = index.data(OutlineViewExtended::TopRole).toBool();
    return QSize(option.rect.width(), SidebarModel::rowHeight(top));
}

QRect SidebarDelegate::badgeRect(const QRect &row, const BadgeCount &count) const
{
    if (count.hidden())
        return QRect();
    if (count.isPair())
        m_badge->setValueLeft(count.left, count.right);
    else
        m_badge->setSingleValue(count.right);
    // The size depends on the numbers just set, so it is asked for only after them.
    const QSize size = m_badge->sizeText();
    const int width = std::max(20, size.width());
    // QRect::right() is the last pixel inside, hence the + 1: in a row 240 wide from 0, right() is
    // 239, and a badge 20 wide covers 206 to 225, 14 short of the edge.
    return QRect(row.right() - 14 - width + 1, row.top() + (row.height() - size.height()) / 2, width,
                 size.height());
}

void SidebarDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::TextAntialiasing);
    const bool top = index.data(OutlineViewExtended::TopRole).toBool();
    const bool selected = option.state & QStyle::State_Selected;
    const QString title = index.data(OutlineViewExtended::TitleRole).toString();
    // The group travels through the model as an integer holding its address; 0 means a plain list
    // row. The record must stay alive as long as its row can be painted.
    auto *group =
        reinterpret_cast<EntityContactGroup *>(index.data(OutlineViewExtended::GroupRole).value<quintptr>());
    const SidebarItem item{title, group};
    const QRect row = option.rect;

    if (selected) {
        // The selection leaves a 37 pixel high band in a top row of 45 and a 29 pixel one in a
        // child row of 33.
        const int vertical = top ? 4 : 2;
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(255, 255, 255, int(0.1 * 255)));
        p->drawRoundedRect(QRectF(row).adjusted(5, vertical, -5, -vertical), 4, 4);
    }

    const int cellX = top ? row.left() + 18 : row.left() + ChildIndent;
    const QPixmap icon = ImageRegistry::pixmap(SidebarModel::iconName(item, selected));
    const QRect iconRect(cellX, row.top() + (row.height() - IconSize) / 2, IconSize, IconSize);
    if (!icon.isNull())
        p->drawPixmap(iconRect, icon);

    // Right limit of the title in a row with neither arrow nor badge; the branches below move it
    // left when they draw something.
    int titleRight = row.right() - TitleGap;
    if (top) {
        auto *tree = qobject_cast<const QTreeWidget *>(option.widget);
        const bool hasChildren = index.model()->hasChildren(index);
        if (hasChildren && tree) {
            const bool expanded = tree->isExpanded(index);
            const QPixmap arrow = ImageRegistry::pixmap(expanded ? QStringLiteral("sidebar-down-selected")
                                                                 : QStringLiteral("sidebar-down"));
            const int size = 16;
            const QRect arrowRect(row.right() - size - 15 + 1, row.top() + (row.height() - size) / 2, size,
                                  size);
            p->save();
            // With the origin at the arrow's middle the image turns in place: it is used as it is
            // for an expanded row and turned a quarter counterclockwise for a collapsed one. The
            // inner save and restore keep the rotation and opacity away from the title.
            p->translate(arrowRect.center() + QPointF(0.5, 0.5));
            if (!expanded)
                p->rotate(-90);
            p->setOpacity(expanded ? 0.9 : 0.7);
            p->drawPixmap(QRect(-size / 2, -size / 2, size, size), arrow);
            p->restore();
            titleRight = arrowRect.left() - 6;
        }
    } else if (!group) {
        // Badges are looked up by the untranslated title. A title without an entry gives 0 and 0,
        // which counts as hidden, so the rectangle is empty and the title keeps its full width.
        const BadgeCount count = m_badges.value(title);
        const QRect badge = badgeRect(row, count);
        if (!badge.isEmpty()) {
            if (count.isPair())
                m_badge->setValueLeft(count.left, count.right);
            else
                m_badge->setSingleValue(count.right);
            m_badge->resize(badge.size());
            const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
            // The pixmap is sized in device pixels to stay sharp on scaled screens: a badge 20
            // wide takes 40 at a ratio of 2, and still draws as 20.
            QPixmap pixmap(badge.size() * dpr);
            pixmap.setDevicePixelRatio(dpr);
            pixmap.fill(Qt::transparent);
            // Without the DrawWindowBackground flag the widget's window background is left out, so
            // the row and its selection show around the badge.
            m_badge->render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
            p->drawPixmap(badge.topLeft(), pixmap);
            titleRight = badge.left() - 6;
        }
    }

    // A group's title is the user's own text and is shown as typed; a list's title is a key and is
    // translated only here, after the badge and icon lookups that need the English one.
    QString text = group ? group->title() : QMLocalized(title.toUtf8().constData());
    const QFont font = QMFont::SFUIDisplayRegular14();
    p->setFont(font);
    p->setPen(selected ? QColor(Qt::white) : TitleColor);
    // In a child row starting at 0 the icon covers 52 to 71 and the title begins at 89; the width
    // makes its last pixel fall on titleRight.
    const QRect titleRect(iconRect.right() + 1 + TitleGap, row.top(),
                          titleRight - iconRect.right() - TitleGap, row.height());
    text = ShownText::elided(text, font, Qt::ElideRight, titleRect.width());
    p->drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft, text);
    p->restore();
}

QWidget *SidebarDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                       const QModelIndex &index) const
{
    // Returning no editor keeps the fixed rows from being renamed.
    if (!index.data(OutlineViewExtended::GroupRole).value<quintptr>())
        return nullptr;
    auto *edit = new QLineEdit(parent);
    edit->setFrame(false);
    edit->setFont(QMFont::SFUIDisplayRegular14());
    // While editing the title takes the standard text colour on white.
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Text, QMColor::standartTextColor());
    pal.setColor(QPalette::Base, Qt::white);
    edit->setPalette(pal);
    edit->setStyleSheet(QStringLiteral("QLineEdit { border-radius: 3px; padding: 1px 4px; }"));
    // The filter must see Return before the line edit does; the cast is needed because this method
    // is const.
    edit->installEventFilter(const_cast<SidebarDelegate *>(this));
    return edit;
}

void SidebarDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *group =
        reinterpret_cast<EntityContactGroup *>(index.data(OutlineViewExtended::GroupRole).value<quintptr>());
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        edit->setText(group ? group->title() : QString());
}

void SidebarDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const
{
    auto *edit = qobject_cast<QLineEdit *>(editor);
    auto *group =
        reinterpret_cast<EntityContactGroup *>(index.data(OutlineViewExtended::GroupRole).value<quintptr>());
    if (!edit || !group)
        return;
    // An empty text can still arrive here, since eventFilter holds back only Return and Enter,
    // while Tab or a loss of focus commits as well. It then goes to emptyTitle, and the group
    // keeps its title.
    const QString text = edit->text();
    if (text.isEmpty()) {
        if (emptyTitle)
            emptyTitle(group);
        return;
    }
    if (renameGroup)
        renameGroup(group, text);
}

void SidebarDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                           const QModelIndex &) const
{
    const QRect row = option.rect;
    // Starts 5 pixels left of the painted title, at 84 instead of 89 for a row starting at 0, to
    // make room for the editor's own padding.
    const int x = row.left() + ChildIndent + IconSize + TitleGap - 5;
    editor->setGeometry(x, row.top() + (row.height() - 22) / 2, row.right() - 14 - x, 22);
}

bool SidebarDelegate::eventFilter(QObject *object, QEvent *event)
{
    // A group title cannot be left empty: Return does not end the editing.
    if (auto *edit = qobject_cast<QLineEdit *>(object); edit && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && edit->text().isEmpty())
            return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
