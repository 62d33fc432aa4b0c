#include "notes_search/notes/WindowAddNewNote.h"

#include "notes_search/notes/NoteContactPopUp.h"
#include "platform/Alert.h"
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "shell/DataConteiner.h"
#include "shell/main_window/ScreenHost.h"
#include "store/DBWorker.h"
#include "store/EntityContacts.h"
#include "store/EntityNote.h"
#include "uikit/rows/EditorTextField.h"
#include "uikit/chrome/WindowButton.h"
#include "notes_search/notes/NoteContactButton.h"
#include "uikit/controls/ToolBarWindows.h"
#include "uikit/fields/ImageButton.h"
#include "uikit/fields/QMButton.h"
#include "uikit/style/QMAlert.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

namespace
{
constexpr int kWindowWidth = 420;
constexpr int kWindowHeight = 300;
constexpr int kTitleBarHeight = 38;
constexpr int kScrollBarSpace = 20;

QRect pixels(const QRectF &r)
{
    return QRect(int(std::floor(r.x())), int(std::floor(r.y())), int(std::ceil(r.width())),
                 int(std::ceil(r.height())));
}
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
    m_scrollViewMain = new QScrollArea(content);
    m_scrollViewMain->setObjectName(QStringLiteral("scrollViewMain"));
    m_scrollViewMain->setFrameShape(QFrame::NoFrame);
    m_scrollViewMain->setWidgetResizable(false);
    m_scrollViewMain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollViewMain->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_scrollViewMain);
    m_documentViewScroll = new QWidget;
    m_documentViewScroll->setObjectName(QStringLiteral("documentViewScroll"));
    m_documentViewScroll->setAutoFillBackground(false);
    m_scrollViewMain->setWidget(m_documentViewScroll);
    QWidget *doc = m_documentViewScroll;

    m_viewTitle = new QWidget(doc);
    m_viewTitle->setObjectName(QStringLiteral("viewTitle"));
    m_textFieldTitle = EditorTextField::make(m_viewTitle, "textFieldTitle", QMLocalized("Title"));
    m_textFieldTitle->setFont(QMFont::SFUIDisplayLight20());
    connect(m_textFieldTitle, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_textFieldTitle->toPlainText();
        m_noteTemp.setTitle(text.isEmpty() ? QString() : text);
        updateSaveButton();
        setAllFrame();
    });

    const QPixmap deleteIcon = DataConteiner::shared().iconDelete();
    m_buttonDeleteContact = new ImageButton(deleteIcon, doc);
    m_buttonDeleteContact->setObjectName(QStringLiteral("buttonDeleteContact"));
    m_buttonDeleteContact->setCursor(Qt::PointingHandCursor);
    m_buttonDeleteContact->hide();
    connect(m_buttonDeleteContact, &QAbstractButton::clicked, this, &WindowAddNewNote::clickButtonDeleteContact);

    m_popupButtonContact = new NoteContactButton(doc);
    m_popupButtonContact->setObjectName(QStringLiteral("popupButtonContact"));
    m_popupButtonContact->setItemFont(QMFont::SFUIDisplayRegular14());
    m_popupButtonContact->setTitleFont(QMFont::SFUIDisplayRegular14());
    m_popupButtonContact->setActionSelectedIndex([this](int index) { changePopupButtonContact(index); });
    m_contactPopUp = std::make_unique<NoteContactPopUp>(m_popupButtonContact);

    m_viewDetail = new QWidget(doc);
    m_viewDetail->setObjectName(QStringLiteral("viewDetail"));
    m_textFieldDetail = EditorTextField::make(m_viewDetail, "textFieldDetail", QMLocalized("Details"));
    connect(m_textFieldDetail, &QPlainTextEdit::textChanged, this, [this] {
        m_noteTemp.setDetail(m_textFieldDetail->toPlainText());
        setAllFrame();
    });

    m_buttonDeleteDetail = new ImageButton(deleteIcon, doc);
    m_buttonDeleteDetail->setObjectName(QStringLiteral("buttonDeleteDetail"));
    m_buttonDeleteDetail->setCursor(Qt::PointingHandCursor);
    m_buttonDeleteDetail->hide();
    connect(m_buttonDeleteDetail, &QAbstractButton::clicked, this, &WindowAddNewNote::clickButtonDeleteDetail);

    m_contactPopUp->load(nullptr);
    updateSaveButton();
    // The delete buttons follow the pointer.
    setMouseTracking(true);
    for (QWidget *child : findChildren<QWidget *>())
        child->setMouseTracking(true);
    qApp->installEventFilter(this);
    m_textFieldTitle->setFocus();
    setAllFrame();
}

WindowAddNewNote::~WindowAddNewNote()
{
    qApp->removeEventFilter(this);
}

const std::vector<EntityContacts *> &WindowAddNewNote::arrayContacts()
{
    return m_contactPopUp->arrayContacts();
}

