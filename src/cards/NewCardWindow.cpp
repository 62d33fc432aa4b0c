/*
 * Backs a window that collects a new record's values in an edit copy and writes them to the store
 * when Save is pressed. A subclass builds the rows, hands over the section and linked rows, then
 * loads them; from then on the controls work on the copy held here. An application-wide event
 * filter drives the hover buttons, the ending of edits, Tab and the layout after a width change.
 * Saving checks the name and the chosen records, writes the photo file, turns the copy into
 * records and saves them, undoing the inserts if that fails. The closing step removes a photo file
 * left behind by such a failure.
 */
#include "cards/NewCardWindow.h"

#include "cards/ImageViewSelected.h"
#include "model/Functional.h"
#include "platform/Alert.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/objectstore/ObjectStore.h"
#include "platform/objectstore/Record.h"
#include "platform/objectstore/Schema.h"
#include "store/DBWorker.h"
#include "store/DeletedChoices.h"
#include "store/EditCopy.h"
#include "store/EntityAddressType.h"
#include "store/EntityEmailType.h"
#include "store/EntityPhoneType.h"
#include "store/EntityURLType.h"
#include "store/IcloudManager.h"
#include "uikit/chrome/ChromeImages.h"
#include "uikit/fields/FieldHelpers.h"
#include "uikit/fields/ImageButton.h"
#include "uikit/fields/Label.h"
#include "uikit/rows/RowItemView.h"
#include "uikit/style/ImageRegistry.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace
{
constexpr int kWindowWidth = 560;
constexpr int kWindowHeight = 640;

// The range constructor converts each T pointer to a Record pointer, so T must derive from Record.
// Just the pointers are copied; the records stay where they are.
template <typename T> std::vector<Record *> records(const std::vector<T *> &typed)
{
    return std::vector<Record *>(typed.begin(), typed.end());
}
} // namespace

// With no store open the copy is built from the entity index alone, so the window can still be
// shown and filled in. clickButtonSave() asks for the store again and returns without saving if
// there is still none.
NewCardWindow::NewCardWindow(const Spec &spec, QWidget *parent)
    : NewRecordWindow({spec.objectName, spec.title, QSize(kWindowWidth, kWindowHeight)}, parent),
      m_spec(spec), m_copy(DBWorker::store() ? std::make_unique<EditCopy>(DBWorker::store(), spec.entityIndex)
                                             : std::make_unique<EditCopy>(spec.entityIndex))
{
    setSaveEnabled(false);
    documentViewScroll()->installEventFilter(this);
    // A click on a control that takes no focus (a row's minus) leaves the
    // focus where it was: the scroll view must not take it in passing.
    scrollViewMain()->setFocusPolicy(Qt::NoFocus);

    m_imageViewAvatar = new ImageViewSelected(documentViewScroll());
    m_imageViewAvatar->setObjectName(QStringLiteral("imageViewAvatar"));
    m_imageViewAvatar->setImageNamed(QString::fromLatin1(ImageViewSelected::kAddPhoto));
    m_imageViewAvatar->setEditable(true);
    m_photo.load(QString());
    // A local copy lets the lambda below capture a plain int. An empty name from the well is
    // stored as a null QVariant, so a removed photo clears the attribute instead of leaving an
    // empty string in it.
    const int photoAttr = spec.photoAttr;
    m_photo.bindWell(m_imageViewAvatar, [this, photoAttr](const QString &name) {
        m_copy->setValue(photoAttr, name.isEmpty() ? QVariant() : QVariant(name));
    });

    m_sections = std::make_unique<CardSections>(spec.profile, spec.relations);
    m_sections->setTypes(records(DBWorker::allPhoneType()), records(DBWorker::allEmailType()),
                         records(DBWorker::allURLType()), records(DBWorker::allAddressType()));
    // The section number is used directly as an index into m_sectionRows. Those entries are null
    // until setSectionRows() has run, so a height reported earlier is dropped.
    connect(m_sections.get(), &CardSections::heightChanged, this, [this](int section, qreal height) {
        if (RowItemView *r = m_sectionRows[size_t(section)])
            setRowHeight(r, height);
    });

    // Every pointer move in the window shows the delete buttons near it.
    qApp->installEventFilter(this);
}

NewCardWindow::~NewCardWindow()
{
    // The application filter goes before the sections do: a mouse move arriving later would reach
    // hover(), which uses m_sections without a null check.
    qApp->removeEventFilter(this);
    // The rows lend their controls to the row views: take them back first.
    m_linked.reset();
    m_sections.reset();
}

