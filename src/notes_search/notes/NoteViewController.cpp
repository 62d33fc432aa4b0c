/*
 * Fills the Notes list from the store and opens the note panel for a row the user picks. A click
 * arrives through rowClicked; a move by key is recognised by eventFilter, which raises m_keyMove
 * so that the selection change that follows counts as the user's. Both end in userPicked, which
 * hands the record to selectRecord of the base class. A new note is composed in its own
 * WindowAddNewNote, which reports a stored note by notification instead of calling back.
 */
#include "notes_search/notes/NoteViewController.h"

#include "contacts/RecordListModel.h"
#include "notes_search/notes/DetailNonteViewController.h"
#include "notes_search/notes/WindowAddNewNote.h"
#include "platform/Localization.h"
#include "platform/objectstore/ObjectStore.h"
#include "shell/DataConteiner.h"
#include "shell/main_window/ListRegistry.h"
#include "shell/main_window/ScreenHost.h"
#include "store/DBWorker.h"
#include "store/EntityNote.h"
#include "uikit/controls/ToolBarButton.h"
#include "uikit/style/QMFont.h"
#include "uikit/views/FlippedView.h"
#include "uikit/views/TableViewExtended.h"

#include <QKeyEvent>
#include <QPushButton>

namespace
{
constexpr int kTopViewHeight = 36;

// Home and Page Down answer true, while a letter, Left or Tab answers false, so a selection change
// after those is not taken as a pick.
bool movesSelection(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}
} // namespace

void NoteViewController::install()
{
    ListRegistry::registerList(QStringLiteral("Notes"), [](QWidget *parent, EntityContactGroup *) {
        return new NoteViewController(parent);
    });
}

NoteViewController::NoteViewController(QWidget *parent) : RecordListTab(parent)
{
    setObjectName(QStringLiteral("noteViewController"));
    table()->setObjectName(QStringLiteral("tableViewNote"));

    // The panel follows the user's picks only: a selection made in code (a
    // reload keeping its row, the search's hand-off, the row after a
    // deletion) leaves the right area as it is.
    disconnect(table()->selectionModel(), &QItemSelectionModel::selectionChanged, this, nullptr);
    connect(table()->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_keyMove)
            return;
        // Lowered before userPicked(), which may select the shown row again: that change then
        // finds the flag down and is not taken for another pick.
        m_keyMove = false;
        const QList<int> rows = table()->selectedRows();
        if (!rows.isEmpty())
            userPicked(rows.front());
    });
    connect(table(), &TableViewExtended::rowClicked, this, &NoteViewController::userPicked);
    // The filter sees a key press before the table handles it, so m_keyMove is set by the time the
    // selection changes.
    table()->installEventFilter(this);

    m_buttonAdd = addToolBarButton(QStringLiteral("buttonAdd"), ToolBarButton::NewNote, true);

    setTopViewHeight(kTopViewHeight);
    m_buttonAddNote = new QPushButton(topView());
    m_buttonAddNote->setObjectName(QStringLiteral("buttonAddNote"));
    m_buttonAddNote->setFlat(true);
    m_buttonAddNote->setCursor(Qt::PointingHandCursor);
    m_buttonAddNote->setFont(QMFont::SFUIDisplayMedium14());
    m_buttonAddNote->setIcon(QIcon(DataConteiner::shared().iconNavbarAdd()));
    m_buttonAddNote->setText(QMLocalized("Add Note"));
    m_buttonAddNote->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    m_buttonAddNote->adjustSize();
    connect(m_buttonAddNote, &QPushButton::clicked, this, &NoteViewController::clickButtonAdd);
}

NoteViewController::~NoteViewController()
{
    table()->removeEventFilter(this);
}

EntityNote *NoteViewController::noteAt(int row) const
{
    // The cast is unchecked and relies on fetchRecords() supplying notes alone.
    return static_cast<EntityNote *>(model()->recordAt(row));
}

std::vector<Record *> NoteViewController::fetchRecords()
{
    const std::vector<EntityNote *> notes = DBWorker::allNote();
    return std::vector<Record *>(notes.begin(), notes.end());
}

CellCategoyTitleDetail::Content NoteViewController::contentOf(const Record *record) const
{
    // The title alone; an untitled note is an empty row.
    CellCategoyTitleDetail::Content content = CellCategoyTitleDetail::content();
    content.title = static_cast<const EntityNote *>(record)->title();
    return content;
}

DetailPanel *NoteViewController::makePanel(Record *record)
{
    auto *note = static_cast<EntityNote *>(record);
    return note ? new DetailNonteViewController(note, PanelPlacement::Embedded) : nullptr;
}

QStringList NoteViewController::observedNotifications() const
{
    // The new-note window posts the first of these after a save, which is how its note reaches
    // this list.
    return {QStringLiteral("CoreDataAddNewNote"), QStringLiteral("CoreDataChangeNote"),
            QStringLiteral("iCloudChange")};
}

void NoteViewController::deleteRecord(ObjectStore *store, Record *record)
{
    // The note alone: its contact stays.
    store->deleteRecord(record);
}

void NoteViewController::userPicked(int row)
{
    Record *record = model()->recordAt(row);
    // Picking the note already shown does nothing, so its panel stays as it is. When
    // selectRecord() answers false, the selection goes back to the row of the record still shown.
    if (record && record != shownRecord() && !selectRecord(record))
        keepShownRowSelected();
}

void NoteViewController::clickButtonAdd()
{
    // A new window on every click; the one kept before stays open.
    auto *window = new WindowAddNewNote;
    ScreenHost::registerWindow(window);
    m_windowNewNote = window;
    window->show();
    window->raise();
    window->activateWindow();
}

void NoteViewController::layoutTopView()
{
    if (!m_buttonAddNote)
        return;
    const QSize size = m_buttonAddNote->sizeHint();
    // Four pixels from the right edge and centred in height: in a header 300 wide, a button of 90
    // by 20 lands at x 206, y 8.
    m_buttonAddNote->setGeometry(topView()->width() - size.width() - 4, (kTopViewHeight - size.height()) / 2,
                                 size.width(), size.height());
}

bool NoteViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == table()) {
        // Set anew by each key press, so a letter typed after Down lowers the flag. Release and
        // loss of focus lower it too: Down on the last row changes no selection, and without this
        // the next reload would pass for a pick.
        if (event->type() == QEvent::KeyPress)
            m_keyMove = movesSelection(static_cast<QKeyEvent *>(event)->key());
        else if (event->type() == QEvent::KeyRelease || event->type() == QEvent::FocusOut)
            m_keyMove = false;
    }
    return RecordListTab::eventFilter(watched, event);
}
