/*
 * Runs a pop-up control whose popover offers a list of records to check. A press loads the
 * records, opens m_list with the current selection and shows the popover; clicks and searches
 * change m_list first and then refresh the model and the mark button. Done passes the checked
 * records to the delegate, while m_selectedAll already follows each click. Unhandled keys leave
 * the popover through the notification centre and come back to the same control, which closes on
 * Escape or forwards them to its window.
 */
#include "uikit/controls/QMPopUp.h"

#include "platform/NotificationCenter.h"
#include "uikit/controls/PickListModel.h"
#include "uikit/controls/PopUpViewController.h"
#include "uikit/popover/Popover.h"
#include "uikit/views/ShownText.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMap>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <cmath>

// Lets the event pointer travel inside a QVariant, as the key notification needs.
Q_DECLARE_METATYPE(QKeyEvent *)

namespace {

QMap<PickListKind, PickListLoaders::Loader> &loaders()
{
    // Created on first use, so a loader can be registered during static initialisation, whatever
    // the order of the source files.
    static QMap<PickListKind, PickListLoaders::Loader> map;
    return map;
}

const QString kKeyDown = QStringLiteral("KeyDown");

} // namespace

void PickListLoaders::set(PickListKind kind, Loader loader) { loaders().insert(kind, std::move(loader)); }

QList<PickItem> PickListLoaders::load(PickListKind kind)
{
    const auto it = loaders().constFind(kind);
    // A kind without a loader, or with an empty one, gives an empty list instead of a failed call.
    return it == loaders().constEnd() || !*it ? QList<PickItem>() : (*it)();
}

QMPopUp::QMPopUp(PickListKind kind, QWidget *parent) : QMPopUpUI(parent), m_kind(kind)
{
    setObjectName(QStringLiteral("pickListPopUp"));
    // The model works on m_list through a pointer, so after a change to the list it must be told
    // to reload or which row changed.
    m_model = new PickListModel(&m_list, this);
    NotificationCenter::defaultCenter().observe(kKeyDown, this, [this](const Notification &n) {
        // Each pop-up observes the same notification name, so one posted for another pop-up has to
        // be dropped here.
        if (n.userInfo.value(QStringLiteral("popUp")).value<QObject *>() != this || !isPopoverShown())
            return;
        QKeyEvent *event = n.object.value<QKeyEvent *>();
        if (!event)
            return;
        if (event->key() == Qt::Key_Escape) {
            closePopover();
            return;
        }
        if (QWidget *w = window()) {
            // The original event is still being delivered to the popover's content, so the window
            // gets a copy of its own.
            QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text());
            QApplication::sendEvent(w, &copy);
        }
    });
}

void QMPopUp::makePopover()
{
    // Popover and content are used as a pair. If just one is left, the old popover is cut off from
    // this object and deleted later, and both are built anew.
    if (m_popover && m_controller)
        return;
    if (m_popover) {
        m_popover->disconnect(this);
        m_popover->deleteLater();
    }
    m_popover = new Popover(this);
    m_popover->setBackgroundColor(QColor(250, 250, 250, 245));
    m_controller = new PopUpViewController;
    m_popover->setContentWidget(m_controller);
    m_popover->setContentSize(m_sizePopover);

    connect(m_controller->buttonDone(), &QPushButton::clicked, this, &QMPopUp::clickDone);
    connect(m_controller->buttonMarkAll(), &QPushButton::clicked, this, &QMPopUp::clickButtonMarkAll);
    m_controller->tableViewData()->setModel(m_model);
    connect(m_controller->tableViewData(), &QListView::clicked, this,
            [this](const QModelIndex &index) { clickRow(index.row()); });
    connect(m_controller->searchFieldTitle(), &QLineEdit::textChanged, this, &QMPopUp::searchChanged);
    // Keys the list leaves unhandled go out as "KeyDown", marked as this
    // pop-up's; only this pop-up passes them on, to its own window.
    connect(m_controller, &PopUpViewController::unhandledKey, this, [this](QKeyEvent *event) {
        NotificationCenter::defaultCenter().post(kKeyDown, QVariant::fromValue(event),
                                                 {{QStringLiteral("popUp"), QVariant::fromValue<QObject *>(this)}});
    });
    // A click on the control while its list is open closes the list.
    connect(m_popover, &Popover::anchorPressed, this, [this] {
        if (m_delegate)
            m_delegate->toPopUpMouseDown(this);
    });
}

Popover *QMPopUp::contentPopover() const
{
    const_cast<QMPopUp *>(this)->makePopover();
    return m_popover;
}

PopUpViewController *QMPopUp::controller() const
{
    const_cast<QMPopUp *>(this)->makePopover();
    return m_controller;
}

