#pragma once

#include <QStyledItemDelegate>
#include <functional>

class TextFieldDoubleClick;

// Paints the 40-pt rows of the categories table: title (grey for standard
// categories and "None"), badge, and the dot: 12 pt for the default (for
// "None" when no category is the default), else an 8-pt circle. Its editor
// is the row's title field, with the "New Category" placeholder on the new
// row.
class CategoryRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int RowHeight = 40;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    // Whether the row shows the large dot.
    static bool largeDot(const QModelIndex &index);

    // Runs on every title field made (the screen becomes its delegate).
    void setTitleFieldMade(std::function<void(TextFieldDoubleClick *)> made)
    {
        m_titleFieldMade = std::move(made);
    }

private:
    std::function<void(TextFieldDoubleClick *)> m_titleFieldMade;
};
