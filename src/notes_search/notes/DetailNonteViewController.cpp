#include "notes_search/notes/DetailNonteViewController.h"

#include "notes_search/notes/NoteContactPopUp.h"
#include "notes_search/notes/NoteCreateDate.h"
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "shell/DataConteiner.h"
#include "shell/main_window/ScreenHost.h"
#include "store/DBWorker.h"
#include "store/EntityContacts.h"
#include "store/EntityNote.h"
#include "store/IcloudManager.h"
#include "uikit/rows/EditorTextField.h"
#include "notes_search/notes/NoteContactButton.h"
#include "uikit/fields/ImageButton.h"
#include "uikit/fields/Label.h"
#include "uikit/rows/ItemListProject.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>
#include <cmath>

namespace
{
constexpr int kTopBarHeight = 40;
constexpr int kScrollBarSpace = 20;

QRect pixels(const QRectF &r)
{
    return QRect(int(std::floor(r.x())), int(std::floor(r.y())), int(std::ceil(r.width())),
                 int(std::ceil(r.height())));
}

// A text field filling its view.
QPlainTextEdit *fieldIn(QWidget *view, const char *name, const QFont &font)
{
    QPlainTextEdit *field = EditorTextField::make(view, name, QString());
    field->setFont(font);
    field->setTabChangesFocus(true);
    return field;
}

QPixmap photoOf(const EntityContacts *contact)
{
    // The photo file of the contact, else the no-photo picture.
    const QImage photo = IcloudManager::readPhoto(contact->photoName(), QSize(50, 50));
    return photo.isNull() ? DataConteiner::shared().iconNophoto() : QPixmap::fromImage(photo);
}
} // namespace

