/*
 * Draws a category row by hand and supplies its title editor. Painting works from right to left:
 * the dot is placed at the right edge, the badge is measured against the dot, and the title gets
 * the width that remains. Entry, title and badge come from CategoryListModel, reached through the
 * index. When editing ends, the text goes back through the model's setData, so the delegate stores
 * nothing itself.
 */
#include "tasks/categories/CategoryRowDelegate.h"

#include "platform/Localization.h"
#include "store/EntityCategory.h"
#include "tasks/categories/CategoryListModel.h"
#include "tasks/table/TaskRowPresenter.h"
#include "uikit/fields/TextFieldDoubleClick.h"
#include "uikit/style/ImageAdditions.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"
#include "uikit/views/ShownText.h"

#include <QLineEdit>
#include <QPainter>

namespace
{
// Null when the index is invalid or belongs to another kind of model, so callers test the result
// before asking for an entry.
const CategoryListModel *categories(const QModelIndex &index)
{
    return qobject_cast<const CategoryListModel *>(index.model());
}
} // namespace

bool CategoryRowDelegate::largeDot(const QModelIndex &index)
{
    const CategoryListModel *m = categories(index);
    const CategoryEntry *e = m ? m->entryAt(index.row()) : nullptr;
    if (!e)
        return false;
    if (e->kind == CategoryEntry::Category)
        return e->category && e->category->defaultCategory();
    if (e->kind == CategoryEntry::None)
        return !EntityCategory::getCustom();
    return false;
}

QSize CategoryRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // An option without a laid-out rectangle has no width, so 100 stands in; the height is fixed
    // either way.
    return QSize(option.rect.width() > 0 ? option.rect.width() : 100, RowHeight);
}

void CategoryRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    const CategoryListModel *m = categories(index);
    const CategoryEntry *e = m ? m->entryAt(index.row()) : nullptr;
    if (!e)
        return;
    QPainter &p = *painter;
    p.save();
    const QRect r = option.rect;
    p.fillRect(r, (option.state & QStyle::State_Selected) ? QMColor::selectedRow() : QColor(Qt::white));
    // QRect::bottom() is the last pixel row inside the rectangle, so the divider lies within the
    // row. It starts at the title's left edge, 13 in.
    p.fillRect(QRect(r.left() + 13, r.bottom(), r.width() - 13, 1), QMColor::divider());

    const QColor colour = e->kind == CategoryEntry::Category ? TaskRowPresenter::categoryColor(e->category)
                          : e->kind == CategoryEntry::None   ? QMColor::colorNone()
                                                             : m->newColour();
    const bool large = largeDot(index);
    const QPixmap dot = large ? ImageAdditions::drawImageCategory(QSizeF(12, 12), colour)
                              : ImageAdditions::drawImageCircle(QSizeF(8, 8), colour);
    const QSizeF dotSize = dot.deviceIndependentSize();
    // QRect::right() is one less than the true edge, hence the + 1. In a row 300 wide at x 0, the
    // small dot starts at 300 - 8 - 11 = 281 and the large one at 277, so both end 11 from the
    // edge.
    const int dotX = r.right() + 1 - int(dotSize.width()) - 11;
    p.drawPixmap(QPointF(dotX, r.y() + (r.height() - dotSize.height()) / 2), dot);

    // Without a badge the title may run up to the dot.
    int badgeX = dotX;
    const int badge = m->badgeAt(index.row());
    if (badge > 0) {
        const QFont font = QMFont::SFUIDisplayRegular12();
        const QString text = QString::number(badge);
        const int w = QFontMetrics(font).horizontalAdvance(text) + 2;
        // The 4 makes up for the large dot being 12 wide instead of 8, which keeps the badges of
        // categories in one column: in a 300-wide row, 281 - 11 - w and 277 - 11 - w + 4 both give
        // 270 - w.
        badgeX = dotX - 11 - w + (large && e->kind == CategoryEntry::Category ? 4 : 0);
        p.setFont(font);
        p.setPen(QMColor::standartTextGrayColor());
        p.drawText(QRect(badgeX, r.y(), w, r.height()), Qt::AlignRight | Qt::AlignVCenter, text);
    }
    const bool grey = e->kind == CategoryEntry::None ||
                      (e->kind == CategoryEntry::Category && !CategoryList::isCustom(e->category));
    p.setFont(QMFont::SFUIDisplayRegular14());
    p.setPen(grey ? QMColor::standartTextGrayColor() : QMColor::standartTextColor());
    // The title starts 13 in and ends 11 before badgeX. The width is held at 0 or more for rows
    // too narrow for any title.
    const QRect title(r.x() + 13, r.y(), std::max(0, badgeX - 24 - r.x()), r.height());
    // titleAt is empty for the new entry, so its prompt is supplied here.
    const QString text =
        e->kind == CategoryEntry::New ? QMLocalized("New Category") : m->titleAt(index.row());
    if (e->kind == CategoryEntry::New)
        p.setPen(QMColor::standartTextGrayColor());
    p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
               ShownText::elided(text, p.font(), Qt::ElideRight, title.width()));
    p.restore();
}

QWidget *CategoryRowDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                           const QModelIndex &index) const
{
    auto *edit = new TextFieldDoubleClick(parent);
    edit->setObjectName(QStringLiteral("categoryTitleEditor"));
    edit->setFont(QMFont::SFUIDisplayRegular14());
    edit->setFrame(false);
    const CategoryListModel *m = categories(index);
    const CategoryEntry *e = m ? m->entryAt(index.row()) : nullptr;
    if (e && e->kind == CategoryEntry::New)
        edit->setPlaceholderText(QMLocalized("New Category"));
    // Runs last, so the hook receives a field whose font and placeholder are already set.
    if (m_titleFieldMade)
        m_titleFieldMade(edit);
    return edit;
}

void CategoryRowDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // The new row's text is empty, which lets the placeholder show.
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        edit->setText(index.data(Qt::EditRole).toString());
}

void CategoryRowDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                       const QModelIndex &index) const
{
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        model->setData(index, edit->text(), Qt::EditRole);
}

void CategoryRowDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                               const QModelIndex &) const
{
    const QRect r = option.rect;
    // In a 40-high row the field is 24 high. Its right edge stays 70 short of the row's, leaving
    // the badge and dot uncovered: a 300-wide row gives a field from 10 to 230.
    editor->setGeometry(r.x() + 10, r.y() + 8, std::max(0, r.width() - 80), r.height() - 16);
}
