#pragma once

#include <QStyledItemDelegate>
#include <QWidget>

class QLineEdit;
class QListView;
class QPushButton;

// The content of a pick list's popover: search field and "Mark all" on top,
// the list of records with check marks, "Done" at the bottom.
class PopUpViewController : public QWidget {
    Q_OBJECT
public:
    explicit PopUpViewController(QWidget *parent = nullptr);

    QLineEdit *searchFieldTitle() const { return m_search; }
    QPushButton *buttonMarkAll() const { return m_markAll; }
    // The list; its rows come from the pop-up's PickListModel.
    QListView *tableViewData() const { return m_table; }
    QPushButton *buttonDone() const { return m_done; }

    // "Unmark all" while everything is marked, else "Mark all".
    void buttonMarkSetTitle(bool selectedAll);
    // Lays the content out for the popover's size.
    void sizing(const QSize &size);

signals:
    // A key the search field and the list left unhandled.
    void unhandledKey(QKeyEvent *event);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLineEdit *m_search;
    QPushButton *m_markAll;
    QListView *m_table;
    QPushButton *m_done;
};

// One row of the list: colour dot, title, check mark and a divider line.
class PopoverTableCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