DetailNonteViewController::DetailNonteViewController(EntityNote *note, QWidget *parent)
    : DetailPanel(parent), m_record(note), m_note(note)
{
    setObjectName(QStringLiteral("detailNonteViewController"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(251, 251, 251));
    setPalette(p);
    buildView();

    m_firstTitleStart = note ? note->title() : QString();
    setIsActive(true);
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.observe(QStringLiteral("SplitChangeSize"), this, [this](const Notification &) { setAllFrame(); });
    // A sync may change or delete the note.
    center.observe(QStringLiteral("iCloudChange"), this, [this](const Notification &) { reloadFromStore(); });
    // File > Save stores the edits under way.
    center.observe(QStringLiteral("KeySave"), this, [this](const Notification &) {
        if (m_editing)
            clickButtonSave();
    });
    // The delete buttons follow the pointer while editing.
    setMouseTracking(true);
    for (QWidget *child : findChildren<QWidget *>())
        child->setMouseTracking(true);
    qApp->installEventFilter(this);
    setPreviewMode();
    closeIfDeleted();
}

DetailNonteViewController::~DetailNonteViewController()
{
    qApp->removeEventFilter(this);
    NotificationCenter::defaultCenter().removeObserver(this);
}

const std::vector<EntityContacts *> &DetailNonteViewController::arrayContacts()
{
    return m_contactPopUp->arrayContacts();
}

void DetailNonteViewController::clearController()
{
    qApp->removeEventFilter(this);
    NotificationCenter::defaultCenter().removeObserver(this);
    m_contactDetailViewController = nullptr;
}

// ---------------------------------------------------------------- view

void DetailNonteViewController::buildView()
{
    m_buttonEdit = new QPushButton(this);
    m_buttonEdit->setObjectName(QStringLiteral("buttonEdit"));
    m_buttonEdit->setFlat(true);
    m_buttonEdit->setCursor(Qt::PointingHandCursor);
    m_buttonEdit->setFont(QMFont::SFUIDisplayMedium14());
    m_buttonEdit->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    connect(m_buttonEdit, &QPushButton::clicked, this, &DetailNonteViewController::clickButtonEdit);

    m_mainScrollView = new QScrollArea(this);
    m_mainScrollView->setObjectName(QStringLiteral("mainScrollView"));
    m_mainScrollView->setFrameShape(QFrame::NoFrame);
    m_mainScrollView->setWidgetResizable(false);
    m_mainScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_mainScrollView->viewport()->setAutoFillBackground(false);
    m_documentViewScroll = new QWidget;
    m_documentViewScroll->setObjectName(QStringLiteral("documentViewScroll"));
    m_documentViewScroll->setAutoFillBackground(false);
    m_mainScrollView->setWidget(m_documentViewScroll);
    QWidget *doc = m_documentViewScroll;

    m_labelCreateDate = new QLabel(doc);
    m_labelCreateDate->setObjectName(QStringLiteral("labelCreateDate"));
    m_labelCreateDate->setTextFormat(Qt::PlainText);
    m_labelCreateDate->setFont(QMFont::SFUIDisplayRegular12());
    m_labelCreateDate->setWordWrap(true);
    m_labelCreateDate->setAlignment(Qt::AlignRight | Qt::AlignTop);
    QPalette lp = m_labelCreateDate->palette();
    lp.setColor(QPalette::WindowText, QMColor::standartTextGrayColor());
    m_labelCreateDate->setPalette(lp);

    m_viewTitle = new QWidget(doc);
    m_viewTitle->setObjectName(QStringLiteral("viewTitle"));
    m_textFieldTitle = fieldIn(m_viewTitle, "textFieldTitle", QMFont::SFUIDisplayLight20());
    connect(m_textFieldTitle, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_editing || m_filling)
            return;
        const QString text = m_textFieldTitle->toPlainText();
        m_note.setTitle(text.isEmpty() ? QString() : text);
        setAllFrame();
    });

    const QPixmap deleteIcon = DataConteiner::shared().iconDelete();
    m_buttonDeleteContact = new ImageButton(deleteIcon, doc);
    m_buttonDeleteContact->setObjectName(QStringLiteral("buttonDeleteContact"));
    m_buttonDeleteContact->setCursor(Qt::PointingHandCursor);
    m_buttonDeleteContact->hide();
    connect(m_buttonDeleteContact, &QAbstractButton::clicked, this,
            &DetailNonteViewController::clickButtonDeleteContact);

    m_popupButtonContact = new NoteContactButton(doc);
    m_popupButtonContact->setObjectName(QStringLiteral("popupButtonContact"));
    m_popupButtonContact->setItemFont(QMFont::SFUIDisplayRegular14());
    m_popupButtonContact->setTitleFont(QMFont::SFUIDisplayRegular14());
    m_popupButtonContact->setActionSelectedIndex([this](int index) { changePopupButtonContact(index); });
    m_contactPopUp = std::make_unique<NoteContactPopUp>(m_popupButtonContact);

    m_viewDetail = new QWidget(doc);
    m_viewDetail->setObjectName(QStringLiteral("viewDetail"));
    m_textFieldDetail = fieldIn(m_viewDetail, "textFieldDetail", QMFont::SFUIDisplayRegular14());
    connect(m_textFieldDetail, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_editing || m_filling)
            return;
        m_note.setDetail(m_textFieldDetail->toPlainText());
        setAllFrame();
    });

    m_buttonDeleteDetail = new ImageButton(deleteIcon, doc);
    m_buttonDeleteDetail->setObjectName(QStringLiteral("buttonDeleteDetail"));
    m_buttonDeleteDetail->setCursor(Qt::PointingHandCursor);
    m_buttonDeleteDetail->hide();
    connect(m_buttonDeleteDetail, &QAbstractButton::clicked, this,
            &DetailNonteViewController::clickButtonDeleteDetail);

    // The read-only contact line: round photo, name and the arrow to the
    // contact's panel; its delete button is never shown here.
    m_contactPreview = std::make_unique<ItemListProject>(0);
    m_contactPreview->imageViewAvatar()->setCornerRadius(12.5);
    m_contactPreview->imageViewAvatar()->setObjectName(QStringLiteral("imageViewAvatar"));
    m_contactPreview->labelTitle()->setObjectName(QStringLiteral("labelContactName"));
    m_contactPreview->buttonGoToItemDetail()->setObjectName(QStringLiteral("buttonGoToContact"));
    m_contactPreview->buttonGoToItemDetail()->setCursor(Qt::PointingHandCursor);
    connect(m_contactPreview->buttonGoToItemDetail(), &QAbstractButton::clicked, this,
            &DetailNonteViewController::goToContact);
    m_contactPreview->buttonDelete()->hide();
    m_contactPreview->seperator()->hide();
    m_contactPreview->addFromSuperview(doc);
}

void DetailNonteViewController::placeButtonEdit()
{
    m_buttonEdit->adjustSize();
    const QSize size = m_buttonEdit->sizeHint();
    m_buttonEdit->setGeometry(width() - 5 - size.width(), (kTopBarHeight - 24) / 2, size.width(), 24);
}

void DetailNonteViewController::resizeEvent(QResizeEvent *event)
{
    DetailPanel::resizeEvent(event);
    m_mainScrollView->setGeometry(0, kTopBarHeight, width(), std::max(0, height() - kTopBarHeight));
    placeButtonEdit();
    setAllFrame();
}

// ---------------------------------------------------------------- modes

void DetailNonteViewController::setEditMode()
{
    m_editing = true;
    m_textFieldTitle->setPlaceholderText(QMLocalized("Title"));
    m_textFieldDetail->setPlaceholderText(QMLocalized("Details"));
    m_textFieldTitle->setReadOnly(false);
    m_textFieldDetail->setReadOnly(false);
    modeChanged();
    m_textFieldTitle->setFocus();
    QTextCursor cursor = m_textFieldTitle->textCursor();
    cursor.movePosition(QTextCursor::End);
    m_textFieldTitle->setTextCursor(cursor);
}

