/*
 * Runs the window in which a new note is composed. Edits in the fields go into m_noteTemp, and the
 * controls are then placed again from frames that NoteLayout computes out of the measured texts.
 * Saving copies that value into a fresh EntityNote and saves the store; success posts a
 * notification and closes the window, while a save whose changes were not kept takes the record
 * out again. The close button, a close event and a quit go through the questions of
 * NewRecordWindow, with clickButtonSave as their save action.
 */
#include "notes_search/notes/WindowAddNewNote.h"

#include "notes_search/notes/NoteContactButton.h"
#include "notes_search/notes/NoteContactPopUp.h"
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "shell/main_window/ScreenHost.h"
#include "store/DBWorker.h"
#include "store/DeletedChoices.h"
#include "store/EntityContacts.h"
#include "store/EntityNote.h"
#include "uikit/chrome/NewRecordWindow.h"
#include "uikit/chrome/WindowButton.h"
#include "uikit/controls/ToolBarWindows.h"
#include "uikit/fields/ImageButton.h"
#include "uikit/fields/QMButton.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QVBoxLayout>

namespace
{
constexpr int kWindowWidth = 420;
constexpr int kWindowHeight = 300;
constexpr int kTitleBarHeight = 38;
} // namespace

void WindowAddNewNote::install()
{
    ToolBarWindows::setMaker(ToolBarCommand::NewNote, [] {
        auto *window = new WindowAddNewNote;
        ScreenHost::registerWindow(window);
        return window;
    });
}

WindowAddNewNote::WindowAddNewNote(QWidget *parent) : GeneralWindow(parent)
{
    setObjectName(QStringLiteral("windowAddNewNote"));
    // The window frees itself on closing, so a pointer kept elsewhere has to notice that, as the
    // QPointer in NoteViewController does.
    setAttribute(Qt::WA_DeleteOnClose);
    setTitleToolBar(QMLocalized("New Note"));
    resize(kWindowWidth, kWindowHeight);
    QWidget *content = setUpTitleBar(kTitleBarHeight);
    // The title bar's close button asks first.
    if (WindowButton *close = standardWindowButton(0)) {
        close->setObjectName(QStringLiteral("buttonClose"));
        disconnect(close, &QAbstractButton::clicked, this, nullptr);
        connect(close, &QAbstractButton::clicked, this, &WindowAddNewNote::clickButtonClose);
    }

    m_buttonSave = new QMButton(QMLocalized("Save"), generalToolBar());
    m_buttonSave->setObjectName(QStringLiteral("buttonSave"));
    m_buttonSave->setFont(QMFont::SFUIDisplayRegular14());
    connect(m_buttonSave, &QPushButton::clicked, this, &WindowAddNewNote::clickButtonSave);

    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    m_fields = std::make_unique<NoteFields>(content, QStringLiteral("scrollViewMain"));
    layout->addWidget(m_fields->scroll);

    QPlainTextEdit *title = m_fields->title;
    title->setPlaceholderText(QMLocalized("Title"));
    // A frame's height comes from the measured text, so each change lays the controls out again,
    // and Save turns on with the first character and off with the last.
    connect(title, &QPlainTextEdit::textChanged, this, [this, title] {
        const QString text = title->toPlainText();
        m_noteTemp.setTitle(text.isEmpty() ? QString() : text);
        updateSaveButton();
        setAllFrame();
    });
    connect(m_fields->deleteContact, &QAbstractButton::clicked, this,
            &WindowAddNewNote::clickButtonDeleteContact);
    m_fields->popUpContact->setActionSelectedIndex([this](int index) { changePopupButtonContact(index); });
    QPlainTextEdit *detail = m_fields->detail;
    detail->setPlaceholderText(QMLocalized("Details"));
    connect(detail, &QPlainTextEdit::textChanged, this, [this, detail] {
        m_noteTemp.setDetail(detail->toPlainText());
        setAllFrame();
    });
    connect(m_fields->deleteDetail, &QAbstractButton::clicked, this,
            &WindowAddNewNote::clickButtonDeleteDetail);

    m_fields->contacts().load(nullptr);
    updateSaveButton();
    // The delete buttons follow the pointer.
    setMouseTracking(true);
    // Without tracking, Qt sends moves only while a button is held. The setting is not inherited,
    // so each child gets it, and the loop has to come after the fields are made.
    for (QWidget *child : findChildren<QWidget *>())
        child->setMouseTracking(true);
    // Moves over a field go to that field and not to the window, so they are watched at the
    // application.
    qApp->installEventFilter(this);
    title->setFocus();
    setAllFrame();
}

WindowAddNewNote::~WindowAddNewNote()
{
    // Done while m_fields is still there, as mouseMoved() reads it.
    qApp->removeEventFilter(this);
}

const std::vector<EntityContacts *> &WindowAddNewNote::arrayContacts()
{
    return m_fields->contacts().arrayContacts();
}

// ---------------------------------------------------------------- layout

void WindowAddNewNote::updateSaveButton()
{
    const bool enabled = !textFieldTitle()->toPlainText().isEmpty();
    m_buttonSave->setEnabled(enabled);
    m_buttonSave->setTitleColor(enabled ? QMColor::standartTextColor() : QMColor::rgb255(176, 181, 192));
    placeButtonSave();
}

