#pragma once

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QPoint>
#include <QPointer>

class PopUpMenuModel;
class QListView;

// The list a pop-up button opens: a window of its own over the button, as a
// menu opens, with one row per entry of a PopUpMenuModel. The view makes and
// paints only the rows in sight. The pointer (or Up, Down and typed letters)
// marks an item; a click on it, a release after dragging onto it, or Return
// chooses it and closes the list. Escape, or a click outside, closes it
// without a choice; a click on the button that opened it only closes it.
class PopUpMenuList : public QFrame
{
    Q_OBJECT
public:
    // Rows of at most this many entries are measured for the list's width;
    // a longer title is elided.
    static constexpr int kMeasuredRows = 500;

    explicit PopUpMenuList(QWidget *anchor);

    PopUpMenuModel *model() const { return m_model; }
    QListView *view() const { return m_view; }

    QFont itemFont() const { return m_font; }
    void setItemFont(const QFont &font);
    QColor itemTextColor() const { return m_textColor; }
    void setItemTextColor(const QColor &color) { m_textColor = color; }

    // Opens with its top left at pos (global coordinates), moved to stay on
    // that screen, the checked row marked and in sight.
    void popup(const QPoint &globalPos);
    // Opens over the button that shows the chosen item: the checked row's
    // title exactly over the button's text (textRect, in the anchor's
    // coordinates); where that does not fit on the screen, or nothing is
    // checked, wholly below the anchor (or wholly above it when below is
    // too short). The button's text is never cut by the list's edge.
    void popupOver(const QRect &textRect);
    // Where popupOver puts a list of that size whose checked row lies at
    // rowTop, rowHeight high (rowTop < 0: nothing checked), for a button at
    // anchor with its text at text (all global), on the screen's avail.
    static QRect placeOver(QSize size, int rowTop, int rowHeight, const QRect &anchor, const QRect &text,
                           const QRect &avail);
    // The x of a row's title within the list (the list's margin included).
    static int titleX();
    // As popup, then waits until the list closes: the row chosen, or -1.
    int exec(const QPoint &globalPos);
    // Chooses row: an item is reported and the list closes; a heading, a
    // separator or a row outside the list changes nothing.
    void choose(int row);

    int rowHeight() const;
    int separatorHeight() const { return 9; }
    // The size the list takes for its entries, before the screen limits it.
    QSize preferredSize() const;

signals:
    void chosen(int row);
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    // Keys sent to the list's window go to its view.
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Return, Enter and Space choose the marked item; Escape closes; Home
    // and End mark the first and last item.
    bool handleKey(QKeyEvent *event);
    // The first choosable row from row on, going by step; -1 when none.
    int choosableFrom(int row, int step) const;
    // Marks row as the current item (-1: nothing changes).
    void mark(int row);
    // Sizes, moves and shows the list at geometry, the checked row marked
    // and in sight.
    void showAt(const QRect &geometry);
    // The top of the row within the list (the list's margin included).
    int rowTop(int row) const;

    QPointer<QWidget> m_anchor;
    PopUpMenuModel *m_model;
    QListView *m_view;
    QFont m_font;
    QColor m_textColor;
    // Where the pointer was when the list opened; a release chooses only
    // after a press in the list or a drag away from there.
    QPoint m_openedAt;
    // Where the pointer was at the last move the list saw.
    QPoint m_lastPointer;
    bool m_releaseChooses = false;
    bool m_forwardingKey = false;
};