// ---------------------------------------------------------------- layout

void WindowAddNewNote::updateSaveButton()
{
    const bool enabled = !m_textFieldTitle->toPlainText().isEmpty();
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
    setAllFrame();
}

void WindowAddNewNote::setAllFrame()
{
    if (!m_contactPopUp)
        return;
    const QScrollArea *scroll = m_scrollViewMain;
    const bool taller = m_documentViewScroll->height() > scroll->height();
    const qreal W = std::max(0, scroll->width() - (taller ? kScrollBarSpace : 0));

    NoteLayout::Input in;
    in.width = W;
    in.editing = true;
    in.hasDateLabel = false;
    in.popUpTitleWidth = m_contactPopUp->chosenTitleWidth();
    // Narrowed against the window's content, not the document.
    in.popUpLimit = contentView() ? contentView()->width() : W;
    in.measure = [this](NoteLayout::Text text, qreal width) {
        const auto shown = [](const QPlainTextEdit *field) {
            const QString t = field->toPlainText();
            return t.isEmpty() ? field->placeholderText() : t;
        };
        if (text == NoteLayout::Text::Title)
            return NoteLayout::measureText(shown(m_textFieldTitle), m_textFieldTitle->font(), width);
        if (text == NoteLayout::Text::Detail)
            return NoteLayout::measureText(shown(m_textFieldDetail), m_textFieldDetail->font(), width);
        return QSizeF();
    };
    m_frames = NoteLayout::frames(in);
    const NoteLayout::Frames &f = m_frames;
    m_viewTitle->setGeometry(pixels(f.title));
    m_textFieldTitle->setGeometry(m_viewTitle->rect());
    m_buttonDeleteContact->setGeometry(pixels(f.deleteContact));
    m_popupButtonContact->setGeometry(pixels(f.popUp));
    m_viewDetail->setGeometry(pixels(f.detail));
    m_textFieldDetail->setGeometry(m_viewDetail->rect());
    m_buttonDeleteDetail->setGeometry(pixels(f.deleteDetail));
    m_documentViewScroll->resize(int(W), int(std::ceil(f.documentHeight)));
    for (QPlainTextEdit *field : {m_textFieldTitle, m_textFieldDetail})
        field->verticalScrollBar()->setValue(0);
}

// ---------------------------------------------------------------- edits

void WindowAddNewNote::changePopupButtonContact(int index)
{
    m_noteTemp.setContact(m_contactPopUp->choose(index));
    setAllFrame();
}

void WindowAddNewNote::clickButtonDeleteContact()
{
    m_contactPopUp->select(nullptr);
    m_noteTemp.setContact(nullptr);
    setAllFrame();
}

void WindowAddNewNote::clickButtonDeleteDetail()
{
    m_textFieldDetail->setPlainText(QString());
    m_noteTemp.setDetail(QString());
    setAllFrame();
}

void WindowAddNewNote::clickButtonSave()
{
    if (m_textFieldTitle->toPlainText().isEmpty()) {
        m_textFieldTitle->setFocus();
        return;
    }
    ObjectStore *store = DBWorker::store();
    if (!store)
        return;
    auto *note = store->create<EntityNote>();
    note->setCreationDate(Clock::now());
    note->setTitle(m_noteTemp.title());
    note->setDetail(m_noteTemp.detail());
    // A contact deleted since it was chosen is no contact.
    EntityContacts *contact = m_noteTemp.contact();
    note->setContact(contact && !contact->isDeleted() ? contact : nullptr);
    if (const StoreError error = DBWorker::saveContext(); error.failed()) {
        // The gateway told why; the note goes again, so a later save does
        // not store it behind the window's back, and the window keeps its text.
        store->deleteRecord(note);
        Log::line(QStringLiteral("Can't Save Note! %@"), error.message);
        return;
    }
    m_saved = note;
    NotificationCenter::defaultCenter().post(QStringLiteral("CoreDataAddNewNote"));
    close();
}

void WindowAddNewNote::clickButtonClose()
{
    // Escape or closing the alert answers Cancel, never "Don't Save".
    const int answer = Alert::run(QMAlert::alertDontSave());
    if (answer == 1000)
        clickButtonSave();
    else if (answer == 1002)
        close();
}

// ---------------------------------------------------------------- hover

void WindowAddNewNote::mouseMoved(const QPointF &point)
{
    m_buttonDeleteContact->setVisible(NoteLayout::inBand(point.y(), m_frames.popUp));
    m_buttonDeleteDetail->setVisible(NoteLayout::inBand(point.y(), m_frames.detail));
}

bool WindowAddNewNote::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->window() == this) {
            const auto *move = static_cast<QMouseEvent *>(event);
            mouseMoved(m_documentViewScroll->mapFromGlobal(move->globalPosition()));
        }
    }
    return GeneralWindow::eventFilter(watched, event);
}