void WindowAddNewNote::placeButtonSave()
{
    QWidget *bar = generalToolBar();
    if (!bar)
        return;
    const QSize size = m_buttonSave->sizeHint();
    // Five pixels from the right edge and centred in height: in a bar 420 wide and 38 high, a
    // button of 50 by 22 sits at x 365, y 8.
    m_buttonSave->setGeometry(bar->width() - 5 - size.width(), (bar->height() - size.height()) / 2, size.width(),
                              size.height());
}

void WindowAddNewNote::resizeEvent(QResizeEvent *event)
{
    GeneralWindow::resizeEvent(event);
    placeButtonSave();
    setAllFrame();
}

void WindowAddNewNote::showEvent(QShowEvent *event)
{
    GeneralWindow::showEvent(event);
    placeButtonSave();
    // Qt activates the layout that sizes the scroll area when the window is shown, so the widths
    // read in the constructor's pass may not be the final ones.
    setAllFrame();
}

void WindowAddNewNote::setAllFrame()
{
    if (!m_fields)
        return;
    const qreal W = m_fields->layoutWidth();
    NoteLayout::Input in;
    in.width = W;
    in.editing = true;
    in.hasDateLabel = false;
    in.popUpTitleWidth = m_fields->contacts().chosenTitleWidth();
    // Narrowed against the window's content, not the document.
    in.popUpLimit = contentView() ? contentView()->width() : W;
    in.measure = [this](NoteLayout::Text text, qreal width) { return m_fields->measure(text, width); };
    // Kept in a member because mouseMoved() tests the pointer against the frames last placed.
    m_frames = NoteLayout::frames(in);
    m_fields->place(m_frames, W);
}

// ---------------------------------------------------------------- edits

void WindowAddNewNote::changePopupButtonContact(int index)
{
    m_noteTemp.setContact(m_fields->contacts().choose(index));
    setAllFrame();
}

void WindowAddNewNote::clickButtonDeleteContact()
{
    m_fields->contacts().select(nullptr);
    m_noteTemp.setContact(nullptr);
    setAllFrame();
}

void WindowAddNewNote::clickButtonDeleteDetail()
{
    // The textChanged handler has already stored the emptied text and laid out the fields when
    // this returns; the note then gets a null QString in its place.
    textFieldDetail()->setPlainText(QString());
    m_noteTemp.setDetail(QString());
    setAllFrame();
}

void WindowAddNewNote::clickButtonSave()
{
    // Checked here too, since the close questions reach this method without the button, whose
    // disabled state would not stop them.
    if (textFieldTitle()->toPlainText().isEmpty()) {
        textFieldTitle()->setFocus();
        return;
    }
    ObjectStore *store = DBWorker::store();
    if (!store)
        return;
    // A contact chosen here and deleted elsewhere meanwhile is dropped and
    // told; the window keeps the title and the text.
    DeletedChoices gone;
    // Returning from here leaves no record behind, since none is made yet; another Save is needed
    // to store the note without the contact.
    if (gone.check(m_noteTemp.contact())) {
        m_noteTemp.setContact(nullptr);
        m_fields->contacts().load(nullptr);
        setAllFrame();
        NewRecordWindow::tellChoicesDeleted(gone.title(), gone.message());
        return;
    }
    auto *note = store->create<EntityNote>();
    note->setCreationDate(Clock::now());
    note->setTitle(m_noteTemp.title());
    note->setDetail(m_noteTemp.detail());
    note->setContact(m_noteTemp.contact());
    // changesKept() decides, not the mere presence of an error: a store that holds on to the
    // change despite one counts as saved, and the window posts and closes.
    if (const StoreError error = DBWorker::saveContext(); !error.changesKept()) {
        // The gateway told why; the note goes again, so a later save does
        // not store it behind the window's back, and the window keeps its text.
        store->deleteRecord(note);
        Log::line(QStringLiteral("Can't Save Note! %@"), error.message);
        return;
    }
    // Set ahead of the post, so an observer can already read savedNote().
    m_saved = note;
    NotificationCenter::defaultCenter().post(QStringLiteral("CoreDataAddNewNote"));
    NewRecordWindow::closeSettled(this);
}

void WindowAddNewNote::clickButtonClose()
{
    // Asks even when nothing was entered, unlike closeEvent(), which passes holdsInput() along.
    NewRecordWindow::askToSave(this, [this] { clickButtonSave(); });
}

bool WindowAddNewNote::holdsInput() const
{
    return m_noteTemp.copy().hasEdits();
}

void WindowAddNewNote::closeEvent(QCloseEvent *event)
{
    if (!NewRecordWindow::askOnCloseEvent(this, holdsInput(), [this] { clickButtonSave(); })) {
        event->ignore();
        return;
    }
    GeneralWindow::closeEvent(event);
}

bool WindowAddNewNote::settleBeforeQuit()
{
    return NewRecordWindow::askToSaveAtQuit(this, holdsInput(), [this] { clickButtonSave(); });
}

// ---------------------------------------------------------------- hover

void WindowAddNewNote::mouseMoved(const QPointF &point)
{
    m_fields->hover(point, m_frames);
}

bool WindowAddNewNote::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove) {
        auto *widget = qobject_cast<QWidget *>(watched);
        // The filter sees the moves of the whole application; those of other windows are dropped
        // here. The position goes through global coordinates because each child reports it in its
        // own.
        if (widget && widget->window() == this) {
            const auto *move = static_cast<QMouseEvent *>(event);
            mouseMoved(documentViewScroll()->mapFromGlobal(move->globalPosition()));
        }
    }
    return GeneralWindow::eventFilter(watched, event);
}