// Searches in creation order and gives the first match, so string tags should be unique within a
// window. An unknown tag gives nullptr.
RowItemView *NewCardWindow::row(const QString &stringTag) const
{
    for (RowItemView *r : m_rows)
        if (r->stringTag() == stringTag)
            return r;
    return nullptr;
}

// Reads the layout itself, so the result follows the order given to stackRows(), not the creation
// order. The stretch at the end has no widget, and the cast drops it.
std::vector<RowItemView *> NewCardWindow::stackedRows() const
{
    std::vector<RowItemView *> out;
    for (int i = 0; i < rowStack()->count(); ++i)
        if (auto *r = qobject_cast<RowItemView *>(rowStack()->itemAt(i)->widget()))
            out.push_back(r);
    return out;
}

// The row is created and watched here but gets its place on screen in stackRows(). Mouse tracking
// makes moves arrive with no button pressed, which hovering needs.
RowItemView *NewCardWindow::addRow(qint64 tag, const char *stringTag, double height, const char *objectName)
{
    auto *r = new RowItemView(tag, QString::fromLatin1(stringTag), height, documentViewScroll());
    r->setObjectName(QString::fromLatin1(objectName));
    r->setLineIndent(QSizeF(20, 20));
    r->setMouseTracking(true);
    r->installEventFilter(this);
    m_rows.push_back(r);
    return r;
}

// Meant to be called once with the full order: each call ends with a stretch, so rows from a
// second call would land below the first one's empty space.
void NewCardWindow::stackRows(const std::vector<RowItemView *> &order)
{
    for (RowItemView *r : order)
        rowStack()->addWidget(r);
    // The card is exactly as tall as its rows; the rest of the page is empty.
    rowStack()->addStretch(1);
}

// Both lists below must keep the same order, phones, emails, URLs, addresses, because
// heightChanged reports a section by its position: section 1 resizes the emails row.
void NewCardWindow::setSectionRows(RowItemView *phones, RowItemView *emails, RowItemView *urls,
                                   RowItemView *addresses, RowItemView *linked)
{
    m_sectionRows = {phones, emails, urls, addresses};
    m_sections->setViews({phones, emails, urls, addresses}, nullptr);
    m_linkedRow = linked;
    m_linked = std::make_unique<LinkedRecordRow>(m_spec.linked, linked);
    const int rel = m_spec.linkedRel;
    // The linked row reads and writes its set through these two functions, so a change there lands
    // in the copy, where insertCopy() and dropDeletedChoices() find it.
    m_linked->setRecords([this, rel] { return m_copy->toMany(rel); },
                         [this, rel](std::vector<Record *> set) { m_copy->setToMany(rel, set); });
    m_linked->setEditing(true);
    connect(m_linked.get(), &LinkedRecordRow::heightChanged, this, [this](qreal height) {
        if (m_linkedRow)
            setRowHeight(m_linkedRow, height);
    });
}

void NewCardWindow::finishLoading()
{
    m_sections->load(m_copy.get(), true);
    if (m_linked)
        m_linked->rebuild();
}