QMPopUp::~QMPopUp()
{
    // Disconnecting first keeps signals sent while the popover is being deleted from reaching a
    // half-destroyed pop-up.
    if (m_popover) {
        m_popover->disconnect(this);
        delete m_popover;
    }
}

bool QMPopUp::isPopoverShown() const { return m_popover && m_popover->isShown(); }

void QMPopUp::mousePressEvent(QMouseEvent *event)
{
    QMPopUpUI::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || m_isNotShowing)
        return;
    // The delegate may delete this pop-up during the call, so the guard is tested before a member
    // is touched again.
    QPointer<QMPopUp> self(this);
    if (m_delegate)
        m_delegate->toPopUpMouseDown(this);
    if (!self)
        return;
    if (isPopoverShown()) {
        closePopover();
        return;
    }
    showPopover();
}

void QMPopUp::showPopover()
{
    makePopover();
    // The list must be filled before reloadList below, which refreshes the model and takes the
    // button's title from it.
    m_list.open(PickListLoaders::load(m_kind), m_selectedItems, m_selectedAll);
    // Every opening starts with an empty search, so the rows match the list.
    m_controller->searchFieldTitle()->blockSignals(true);
    m_controller->searchFieldTitle()->clear();
    m_controller->searchFieldTitle()->blockSignals(false);
    m_controller->sizing(m_sizePopover);
    m_popover->setContentSize(m_sizePopover);
    reloadList();
    // Under the button, below the click: a list opened at the pointer
    // itself covered the lower half of the button's own title.
    QPoint at = mapFromGlobal(QCursor::pos());
    // On a control 120 wide and 24 high, a click at x 30 opens the list at (30, 24); with the
    // pointer elsewhere it opens at the middle, (60, 24).
    at = QPoint(rect().contains(at) ? at.x() : width() / 2, height());
    m_popover->showAtPoint(at, this);
    m_controller->searchFieldTitle()->setFocus(Qt::PopupFocusReason);
}

void QMPopUp::closePopover()
{
    if (m_popover)
        m_popover->closePopover();
}

void QMPopUp::reloadList()
{
    makePopover();
    QListView *table = m_controller->tableViewData();
    // Read before the reload and put back after it, so that marking all does not lose the user's
    // place; the scroll bar limits the value to its range.
    const int scroll = table->verticalScrollBar() ? table->verticalScrollBar()->value() : 0;
    m_model->reload();
    if (table->verticalScrollBar())
        table->verticalScrollBar()->setValue(scroll);
    m_controller->buttonMarkSetTitle(m_list.selectedAll());
}

void QMPopUp::clickRow(int row)
{
    // Has to be read before the click, which may change it; the title, and with it the layout, is
    // then touched only on a real change.
    const bool wasAll = m_list.selectedAll();
    m_list.clickRow(row);
    m_selectedAll = m_list.selectedAll();
    // Only the row's check changed, unless "Unmark all" went back to "Mark all".
    m_model->rowChanged(row);
    if (wasAll != m_selectedAll && m_controller)
        m_controller->buttonMarkSetTitle(m_selectedAll);
}

void QMPopUp::clickButtonMarkAll()
{
    m_list.clickMarkAll();
    m_selectedAll = m_list.selectedAll();
    // Marking all can change many rows at once, so the whole list is reloaded rather than a single
    // row.
    reloadList();
}

void QMPopUp::searchChanged(const QString &text)
{
    m_list.search(text);
    reloadList();
}

void QMPopUp::clickDone()
{
    // Collected before the delegate runs, since it may delete this pop-up; the popover is closed
    // only if the pop-up survived.
    const QList<QVariant> selected = m_list.checkedRecords();
    QPointer<QMPopUp> self(this);
    if (m_delegate)
        m_delegate->toPopUpSelected(this, selected);
    if (self)
        closePopover();
}

void QMPopUp::setWidth(int width) { resize(std::max(0, width), height()); }

void QMPopUp::sizeToFit()
{
    if (!parentWidget())
        return;
    const int titleWidth = int(std::ceil(ShownText::advance(title(), titleFont(), ShownText::WidestLine)));
    int w = titleWidth + 28;
    if (!image().isNull())
        w += height() + 18;
    // The width stops 15 short of the parent's right edge. A title of 61.2 rounds up to 62 and
    // needs 90, or 132 with an image at height 24; at x 200 in a parent 300 wide it is cut to 85.
    w = std::min(w, parentWidget()->width() - x() - 15);
    setWidth(w);
}

void QMPopUp::sizeToFitMax(int maximum)
{
    const int titleWidth = int(std::ceil(ShownText::advance(title(), titleFont(), ShownText::WidestLine)));
    // The maximum limits the title part alone, and the image's share comes on top: with a maximum
    // of 80, that title and image give 80 + 42 = 122.
    int w = std::min(titleWidth + 28, maximum);
    if (!image().isNull())
        w += height() + 18;
    setWidth(w);
}