void DetailNonteViewController::setPreviewMode()
{
    // Any editing ends first.
    if (QWidget *focus = focusWidget())
        focus->clearFocus();
    m_editing = false;
    m_textFieldTitle->setPlaceholderText(QString());
    m_textFieldDetail->setPlaceholderText(QString());
    m_textFieldTitle->setReadOnly(true);
    m_textFieldDetail->setReadOnly(true);
    modeChanged();
}

void DetailNonteViewController::modeChanged()
{
    m_buttonEdit->setText(m_editing ? QMLocalized("Done") : QMLocalized("Edit"));
    m_buttonEdit->setIcon(
        QIcon(m_editing ? DataConteiner::shared().iconDone() : DataConteiner::shared().iconEdit()));
    placeButtonEdit();
    // The delete buttons show only while editing and the pointer is near.
    m_buttonDeleteContact->hide();
    m_buttonDeleteDetail->hide();
    m_contactPopUp->load(shownContact());
    setAllData();
    setAllFrame();
}

void DetailNonteViewController::clickButtonEdit()
{
    if (m_emptied)
        return;
    if (!m_editing) {
        setEditMode();
        return;
    }
    if (closeIfDeleted())
        return;
    // An untitled note is never stored: it gets back its first title.
    if (m_note.title().isEmpty())
        m_note.setTitle(m_firstTitleStart);
    if (!storeEdits())
        return;
    NotificationCenter::defaultCenter().post(QStringLiteral("CoreDataChangeNote"));
    setPreviewMode();
}

void DetailNonteViewController::clickButtonSave()
{
    if (m_emptied || closeIfDeleted())
        return;
    if (m_textFieldTitle->toPlainText().isEmpty()) {
        m_textFieldTitle->setFocus();
        return;
    }
    if (storeEdits())
        NotificationCenter::defaultCenter().post(QStringLiteral("CoreDataChangeNote"));
}

bool DetailNonteViewController::storeEdits()
{
    EntityNote *record = m_record;
    const QString storedTitle = record->title(), storedDetail = record->detail();
    EntityContacts *storedContact = record->contact();
    const QString title = m_note.title(), detail = m_note.detail();
    EntityContacts *contact = m_note.contact();
    if (!m_note.apply()) {
        closeIfDeleted();
        return false;
    }
    if (DBWorker::saveContext().failed()) {
        // The gateway told why. The note goes back to what is stored, so no
        // later save writes the edits unasked; the copy keeps them for the
        // next Done.
        record->setTitle(storedTitle);
        record->setDetail(storedDetail);
        record->setContact(storedContact);
        m_note.setTitle(title);
        m_note.setDetail(detail);
        m_note.setContact(contact);
        return false;
    }
    return true;
}

bool DetailNonteViewController::closeIfDeleted()
{
    if (m_emptied)
        return true;
    if (m_record && !m_record->isDeleted())
        return false;
    // The note is gone: nothing of it is shown or written any more.
    m_emptied = true;
    m_editing = false;
    if (QWidget *focus = focusWidget())
        focus->clearFocus();
    m_buttonEdit->hide();
    m_mainScrollView->hide();
    return true;
}

void DetailNonteViewController::reloadFromStore()
{
    if (closeIfDeleted() || m_editing)
        return;
    modeChanged();
}

// ---------------------------------------------------------------- filling

EntityContacts *DetailNonteViewController::shownContact() const
{
    EntityContacts *contact = m_note.contact();
    return contact && !contact->isDeleted() ? contact : nullptr;
}

void DetailNonteViewController::setAllData()
{
    const QScopedValueRollback<bool> filling(m_filling, true);
    // Every field shows the note as it is, an empty value included.
    if (m_textFieldTitle->toPlainText() != m_note.title())
        m_textFieldTitle->setPlainText(m_note.title());
    if (m_textFieldDetail->toPlainText() != m_note.detail())
        m_textFieldDetail->setPlainText(m_note.detail());

    if (EntityContacts *contact = shownContact()) {
        m_contactPreview->imageViewAvatar()->setImage(photoOf(contact));
        m_contactPreview->labelTitle()->setText(contact->fullName());
    } else {
        m_contactPreview->labelTitle()->clear();
    }
    m_labelCreateDate->setText(NoteCreateDate::text(m_note.creationDate(), Clock::now()));
}

// ---------------------------------------------------------------- layout

