#include "notes_search/notes/DetailNonteViewController.h"

#include "notes_search/notes/NoteContactButton.h"
#include "notes_search/notes/NoteContactPopUp.h"
#include "notes_search/notes/NoteCreateDate.h"
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "shell/DataConteiner.h"
#include "shell/main_window/ScreenHost.h"
#include "store/DBWorker.h"
#include "store/DeletedChoices.h"
#include "store/DidSaveHandling.h"
#include "store/EntityContacts.h"
#include "store/EntityNote.h"
#include "store/PhotoReader.h"
#include "uikit/controls/PlainLabel.h"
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
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>

namespace
{
// The photo file of the contact through the photo service (the no-photo
// picture at once, the photo once read off the window's thread), else the
// no-photo picture.
void showPhotoOf(RoundImageView *view, const EntityContacts *contact)
{
    const QString name = contact ? contact->photoName() : QString();
    PhotoReader::shared().show(view, name, QSize(50, 50), [view](const QImage &photo) {
        view->setImage(photo.isNull() ? DataConteiner::shared().iconNophoto() : QPixmap::fromImage(photo));
    });
}
} // namespace

DetailNonteViewController::DetailNonteViewController(EntityNote *note, PanelPlacement placement,
                                                     QWidget *parent)
    : RecordPanel(placement, Bar::EditOnly, parent), m_record(note), m_note(note)
{
    setObjectName(QStringLiteral("detailNonteViewController"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(251, 251, 251));
    setPalette(p);
    buildView();

    setIsActive(true);
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.observe(QStringLiteral("SplitChangeSize"), this, [this](const Notification &) { setAllFrame(); });
    // A sync may change or delete the note.
    center.observe(QStringLiteral("iCloudChange"), this, [this](const Notification &) { reloadFromStore(); });
    // Whoever saved the note or its contact (another window, Undo, a list).
    center.observe(QString::fromLatin1(DidSaveHandling::RecordsSaved), this,
                   [this](const Notification &n) { recordsSaved(n); });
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

Record *DetailNonteViewController::shownRecord() const
{
    return m_record;
}

bool DetailNonteViewController::hasUnsavedEdits() const
{
    return editing() && m_note.copy().hasEdits();
}

const std::vector<EntityContacts *> &DetailNonteViewController::arrayContacts()
{
    return m_fields->contacts().arrayContacts();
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
    m_fields = std::make_unique<NoteFields>(this, QStringLiteral("mainScrollView"));
    frameLayout()->addWidget(m_fields->scroll, 1);
    QWidget *doc = m_fields->document;

    m_labelCreateDate = PlainLabel::make(doc, QStringLiteral("labelCreateDate"),
                                         QMFont::SFUIDisplayRegular12(), QMColor::standartTextGrayColor());
    m_labelCreateDate->setWordWrap(true);
    m_labelCreateDate->setAlignment(Qt::AlignRight | Qt::AlignTop);

    connect(m_fields->title, &QPlainTextEdit::textChanged, this, [this] {
        if (!editing() || m_filling)
            return;
        const QString text = m_fields->title->text();
        m_note.setTitle(text.isEmpty() ? QString() : text);
        setAllFrame();
    });
    connect(m_fields->deleteContact, &QAbstractButton::clicked, this,
            &DetailNonteViewController::clickButtonDeleteContact);
    m_fields->popUpContact->setActionSelectedIndex([this](int index) { changePopupButtonContact(index); });
    connect(m_fields->detail, &QPlainTextEdit::textChanged, this, [this] {
        if (!editing() || m_filling)
            return;
        m_note.setDetail(m_fields->detail->text());
        setAllFrame();
    });
    connect(m_fields->deleteDetail, &QAbstractButton::clicked, this,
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

void DetailNonteViewController::showEvent(QShowEvent *event)
{
    RecordPanel::showEvent(event);
    // The fields have their sizes now: they lay the texts out once.
    if (m_textsPending)
        showTexts();
}

void DetailNonteViewController::resizeEvent(QResizeEvent *event)
{
    RecordPanel::resizeEvent(event);
    m_sized = true;
    setAllFrame();
}

// ---------------------------------------------------------------- modes

void DetailNonteViewController::setEditMode()
{
    // The edit starts from the note as it is now.
    m_note.copy().takeRecordChanges();
    setEditing(true);
    textFieldTitle()->setPlaceholderText(QMLocalized("Title"));
    textFieldDetail()->setPlaceholderText(QMLocalized("Details"));
    textFieldTitle()->setReadOnly(false);
    textFieldDetail()->setReadOnly(false);
    modeChanged();
    textFieldTitle()->setFocus();
    QTextCursor cursor = textFieldTitle()->textCursor();
    cursor.movePosition(QTextCursor::End);
    textFieldTitle()->setTextCursor(cursor);
}

void DetailNonteViewController::setPreviewMode()
{
    // Any editing ends first.
    if (QWidget *focus = focusWidget())
        focus->clearFocus();
    setEditing(false);
    textFieldTitle()->setPlaceholderText(QString());
    textFieldDetail()->setPlaceholderText(QString());
    textFieldTitle()->setReadOnly(true);
    textFieldDetail()->setReadOnly(true);
    modeChanged();
}

void DetailNonteViewController::modeChanged()
{
    // The delete buttons show only while editing and the pointer is near.
    buttonDeleteContact()->hide();
    buttonDeleteDetail()->hide();
    m_fields->contacts().load(shownContact());
    setAllData();
    setAllFrame();
}

bool DetailNonteViewController::done()
{
    // An untitled note is never stored: it keeps its stored title.
    if (m_note.title().isEmpty())
        m_note.setTitle(m_record->title());
    if (!storeEdits())
        return false;
    NotificationCenter::defaultCenter().post(QStringLiteral("CoreDataChangeNote"));
    setPreviewMode();
    return true;
}

void DetailNonteViewController::dropEdits()
{
    m_note = QMNote(m_record);
    setPreviewMode();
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
    bool kept = false;
    {
        const QScopedValueRollback<bool> saving(m_saving, true);
        kept = DBWorker::saveContext().changesKept();
    }
    if (!kept) {
        // The gateway told why. The note goes back to what is stored, so no
        // later save writes the edits unasked; the copy keeps them for the
        // next Done.
        record->setTitle(storedTitle);
        record->setDetail(storedDetail);
        record->setContact(storedContact);
        // The stored values are the copy's base again: the edits differ.
        m_note.copy().takeRecordChanges();
        m_note.setTitle(title);
        m_note.setDetail(detail);
        m_note.setContact(contact);
        return false;
    }
    return true;
}

void DetailNonteViewController::emptyPanel()
{
    // The note is gone: nothing of it is shown any more.
    m_emptied = true;
    if (QWidget *focus = focusWidget())
        focus->clearFocus();
    buttonEdit()->hide();
    mainScrollView()->hide();
}

void DetailNonteViewController::recordsSaved(const Notification &notification)
{
    if (!m_record || m_saving || m_emptied)
        return;
    // A contact chosen here that Undo or another window deleted: the note
    // keeps the one it has.
    DeletedChoices gone;
    if (editing() && !m_record->isDeleted())
        gone.note(m_note.copy().dropDeletedChoices());
    const std::vector<Record *> updated =
        DidSaveHandling::savedRecords(notification, DidSaveHandling::Saved::Updated);
    if (!gone.any() && !m_record->isDeleted() &&
        std::find(updated.begin(), updated.end(), m_record) == updated.end() &&
        !DidSaveHandling::savedLinkOf(notification, m_record))
        return;
    if (closeIfDeleted())
        return;
    // While editing, what the user left as it was takes the newest values.
    if (editing())
        m_note.copy().takeRecordChanges();
    modeChanged();
    tellChoicesDeleted(gone);
}

void DetailNonteViewController::reloadFromStore()
{
    if (closeIfDeleted() || editing())
        return;
    modeChanged();
}

// ---------------------------------------------------------------- filling

EntityContacts *DetailNonteViewController::shownContact() const
{
    EntityContacts *contact = m_note.contact();
    return contact && !contact->isDeleted() ? contact : nullptr;
}

void DetailNonteViewController::showTexts()
{
    const QScopedValueRollback<bool> filling(m_filling, true);
    m_textsPending = false;
    for (const auto &[field, text] :
         {std::pair{m_fields->title, m_note.title()}, std::pair{m_fields->detail, m_note.detail()}}) {
        const QString shown = NoteLayout::shownText(text, editing());
        if (field->text() != shown)
            NoteFields::setText(field, shown);
    }
}

void DetailNonteViewController::setAllData()
{
    // Every field shows the note as it is, an empty value included; before
    // the panel shows the fields get their texts once they have their
    // widths (a field lays its text out as soon as it gets it).
    m_textsPending = !isVisible();
    if (!m_textsPending)
        showTexts();

    if (EntityContacts *contact = shownContact()) {
        showPhotoOf(m_contactPreview->imageViewAvatar(), contact);
        m_contactPreview->labelTitle()->setText(contact->fullName());
    } else {
        showPhotoOf(m_contactPreview->imageViewAvatar(), nullptr);
        m_contactPreview->labelTitle()->clear();
    }
    m_labelCreateDate->setText(NoteCreateDate::text(m_note.creationDate(), Clock::now()));
}

// ---------------------------------------------------------------- layout

void DetailNonteViewController::setAllFrame()
{
    // Before its first size the panel is laid out by the resize that gives
    // it one: measuring a long text for a width it never shows is wasted.
    if (m_emptied || !m_fields || !m_sized)
        return;
    // The first layout of a long note starts at the width the scroll bar
    // leaves, so that its texts are measured once.
    const bool first = m_laidOutWidth < 0;
    const auto shownSize = [this](const QString &text) {
        return editing() ? text.size() : std::min(text.size(), NoteLayout::PreviewChars + 1);
    };
    layOutAt(m_fields->layoutWidth(
        first && m_fields->looksTaller(shownSize(m_note.title()), shownSize(m_note.detail()))));
    // The document grew past its view (or back): laid out again for the
    // width the scroll bar leaves.
    if (const qreal W = m_fields->layoutWidth(); W != m_laidOutWidth)
        layOutAt(W);
}

void DetailNonteViewController::layOutAt(qreal W)
{
    m_laidOutWidth = W;
    NoteLayout::Input in;
    in.width = W;
    in.editing = editing();
    in.hasDateLabel = true;
    in.hasContact = !m_contactPreview->labelTitle()->text().isEmpty();
    in.titleEmpty = m_textsPending ? m_note.title().isEmpty() : textFieldTitle()->document()->isEmpty();
    in.popUpTitleWidth = m_fields->contacts().chosenTitleWidth();
    // A long text is shown by its start, or in Edit in a field of limited
    // height: it is measured no further than that.
    const QString title = NoteLayout::shownText(m_note.title(), editing());
    const QString detail = NoteLayout::shownText(m_note.detail(), editing());
    in.tallestTitle = NoteLayout::isLong(title) ? NoteLayout::TallestField : -1;
    in.tallestDetail = NoteLayout::isLong(detail) ? NoteLayout::TallestField : -1;
    in.measure = [&](NoteLayout::Text text, qreal width) {
        switch (text) {
        case NoteLayout::Text::CreateDate:
            return NoteLayout::measureText(m_labelCreateDate->text(), m_labelCreateDate->font(), width);
        case NoteLayout::Text::ContactName:
            return NoteLayout::measureText(m_contactPreview->labelTitle()->text(),
                                           m_contactPreview->labelTitle()->font(), width);
        case NoteLayout::Text::Title:
        case NoteLayout::Text::Detail:
            break;
        }
        const bool isTitle = text == NoteLayout::Text::Title;
        const qreal limit = isTitle ? in.tallestTitle : in.tallestDetail;
        if (m_textsPending)
            return m_fields->measure(text, isTitle ? title : detail, width, limit);
        return m_fields->measure(text, width, limit);
    };
    m_frames = NoteLayout::frames(in);
    const NoteLayout::Frames &f = m_frames;

    m_labelCreateDate->setGeometry(NoteFields::pixels(f.createDate));
    viewTitle()->setVisible(f.titleShown);
    popupButtonContact()->setVisible(f.popUpShown);
    m_contactPreview->imageViewAvatar()->setGeometry(NoteFields::pixels(f.avatar));
    m_contactPreview->labelTitle()->setGeometry(NoteFields::pixels(f.name));
    m_contactPreview->buttonGoToItemDetail()->setGeometry(NoteFields::pixels(f.goTo));
    for (QWidget *part : {static_cast<QWidget *>(m_contactPreview->imageViewAvatar()),
                          static_cast<QWidget *>(m_contactPreview->labelTitle()),
                          static_cast<QWidget *>(m_contactPreview->buttonGoToItemDetail())})
        part->setVisible(f.contactLineShown);
    m_fields->place(f, W);
    if (m_textsPending && isVisible())
        showTexts();
}

// ---------------------------------------------------------------- edits

void DetailNonteViewController::changePopupButtonContact(int index)
{
    EntityContacts *contact = m_fields->contacts().choose(index);
    if (editing())
        m_note.setContact(contact);
    setAllFrame();
}

void DetailNonteViewController::clickButtonDeleteContact()
{
    m_fields->contacts().select(nullptr);
    m_note.setContact(nullptr);
    setAllData();
    setAllFrame();
}

void DetailNonteViewController::clickButtonDeleteDetail()
{
    {
        const QScopedValueRollback<bool> filling(m_filling, true);
        textFieldDetail()->setPlainText(QString());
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
    if (!editing() || m_emptied)
        return;
    m_fields->hover(point, m_frames);
}

bool DetailNonteViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove && editing()) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && (widget == this || isAncestorOf(widget))) {
            const auto *move = static_cast<QMouseEvent *>(event);
            mouseMoved(documentViewScroll()->mapFromGlobal(move->globalPosition()));
        }
    }
    return RecordPanel::eventFilter(watched, event);
}