QWidget *NewCardWindow::makeCaption(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new Label(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(QMFont::SFUIDisplayRegular14());
    label->setTextColor(QMColor::standartTextGrayColor());
    label->setFixedWidth(90);
    return label;
}

// hover() reaches a button made here only when the subclass also returns it from
// ownDeleteButtons().
QWidget *NewCardWindow::makeDeleteButton(QWidget *parent, const char *name)
{
    auto *button = new ImageButton(ImageRegistry::pixmap(QLatin1String(ChromeImages::IconDelete)), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(14, 14);
    button->setCursor(Qt::PointingHandCursor);
    // Hidden until hovered, it keeps its place in its row.
    QSizePolicy policy = button->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    button->setSizePolicy(policy);
    button->hide();
    return button;
}

// An unchanged height returns early, so a layout that reports the same height again does not set
// off another round of constraint updates.
void NewCardWindow::setRowHeight(RowItemView *r, double height)
{
    if (!r || !r->heightConstraint() || r->heightConstraint()->constant() == height)
        return;
    r->heightConstraint()->setConstant(height);
    r->updateConstraint();
}

// An override for a window's own rows must still call this one, or the section rows and the linked
// row keep the layout of the old width.
void NewCardWindow::rowResized(RowItemView *r)
{
    for (size_t s = 0; s < m_sectionRows.size(); ++s)
        if (m_sectionRows[s] == r)
            m_sections->layoutAll();
    if (r == m_linkedRow && m_linked)
        m_linked->relayout();
}

// ---------------------------------------------------------------- saving

Record *NewCardWindow::insertCopy(ObjectStore *store, EditCopy &copy, std::vector<Record *> &made)
{
    // Recursive: a parent enters made before its children. A contact with two phones gives
    // contact, phone 1, phone 2, and the undo after a failed save walks that backwards, so
    // children go before their parent.
    Record *record = store->insert(copy.entityIndex());
    if (!record)
        return nullptr;
    made.push_back(record);
    const EntityDescription &entity = copy.entity();
    // Unmarked attributes are not written, so they keep whatever the store's insert gave them.
    for (int attr = 0; attr < int(entity.attributes.size()); ++attr)
        if (copy.isAttributeMarked(attr))
            record->setValue(attr, copy.value(attr));
    for (int rel = 0; rel < int(entity.relationships.size()); ++rel) {
        if (entity.relationships[size_t(rel)].toMany) {
            // Typed items as children; linked records that are still alive.
            for (EditCopy *child : copy.children(rel))
                if (Record *inserted = insertCopy(store, *child, made))
                    record->addToMany(rel, inserted);
            if (copy.isRelationshipMarked(rel)) {
                std::vector<Record *> live;
                for (Record *r : copy.toMany(rel))
                    if (r && !r->isDeleted())
                        live.push_back(r);
                // If three records were chosen and one was deleted since, two are linked. If none
                // is left, the set is not written, and the relation keeps what the child loop
                // above added.
                if (!live.empty())
                    record->setToMany(rel, live);
            }
        } else if (copy.isRelationshipMarked(rel)) {
            Record *to = copy.toOne(rel);
            record->setToOne(rel, to && !to->isDeleted() ? to : nullptr);
        }
    }
    return record;
}

void NewCardWindow::clickButtonSave()
{
    // This check comes before anything is changed, so a Save without a name just moves the focus
    // to the name.
    if (nameEmpty()) {
        focusName();
        return;
    }
    ObjectStore *store = DBWorker::store();
    if (!store)
        return;
    // Records chosen here (a company, contacts) and deleted elsewhere
    // meanwhile are dropped and told; the card keeps the rest.
    if (dropDeletedChoices())
        return;
    // Trimming waits until the checks above have passed, so a Save they stop leaves the names as
    // typed.
    trimNames();

    // The photo file first: the record takes the name it is stored under
    // (another file's bytes are never overwritten). A refused write (a full
    // disk) is told, and nothing is saved: the window stays open with the
    // photo, as after a failed save of the record.
    const int photoAttr = m_spec.photoAttr;
    QString writtenNow;
    if (m_photo.hasPending()) {
        const QString wanted = m_copy->text(photoAttr);
        // Must be asked before the write, since afterwards the file exists either way. If "a.jpg"
        // was already there and the photo is stored as "a.jpg" again, writtenNow stays empty and
        // the file is not ours to remove; if it is stored as "b.jpg", that name is remembered.
        const bool existed =
            !wanted.isEmpty() && QFileInfo::exists(QDir(IcloudManager::imageUrl()).filePath(wanted));
        const CardPhoto::Written written = m_photo.writePending(wanted);
        if (!written.ok) {
            Log::line(QStringLiteral("Can't write the photo %@: %@"), wanted, written.error);
            Alert::run(QMLocalized("The photo could not be saved."), written.error, {QMLocalized("OK")},
                       this);
            return;
        }
        // insertCopy() takes the photo name from the copy, so the name really used on disk has to
        // be there before the insert.
        m_copy->setValue(photoAttr, !written.name.isEmpty() ? QVariant(written.name) : QVariant());
        if (!existed || written.name != wanted)
            writtenNow = written.name;
    }

    std::vector<Record *> made;
    Record *record = insertCopy(store, *m_copy, made);
    if (!record)
        return;
    if (const StoreError error = DBWorker::saveContext(); !error.changesKept()) {
        // Nothing of this window stays pending for a later save: the
        // records made here go again, the window keeps its edits. The
        // gateway has told the user why.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            store->deleteRecord(*it);
        // A retry that writes no new file leaves writtenNow empty; the name kept from the earlier
        // attempt must then survive, so it is not overwritten with nothing.
        if (!writtenNow.isEmpty())
            m_writtenForFailedSave = writtenNow;
        return;
    }
    m_writtenForFailedSave.clear();
    // Set before the notification and the close: observers can already ask for savedRecord(), and
    // closeEvent() uses it to tell that the photo file now belongs to a record.
    m_savedRecord = record;
    NotificationCenter::defaultCenter().post(QString::fromLatin1(m_spec.notification));
    closeSettled(this);
}

bool NewCardWindow::dropDeletedChoices()
{
    // Collects the deleted records of all relations, so the user gets one message. With three
    // contacts chosen and one deleted, the copy keeps two, and returning true stops this Save; the
    // user presses Save again to go on. setSectionRows() must have run, as m_linked is used below.
    DeletedChoices gone;
    const auto &relationships = m_copy->entity().relationships;
    for (int rel = 0; rel < int(relationships.size()); ++rel) {
        if (!m_copy->isRelationshipMarked(rel))
            continue;
        if (relationships[size_t(rel)].toMany) {
            const std::vector<Record *> chosen = m_copy->toMany(rel);
            std::vector<Record *> kept = gone.keptOf(chosen);
            if (kept.size() != chosen.size())
                m_copy->setToMany(rel, kept);
        } else if (gone.check(m_copy->toOne(rel))) {
            m_copy->setToOne(rel, nullptr);
        }
    }
    if (!gone.any())
        return false;
    m_linked->rebuild();
    choicesDropped();
    tellChoicesDeleted(gone.title(), gone.message());
    return true;
}

bool NewCardWindow::holdsInput() const
{
    return m_copy->hasEdits() || m_photo.hasPending();
}

void NewCardWindow::closeEvent(QCloseEvent *event)
{
    // The close question first: a Cancel keeps the window as it was.
    NewRecordWindow::closeEvent(event);
    if (!event->isAccepted())
        return;
    // A file written for a save that failed, and named by no record.
    if (!m_savedRecord && !m_writtenForFailedSave.isEmpty())
        IcloudManager::removeImage(m_writtenForFailedSave);
    // Cleared after an accepted close, so a second close event does not remove the file again.
    m_writtenForFailedSave.clear();
}

// ---------------------------------------------------------------- events

void NewCardWindow::hover()
{
    for (QWidget *button : ownDeleteButtons())
        FieldHelpers::visibledButtonDelete(button);
    // In global coordinates, read once so that the linked row and the sections judge the same
    // position.
    const QPoint pointer = QCursor::pos();
    if (m_linked)
        m_linked->hover(pointer);
    m_sections->hover(pointer);
}

// Installed on the application as well as on the rows and the scroll view, so one event on those
// can pass through here twice. What is done here must therefore bear repeating.
bool NewCardWindow::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto *widget = qobject_cast<QWidget *>(watched);
        // The application filter also sees other windows' events; without this test a move in a
        // dialog would run hover() here.
        if (widget && widget->window() == this)
            hover();
        break;
    }
    case QEvent::MouseButtonPress:
        // A click on the card itself ends editing; one a control passed on
        // (the press lies on that control) does not.
        if (watched == documentViewScroll() || qobject_cast<RowItemView *>(watched)) {
            auto *widget = static_cast<QWidget *>(watched);
            const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
            if (widget->window() == this && !widget->childAt(at))
                if (QWidget *focus = QApplication::focusWidget(); focus && focus->window() == this)
                    focus->clearFocus();
        }
        break;
    case QEvent::KeyPress: {
        // Tab runs through every row of the card, those out of sight too.
        const int key = static_cast<QKeyEvent *>(event)->key();
        auto *widget = qobject_cast<QWidget *>(watched);
        // A filter runs before the widget handles the key, so makeAll() is finished by the time Qt
        // picks the next widget to focus.
        if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && widget && widget->window() == this &&
            m_sections)
            m_sections->makeAll();
        break;
    }
    case QEvent::Resize: {
        auto *r = qobject_cast<RowItemView *>(watched);
        if (r && r->window() == this) {
            const auto *resize = static_cast<QResizeEvent *>(event);
            // Only width counts. A row going from 560 by 40 to 560 by 64 got its height from
            // setRowHeight(), and laying it out again for that could feed back into another height
            // change; 560 to 600 wide does need a new layout.
            if (resize->oldSize().width() != resize->size().width())
                rowResized(r);
        }
        break;
    }
    default:
        break;
    }
    // The cases above only react; whether the event is swallowed is left to the base class.
    return NewRecordWindow::eventFilter(watched, event);
}
