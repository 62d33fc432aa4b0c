/*
 * Shows the table from which existing tasks are attached to a record, with a search field above
 * and a Done button below. The rows, the choice and the saving live in AddCurrentTasksList; the
 * model keeps no copy and reads that list by reference through item roles, which the delegate
 * paints. So a change goes to the list first and is then announced through the model: a reset when
 * the rows differ, a repaint when only the marks do. open() creates the window, gives it its
 * record and shows it; a long list starts with its first rows and is filled in by a timer.
 */
#include "tasks/AddCurrentTasksWindow.h"

#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "shell/main_window/ScreenHost.h"
#include "store/EntityTask.h"
#include "uikit/fields/QMButton.h"
#include "uikit/fields/QMSearchField.h"
#include "uikit/style/ImageRegistry.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"
#include "uikit/views/ListRowDelegate.h"
#include "uikit/views/ShownText.h"
#include "uikit/views/TableViewExtended.h"

#include <QAbstractListModel>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

// The rows of the list's data: a header or a task with its mark.
class AddCurrentTasksWindow::Model : public QAbstractListModel
{
public:
    enum Role { HeaderRole = Qt::UserRole + 1, ChosenRole };

    explicit Model(const AddCurrentTasksList &list, QObject *parent)
        : QAbstractListModel(parent), m_list(list)
    {
    }

    int rowCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : int(m_list.data().size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_list.data().size())
            return {};
        const AddCurrentTasksList::Entry &e = m_list.data()[index.row()];
        switch (role) {
        case Qt::DisplayRole:
            return e.task ? e.task->title() : e.header;
        case HeaderRole:
            return !e.task;
        case ChosenRole:
            return e.task && m_list.isChosen(e.task);
        case Qt::SizeHintRole:
            return QSize(0, e.task ? kTaskRowHeight : kHeaderRowHeight);
        default:
            return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // Headers cannot be selected.
        if (index.data(HeaderRole).toBool())
            return Qt::ItemIsEnabled;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }
    // Nothing happens between the two calls because the list has already replaced its data. The
    // reset makes the view forget its old rows and ask for the new count, which may be smaller
    // after a search.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }
    // Covers every row, not just the clicked one, since a toggle also changes other listed tasks
    // with the same calendar identifier. The guard keeps an empty list from producing an invalid
    // last index of -1.
    void marksChanged()
    {
        if (rowCount({}) > 0)
            emit dataChanged(index(0), index(rowCount({}) - 1), {ChosenRole});
    }

private:
    const AddCurrentTasksList &m_list;
};

namespace
{
// Task rows: the title and the mark, a divider along the bottom, selection
// as a plain fill; headers: Medium 16 on the selected-row fill.
class RowDelegate : public ListRowDelegate
{
public:
    explicit RowDelegate(QObject *parent)
        : ListRowDelegate(AddCurrentTasksWindow::Model::HeaderRole,
                          Look{0, 0, QMColor::selectedRow(), QMargins(20, 0, 20, 0), QMColor::divider(),
                               QMColor::selectedRow()},
                          parent)
    {
    }

protected:
    void paintItem(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRect r = option.rect;
        const QString text = index.data(Qt::DisplayRole).toString();
        const bool chosen = index.data(AddCurrentTasksWindow::Model::ChosenRole).toBool();
        const QPixmap mark = ImageRegistry::pixmap(chosen ? QStringLiteral("current_selected")
                                                          : QStringLiteral("current_notselected"));
        // A missing image still reserves 18 by 18, so the title is elided at a sensible width even
        // when no mark is drawn.
        const QSizeF markSize = mark.isNull() ? QSizeF(18, 18) : mark.deviceIndependentSize();
        const QRectF markRect(r.right() - 20 - markSize.width(), r.center().y() - markSize.height() / 2,
                              markSize.width(), markSize.height());
        if (!mark.isNull())
            p->drawPixmap(markRect.topLeft(), mark);
        p->setFont(QMFont::SFUIDisplayRegular14());
        p->setPen(QMColor::standartTextColor());
        // The 30 is the left inset of 20 plus a gap of 10 before the mark. In a row 380 wide
        // starting at 0 with an 18 wide mark, the mark begins at 379 - 20 - 18 = 341 and the text
        // gets 311, running from 20 to 331.
        const QRect textRect(r.left() + 20, r.top(), int(markRect.left()) - r.left() - 30, r.height());
        p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                    ShownText::elided(text, p->font(), Qt::ElideRight, textRect.width()));
    }
};
} // namespace

