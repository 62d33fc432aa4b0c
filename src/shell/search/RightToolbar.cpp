#include "shell/search/RightToolbar.h"

#include "platform/Delayed.h"
#include "platform/NotificationCenter.h"
#include "platform/objectstore/Record.h"
#include "shell/app/AppDelegate.h"
#include "shell/main_window/MainWindowController.h"
#include "shell/search/SearchRouter.h"
#include "uikit/chrome/ChengedToolBar.h"
#include "uikit/chrome/FramelessWindow.h"
#include "uikit/fields/CustomSearchField.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMGradient.h"

#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityNote.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

namespace
{

template <class T> bool take(const QVariant &v, Record **out)
{
    if (v.metaType() != QMetaType::fromType<T *>())
        return false;
    *out = v.value<T *>();
    return true;
}

// Records travel as pointers to their own class; anything else is no record.
Record *foundRecord(const QVariant &v)
{
    Record *r = nullptr;
    take<Record>(v, &r) || take<EntityTask>(v, &r) || take<EntityContacts>(v, &r) ||
        take<EntityCompany>(v, &r) || take<EntityProject>(v, &r) || take<EntityNote>(v, &r);
    return r;
}

} // namespace

RightToolbar::RightToolbar(QWidget *parent) : QWidget(parent)
{
    FramelessWindow::setDragArea(this);
    m_field = new CustomSearchField(this);
    m_field->setObjectName(QStringLiteral("mainSearchField"));
    m_field->setExtendedDelegate(this);
    connect(m_field, &QLineEdit::textEdited, this, &RightToolbar::controlTextDidChange);
    m_field->installEventFilter(this);
    // The results' popover is not part of the window's first frame: it is
    // made once the launch's event loop runs (or at the first use before).
    Delayed::perform(this, 0, [this] { popoverSearchViewController(); });

    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.observe(QStringLiteral("ClickTableSearch"), this,
                   [this](const Notification &n) { searchSelectItem(foundRecord(n.object)); });
    center.observe(QStringLiteral("SearchQuillmate"), this,
                   [this](const Notification &) { searchQuillmate(); });
}

RightToolbar::~RightToolbar() = default;

SearchResults *RightToolbar::popoverSearchViewController() const
{
    if (!m_results && SearchResults::factory)
        m_results = SearchResults::factory();
    return m_results.get();
}

void RightToolbar::setChengedToolBar(ChengedToolBar *slot)
{
    m_slot = slot;
    if (m_slot)
        m_slot->setParent(this);
    resizeEvent(nullptr);
}

void RightToolbar::resizeEvent(QResizeEvent *)
{
    const int fieldHeight = m_field->sizeHint().height();
    const int fieldWidth = qMin(FieldWidth, qMax(120, width() / 3));
    const int margin = 12;
    m_field->setGeometry(width() - margin - fieldWidth, (height() - fieldHeight) / 2, fieldWidth,
                         fieldHeight);
    if (m_slot)
        m_slot->setGeometry(0, 0, qMax(0, m_field->x() - margin), height() - 1);
}

RightToolbar::Selection RightToolbar::selection() const
{
    return {m_field->cursorPosition(), m_field->selectionStart(), m_field->selectionLength()};
}

void RightToolbar::showResults(const Selection &keep)
{
    m_results->showPopover(m_field);
    // The popover may have taken the keyboard: the field gets it back with
    // its caret and selection where they were.
    if (QWidget *w = m_field->window(); w && w->isVisible() && QApplication::activeWindow() != w) {
        w->activateWindow();
        // Now, not when the window system gets round to it: the next key
        // typed must reach the field.
        QApplication::setActiveWindow(w);
    }
    m_field->setFocus(Qt::OtherFocusReason);
    if (keep.start >= 0 && keep.length > 0)
        m_field->setSelection(keep.start, keep.length);
    else
        m_field->setCursorPosition(keep.cursor);
}

void RightToolbar::controlTextDidChange()
{
    if (!popoverSearchViewController())
        return;
    const Selection keep = selection();
    if (!m_results->isPopoverShown())
        showResults(keep);
    // Every change runs the search again: no delay, no minimum length.
    m_results->changeFileterString(m_field->text());
}

void RightToolbar::searchFieldDidMouseClickked(CustomSearchField *field)
{
    // Shows the last results again; the search is not run again.
    if (!popoverSearchViewController() || field != m_field || m_field->text().isEmpty() ||
        m_results->isPopoverShown())
        return;
    showResults(selection());
}

MainWindowController *RightToolbar::mainWindow() const
{
    if (auto *w = qobject_cast<MainWindowController *>(window()))
        return w;
    return AppDelegate::shared() ? AppDelegate::shared()->mainWindow() : nullptr;
}

void RightToolbar::searchSelectItem(Record *record)
{
    SearchRouter::show(mainWindow(), record);
}

void RightToolbar::searchQuillmate()
{
    if (QWidget *w = window()) {
        if (w->isMinimized())
            w->showNormal();
        w->show();
        w->raise();
    }
    m_field->setFocus(Qt::ShortcutFocusReason);
}

bool RightToolbar::eventFilter(QObject *watched, QEvent *event)
{
    // The keyboard in the field: typing comes next, and its first key
    // shows the popover.
    if (watched == m_field && event->type() == QEvent::FocusIn && popoverSearchViewController() &&
        !m_results->isPopoverShown())
        m_results->preparePopover(m_field);
    if (watched == m_field && event->type() == QEvent::FocusOut && m_results && m_results->isPopoverShown()) {
        // The focus moved on inside the window (Tab, a click on another
        // control): the results no longer cover what it went to. A window
        // or pop-up taking the keyboard a moment leaves them open.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            m_results->closePopover();
        return QWidget::eventFilter(watched, event);
    }
    if (watched != m_field || event->type() != QEvent::KeyPress || !m_results || !m_results->isPopoverShown())
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    switch (key->key()) {
    case Qt::Key_Down:
        return m_results->selectNext(1);
    case Qt::Key_Up:
        return m_results->selectNext(-1);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return m_results->openSelected();
    case Qt::Key_Escape:
        // A selected result lets go first; the next Escape clears the text.
        return m_results->leaveResults();
    default:
        return false;
    }
}

void RightToolbar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF r = rect();
    p.save();
    p.fillRect(r, QBrush(QMGradient::toolBar().at(r, 90)));
    p.restore();
    p.save();
    p.fillRect(r, QColor(255, 255, 255, int(0.85 * 255)));
    p.restore();
    // The bottom edge: the divider with a faint shadow under it.
    p.save();
    p.fillRect(QRectF(r.left(), r.bottom() - 1, r.width(), 1), QColor(184, 182, 182, int(0.3 * 255)));
    p.fillRect(QRectF(r.left(), r.bottom() - 2, r.width(), 1), QMColor::divider());
    p.restore();
}
