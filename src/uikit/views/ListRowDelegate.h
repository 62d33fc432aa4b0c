#pragma once

#include <QColor>
#include <QMargins>
#include <QStyledItemDelegate>

// Base of the delegates that paint a record list: every row is a section
// header (the model answers true for the header role) or an item. The base
// paints the header band and its title, the divider under every row and,
// if asked, the selection fill; a subclass paints its items.
class ListRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    struct Look {
        int headerHeight = 0; // 0: the model's size hint
        int itemHeight = 0;   // 0: the model's size hint
        QColor headerFill;
        QMargins headerText;  // the title's insets in the header band
        QColor divider;       // a 1 px line along the bottom of every row
        QColor selectionFill; // invalid: a selected item is not filled
    };

    ListRowDelegate(int headerRole, const Look &look, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const final;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    bool isHeader(const QModelIndex &index) const { return index.data(m_headerRole).toBool(); }
    const Look &look() const { return m_look; }

    // Draws the text on one line, isolated and cut with an ellipsis to the
    // rectangle's width (RowText; plain text: titles are outside input).
    static void drawElidedText(QPainter *painter, const QRect &rect, const QString &text,
                               Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

protected:
    // Paints an item's own content over its fill and divider; the painter's
    // state is restored afterwards.
    virtual void paintItem(QPainter *painter, const QStyleOptionViewItem &option,
                           const QModelIndex &index) const = 0;
    // Paints a header's title (Medium 16, the standard text colour).
    virtual void paintHeaderTitle(QPainter *painter, const QRect &rect, const QString &title) const;

private:
    int m_headerRole;
    Look m_look;
};