AddCurrentTasksWindow::AddCurrentTasksWindow(QWidget *parent) : GeneralWindow(parent)
{
    setObjectName(QStringLiteral("addCurrentTasksWindow"));
    // Closing destroys the window, which is why open() holds it in a QPointer that turns null by
    // itself.
    setAttribute(Qt::WA_DeleteOnClose);
    QWidget *content = setUpTitleBar();
    setTitleToolBar(QMLocalized("Add current Task"));
    setWindowTitle(QMLocalized("Add tasks"));

    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 12, 20, 16);
    column->setSpacing(12);
    m_search = new QMSearchField(content);
    m_search->setObjectName(QStringLiteral("searchFieldTitle"));
    column->addWidget(m_search);

    m_table = new TableViewExtended(content);
    m_table->setObjectName(QStringLiteral("tableViewAddCurrentTasks"));
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows are laid out in batches: the first ones paint before the rest of
    // a long list is measured.
    m_table->setLayoutMode(QListView::Batched);
    m_table->setBatchSize(200);
    m_table->setStyleSheet(QString()); // a plain white table
    m_table->viewport()->setAutoFillBackground(true);
    m_model = new Model(m_list, this);
    m_table->setModel(m_model);
    m_table->setItemDelegate(new RowDelegate(m_table));
    column->addWidget(m_table, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *done = new QMButton(QMLocalized("Done"), content);
    done->setObjectName(QStringLiteral("buttonDone"));
    done->setTitleColor(QMColor::standartTextColor());
    m_buttonDone = done;
    buttons->addWidget(done);
    column->addLayout(buttons);

    connect(m_table, &TableViewExtended::rowClicked, this, &AddCurrentTasksWindow::clickRow);
    // Searching also waits for an order still being made, so the filter runs over all offered
    // tasks and not just the first rows.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_list.search(text);
        reloadTable();
    });
    connect(m_buttonDone, &QPushButton::clicked, this, &AddCurrentTasksWindow::clickButtonDone);
    setFixedSize(420, 560);
}

AddCurrentTasksWindow::~AddCurrentTasksWindow() = default;

QLineEdit *AddCurrentTasksWindow::searchFieldTitle() const
{
    return m_search;
}

void AddCurrentTasksWindow::setObject(Record *object)
{
    m_list.setObject(object);
    // A long list shows its first rows at once; the rest follow as soon as
    // the whole order is made.
    m_list.getFirstData(kFirstRows);
    reloadTable();
    if (!m_list.isOrderComplete()) {
        auto *poll = new QTimer(this);
        poll->setInterval(10);
        // The first tick only starts the ordering and returns false; later ticks ask whether it is
        // ready without blocking the interface. If a search has completed the order in between,
        // the next tick gets true at once and ends the polling. The timer is a child of the
        // window, so closing early stops it too.
        connect(poll, &QTimer::timeout, this, [this, poll] {
            if (!m_list.completeOrder(false))
                return;
            poll->deleteLater();
            // The reset would send the view back to the top. The rows shown so far also begin the
            // whole order, so the old offset lands on the same tasks.
            const int top = m_table->verticalScrollBar()->value();
            reloadTable();
            m_table->verticalScrollBar()->setValue(top);
        });
        poll->start();
    }
}

void AddCurrentTasksWindow::reloadTable()
{
    m_model->reset();
}

void AddCurrentTasksWindow::clickRow(int row)
{
    m_list.toggle(row);
    m_model->marksChanged();
}

void AddCurrentTasksWindow::clickButtonDone()
{
    // The tasks are reassigned before the notification goes out, so an observer that reads the
    // record's tasks already sees the new choice.
    m_list.done();
    NotificationCenter::defaultCenter().post(QStringLiteral("AddCurrentTasksWindowDone"));
    close();
}

AddCurrentTasksWindow *AddCurrentTasksWindow::open(QPointer<AddCurrentTasksWindow> &kept, Record *object,
                                                   const std::function<void(QWidget *)> &registered)
{
    // A window still on screen is only brought to the front: it keeps the record and the unsaved
    // choice it has, and `object` is not applied.
    if (kept && kept->isVisible()) {
        kept->raise();
        kept->activateWindow();
        return kept;
    }
    if (kept)
        kept->deleteLater();
    kept = new AddCurrentTasksWindow;
    kept->setObject(object);
    (registered ? registered : &ScreenHost::registerWindow)(kept);
    // The fixed size set in the constructor makes rect() final before the window is shown. With
    // 1920 by 1080 available at the origin, the centre (959, 539) less (209, 279) puts the corner
    // at (750, 260).
    if (QScreen *screen = QGuiApplication::primaryScreen())
        kept->move(screen->availableGeometry().center() - kept->rect().center());
    kept->show();
    kept->raise();
    kept->activateWindow();
    return kept;
}