void DetailNonteViewController::setAllFrame()
{
    if (m_emptied || !m_contactPopUp)
        return;
    const QScrollArea *scroll = m_mainScrollView;
    // Room for the scroll bar while the document is taller than its view.
    const bool taller = m_documentViewScroll->height() > scroll->height();
    const qreal W = std::max(0, scroll->width() - (taller ? kScrollBarSpace : 0));

    NoteLayout::Input in;
    in.width = W;
    in.editing = m_editing;
    in.hasDateLabel = true;
    in.hasContact = !m_contactPreview->labelTitle()->text().isEmpty();
    in.titleEmpty = m_textFieldTitle->toPlainText().isEmpty();
    in.popUpTitleWidth = m_contactPopUp->chosenTitleWidth();
    in.measure = [this](NoteLayout::Text text, qreal width) {
        const auto shown = [](const QPlainTextEdit *field) {
            const QString t = field->toPlainText();
            return t.isEmpty() ? field->placeholderText() : t;
        };
        switch (text) {
        case NoteLayout::Text::CreateDate:
            return NoteLayout::measureText(m_labelCreateDate->text(), m_labelCreateDate->font(), width);
        case NoteLayout::Text::Title:
            return NoteLayout::measureText(shown(m_textFieldTitle), m_textFieldTitle->font(), width);
        case NoteLayout::Text::ContactName:
            return NoteLayout::measureText(m_contactPreview->labelTitle()->text(),
                                           m_contactPreview->labelTitle()->font(), width);
        case NoteLayout::Text::Detail:
            return NoteLayout::measureText(shown(m_textFieldDetail), m_textFieldDetail->font(), width);
        }
        return QSizeF();
    };
    m_frames = NoteLayout::frames(in);
    const NoteLayout::Frames &f = m_frames;

    m_labelCreateDate->setGeometry(pixels(f.createDate));
    m_viewTitle->setGeometry(pixels(f.title));
    m_viewTitle->setVisible(f.titleShown);
    m_textFieldTitle->setGeometry(m_viewTitle->rect());
    m_buttonDeleteContact->setGeometry(pixels(f.deleteContact));
    m_popupButtonContact->setGeometry(pixels(f.popUp));
    m_popupButtonContact->setVisible(f.popUpShown);
    m_contactPreview->imageViewAvatar()->setGeometry(pixels(f.avatar));
    m_contactPreview->labelTitle()->setGeometry(pixels(f.name));
    m_contactPreview->buttonGoToItemDetail()->setGeometry(pixels(f.goTo));
    for (QWidget *part : {static_cast<QWidget *>(m_contactPreview->imageViewAvatar()),
                          static_cast<QWidget *>(m_contactPreview->labelTitle()),
                          static_cast<QWidget *>(m_contactPreview->buttonGoToItemDetail())})
        part->setVisible(f.contactLineShown);
    m_viewDetail->setGeometry(pixels(f.detail));
    m_textFieldDetail->setGeometry(m_viewDetail->rect());
    m_buttonDeleteDetail->setGeometry(pixels(f.deleteDetail));
    m_documentViewScroll->resize(int(W), int(std::ceil(f.documentHeight)));
    // Text laid out in place never scrolls inside its field.
    for (QPlainTextEdit *field : {m_textFieldTitle, m_textFieldDetail})
        field->verticalScrollBar()->setValue(0);
}

// ---------------------------------------------------------------- edits

void DetailNonteViewController::changePopupButtonContact(int index)
{
    EntityContacts *contact = m_contactPopUp->choose(index);
    if (m_editing)
        m_note.setContact(contact);
    setAllFrame();
}

void DetailNonteViewController::clickButtonDeleteContact()
{
    m_contactPopUp->select(nullptr);
    m_note.setContact(nullptr);
    setAllData();
    setAllFrame();
}

void DetailNonteViewController::clickButtonDeleteDetail()
{
    {
        const QScopedValueRollback<bool> filling(m_filling, true);
        m_textFieldDetail->setPlainText(QString());
    }
    m_note.setDetail(QString());
    setAllFrame();
}

void DetailNonteViewController::goToContact()
{
    EntityContacts *contact = shownContact();
    ScreenHost *h = host();
    if (!contact || !h)
        return;
    // The stack is searched first: the contact's panel on top stays, a lower
    // one comes back, else a new one is pushed.
    if (DetailPanel *made = h->showPanel(contact, this))
        m_contactDetailViewController = made;
}

// ---------------------------------------------------------------- hover

void DetailNonteViewController::mouseMoved(const QPointF &point)
{
    if (!m_editing || m_emptied)
        return;
    m_buttonDeleteContact->setVisible(NoteLayout::inBand(point.y(), m_frames.popUp));
    m_buttonDeleteDetail->setVisible(NoteLayout::inBand(point.y(), m_frames.detail));
}

bool DetailNonteViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove && m_editing) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && (widget == this || isAncestorOf(widget))) {
            const auto *move = static_cast<QMouseEvent *>(event);
            mouseMoved(m_documentViewScroll->mapFromGlobal(move->globalPosition()));
        }
    }
    return DetailPanel::eventFilter(watched, event);
}
