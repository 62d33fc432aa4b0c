#include "cards/CardPanel.h"

#include "cards/ImageViewSelected.h"
#include "model/Functional.h"
#include "model/QMCardValues.h"
#include "platform/Alert.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/objectstore/Record.h"
#include "shell/main_window/PanelFactories.h"
#include "store/DBWorker.h"
#include "store/DeletedChoices.h"
#include "store/DidSaveHandling.h"
#include "store/EntityAddressType.h"
#include "store/EntityEmailType.h"
#include "store/EntityPhoneType.h"
#include "store/EntityURLType.h"
#include "store/IcloudManager.h"
#include "store/PhotoReader.h"
#include "uikit/fields/FieldHelpers.h"
#include "uikit/rows/RowItemView.h"
#include "uikit/style/QMColor.h"
#include "uikit/views/QMDetailInfoBlock.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>
#include <memory>

namespace
{
template <typename T> std::vector<Record *> records(const std::vector<T *> &typed)
{
    return std::vector<Record *>(typed.begin(), typed.end());
}
} // namespace

CardPanel::CardPanel(const Setup &setup, QWidget *parent)
    : RecordPanel(setup.placement, Bar::OverCard, parent)
{
    setObjectName(setup.objectName);
    m_noPhotoImage = setup.noPhotoImage;
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(251, 251, 251));
    setPalette(p);
    buildBody();
    m_sections = std::make_unique<CardSections>(setup.profile, setup.relations);
    connect(m_sections.get(), &CardSections::heightChanged, this,
            [this](int section, qreal height) { setRowHeight(m_sectionRows[size_t(section)], height); });
    m_linkedConfig = setup.linked;
    m_linkedRel = setup.linkedRel;
    m_emptyWellForMissingFile = setup.emptyWellForMissingFile;
    m_savesObserver = new QObject(this);
    NotificationCenter::defaultCenter().observe(QString::fromLatin1(DidSaveHandling::RecordsSaved),
                                                m_savesObserver,
                                                [this](const Notification &n) { recordsSaved(n); });
}

CardPanel::~CardPanel()
{
    PhotoReader::shared().cancel(m_photoTicket);
    qApp->removeEventFilter(this);
    NotificationCenter::defaultCenter().removeObserver(this);
}

void CardPanel::buildBody()
{
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("mainScrollView"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A click on a control that takes no focus (a row's minus) leaves the
    // focus where it was: the scroll view must not take it in passing. A
    // click on the card itself still ends the editing (the panel's own).
    m_scroll->setFocusPolicy(Qt::NoFocus);
    frameLayout()->addWidget(m_scroll, 1);
    m_document = new QWidget;
    m_document->setObjectName(QStringLiteral("documentView"));
    m_documentLayout = new QVBoxLayout(m_document);
    m_documentLayout->setContentsMargins(10, 0, 10, 12);
    m_documentLayout->setSpacing(12);
    m_scroll->setWidget(m_document);

    m_card = new QMDetailInfoBlock(m_document);
    m_card->setObjectName(QStringLiteral("contactBlockView"));
    m_card->setMouseTracking(true);
    m_documentLayout->addWidget(m_card);
    m_cardLayout = new QVBoxLayout(m_card);
    m_cardLayout->setContentsMargins(0, 0, 0, 8);
    m_cardLayout->setSpacing(0);

    m_titleRow = addRow(QStringLiteral("rowTitle"), 88);
    m_titleRow->installEventFilter(this);
    m_well = new ImageViewSelected(m_titleRow);
    m_well->setObjectName(QStringLiteral("imageViewAvatar"));
    m_well->setImageNamed(m_noPhotoImage);
}

RowItemView *CardPanel::addRow(const QString &outlet, double height)
{
    auto *row = new RowItemView(m_cardLayout->count() + 1, outlet.mid(3), height, m_card);
    row->setObjectName(outlet);
    row->setMouseTracking(true);
    m_cardLayout->addWidget(row);
    return row;
}

RowItemView *CardPanel::addSectionRow(CardSections::Section section, const QString &outlet)
{
    RowItemView *row = addRow(outlet, 0);
    row->setDrawLine(false);
    m_sectionRows[size_t(section)] = row;
    return row;
}

RowItemView *CardPanel::addLinkedRow(const QString &outlet)
{
    m_linkedView = addRow(outlet, 0);
    m_linkedView->setDrawLine(false);
    m_linked = std::make_unique<LinkedRecordRow>(m_linkedConfig, m_linkedView);
    m_linked->setOpen([this](Record *record) { openRecord(record); });
    connect(m_linked.get(), &LinkedRecordRow::heightChanged, this,
            [this](qreal height) { setRowHeight(m_linkedView, height); });
    return m_linkedView;
}

void CardPanel::addBlock(QWidget *block)
{
    m_documentLayout->addWidget(block);
}

void CardPanel::readPhotoAhead()
{
    PhotoReader::shared().readAhead(values().photoName(), photoReadSize());
}

void CardPanel::finishSetup()
{
    m_documentLayout->addStretch(1);
    m_sections->setViews({m_sectionRows[0], m_sectionRows[1], m_sectionRows[2], m_sectionRows[3]},
                         m_titleRow);
    m_photo.bindWell(m_well, [this](const QString &name) { values().setPhotoName(name); });
    for (RowItemView *row : m_sectionRows)
        row->installEventFilter(this);
    if (m_linkedView)
        m_linkedView->installEventFilter(this);
    m_built = true;
    setPreviewMode();
}

double CardPanel::rowHeight(const RowItemView *row) const
{
    return row && row->heightConstraint() ? row->heightConstraint()->constant() : 0;
}

void CardPanel::setRowHeight(RowItemView *row, double height)
{
    if (!row || !row->heightConstraint() || row->heightConstraint()->constant() == height)
        return;
    row->heightConstraint()->setConstant(height);
    row->updateConstraint();
}

void CardPanel::openRecord(Record *record)
{
    PanelFactories::showPanel(stack(), record, this);
}

bool CardPanel::hasUnsavedEdits() const
{
    return editing() && (values().copy().hasEdits() || m_photo.hasPending());
}

// ---------------------------------------------------------------- modes

void CardPanel::setEditMode()
{
    if (closeIfDeleted())
        return;
    resetCopy();
    setEditing(true);
    m_titleRow->setDrawLine(true);
    loadAllData();
    if (QWidget *field = firstField()) {
        field->setFocus(Qt::OtherFocusReason);
        if (auto *text = qobject_cast<QPlainTextEdit *>(field))
            text->moveCursor(QTextCursor::End);
    }
}

void CardPanel::setPreviewMode()
{
    if (QWidget *focus = focusWidget())
        focus->clearFocus();
    resetCopy();
    setEditing(false);
    loadAllData();
}

void CardPanel::loadAllData()
{
    const QString photoName = values().photoName();
    m_photo.load(photoName);
    showPhoto(photoName);
    m_well->setEditable(editing());
    // The type lists are read again at every load (a cloud import may bring
    // new ones).
    m_sections->setTypes(records(DBWorker::allPhoneType()), records(DBWorker::allEmailType()),
                         records(DBWorker::allURLType()), records(DBWorker::allAddressType()));
    m_sections->load(&values().copy(), editing());
    if (m_linked) {
        m_linked->setRecords(
            [this] { return values().copy().toMany(m_linkedRel); },
            [this](std::vector<Record *> set) { values().copy().setToMany(m_linkedRel, set); });
        m_linked->setEditing(editing());
        m_linked->rebuild();
    }
    loadRows();
    for (QWidget *button : ownDeleteButtons())
        button->hide();
    for (QWidget *button : m_sections->deleteButtons())
        button->hide();
    layoutTitle();
}

void CardPanel::showPhoto(const QString &photoName)
{
    PhotoReader &reader = PhotoReader::shared();
    reader.cancel(m_photoTicket);
    m_photoTicket = 0;
    // The well shows the record's photo, or the no-photo picture when it has
    // none or its file gives no picture.
    const auto shown = [this, photoName](const QImage &picture) {
        if (!picture.isNull())
            m_well->setImage(picture);
        else if (!photoName.isEmpty() && m_emptyWellForMissingFile)
            m_well->setImage(QImage()); // a named file that is gone: an empty well
        else
            m_well->setImageNamed(m_noPhotoImage);
    };
    if (photoName.isEmpty()) {
        shown(QImage());
        return;
    }
    const QSize size = photoReadSize();
    if (const auto picture = reader.now(photoName, size)) {
        shown(*picture);
        return;
    }
    // The file is read on a worker: the well stays empty meanwhile, or shows
    // the thumbnail the camera put in the file once the worker found it.
    // Another record, another load or a picture the user gave meanwhile
    // drops it (cancelled, or the well shows something else).
    m_well->setImage(QImage());
    auto standIn = std::make_shared<qint64>(0);
    m_photoTicket = reader.read(
        photoName, size,
        [this, shown, standIn](const QImage &picture) {
            m_photoTicket = 0;
            if (!m_well->imageName().isEmpty())
                return;
            if (m_well->image().isNull() || (*standIn && m_well->image().cacheKey() == *standIn))
                shown(picture);
        },
        [this, standIn](const QImage &thumbnail) {
            if (!m_well->imageName().isEmpty() || !m_well->image().isNull())
                return;
            m_well->setImage(thumbnail);
            *standIn = m_well->image().cacheKey();
        });
}

QSize CardPanel::photoReadSize() const
{
    // The well's side on the densest screen the window is on.
    const qreal ratio = std::max<qreal>(1, devicePixelRatioF());
    const int side = qCeil(kWellSide * ratio);
    return {side, side};
}

// ---------------------------------------------------------------- actions

bool CardPanel::done()
{
    prepareDone();
    // The chosen picture's file first; the copy takes the name it was
    // stored under (a refused write keeps the photo the record had).
    const QImage chosen = m_photo.pendingPicture();
    const CardPhoto::Written written = m_photo.writePending(values().photoName());
    if (!written.ok)
        Alert::run(QMLocalized("The photo could not be saved."), written.error);
    else if (!chosen.isNull())
        // The well shows the picture already: the panel's reload after the
        // save need not read its file back.
        PhotoReader::shared().remember(written.name, photoReadSize(), chosen);
    values().setPhotoName(written.name);
    if (!values().apply()) {
        closeIfDeleted();
        return false;
    }
    // A failed save has been told by the store, which keeps the changes
    // pending; the replaced photo stays until a save succeeds.
    bool saved = false;
    {
        const QScopedValueRollback<bool> saving(m_saving, true);
        saved = DBWorker::saveContext().ok();
    }
    if (saved)
        m_photo.removeReplaced(written.name);
    setPreviewMode();
    NotificationCenter::defaultCenter().post(QStringLiteral("ChangeContactStatus"));
    return true;
}

void CardPanel::reloadUI()
{
    if (closeIfDeleted() || editing())
        return;
    setPreviewMode();
}

void CardPanel::recordsSaved(const Notification &notification)
{
    Record *shown = record();
    if (!m_built || !shown || m_saving)
        return;
    const auto holds = [shown](const std::vector<Record *> &records) {
        return std::find(records.begin(), records.end(), shown) != records.end();
    };
    // A company, project or contact chosen here that Undo or another
    // window deleted: the record keeps the links it has.
    DeletedChoices gone;
    if (editing() && !shown->isDeleted())
        gone.note(values().copy().dropDeletedChoices());
    using Saved = DidSaveHandling::Saved;
    if (!gone.any() && !shown->isDeleted() &&
        !holds(DidSaveHandling::savedRecords(notification, Saved::Updated)) &&
        !DidSaveHandling::savedLinkOf(notification, shown))
        return;
    if (!isVisible())
        m_stale = true;
    else
        followRecord();
    tellChoicesDeleted(gone);
}

void CardPanel::followRecord()
{
    m_stale = false;
    if (closeIfDeleted())
        return;
    if (!editing()) {
        setPreviewMode();
        return;
    }
    values().copy().takeRecordChanges();
    if (m_linked)
        m_linked->rebuild();
    // The typed items again, unless one is being typed in.
    bool typing = false;
    for (RowItemView *row : m_sectionRows)
        typing = typing || typingIn(row);
    if (!typing) {
        m_sections->load(&values().copy(), true);
        for (QWidget *button : m_sections->deleteButtons())
            button->hide();
    }
    followWhileEditing();
    layoutTitle();
}

bool CardPanel::typingIn(const QWidget *widget) const
{
    const QWidget *focus = QApplication::focusWidget();
    return widget && focus && (focus == widget || widget->isAncestorOf(focus));
}

void CardPanel::clearController()
{
    qApp->removeEventFilter(this);
    NotificationCenter::defaultCenter().removeObserver(this);
    // Its record may go with its store from now on.
    NotificationCenter::defaultCenter().removeObserver(m_savesObserver);
}

// ---------------------------------------------------------------- events

void CardPanel::showEvent(QShowEvent *event)
{
    RecordPanel::showEvent(event);
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.removeObserver(this);
    center.observe(QStringLiteral("iCloudChange"), this, [this](const Notification &) { reloadUI(); });
    observeWhileShown();
    applyButtons();
    setIsActive(true);
    // Saves made while it was out of sight (under a pushed panel).
    if (m_stale)
        followRecord();
    // Pointer moves over the panel show the delete buttons near them.
    qApp->installEventFilter(this);
}

void CardPanel::hideEvent(QHideEvent *event)
{
    qApp->removeEventFilter(this);
    NotificationCenter::defaultCenter().removeObserver(this);
    RecordPanel::hideEvent(event);
}

void CardPanel::hoverAt(const QPoint &globalPos)
{
    if (!editing())
        return;
    m_sections->hover(globalPos);
    if (m_linked)
        m_linked->hover(globalPos);
    for (QWidget *button : ownDeleteButtons())
        FieldHelpers::visibledButtonDelete(button);
}

bool CardPanel::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
        if (auto *widget = qobject_cast<QWidget *>(watched); widget && isAncestorOf(widget))
            hoverAt(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
        break;
    case QEvent::KeyPress:
        // Tab runs through every row of the card, those out of sight too.
        if (const int key = static_cast<QKeyEvent *>(event)->key();
            key == Qt::Key_Tab || key == Qt::Key_Backtab)
            if (auto *widget = qobject_cast<QWidget *>(watched); widget && isAncestorOf(widget))
                m_sections->makeAll();
        break;
    case QEvent::Resize:
        if (!m_built)
            break;
        if (watched == m_titleRow) {
            layoutTitle();
        } else if (watched == m_linkedView) {
            // The row filter and, while shown, the application filter both
            // see a resize: the row is laid out once for a new width.
            m_linked->fitWidth();
        } else {
            for (size_t i = 0; i < m_sectionRows.size(); ++i)
                if (watched == m_sectionRows[i])
                    m_sections->fitWidth(CardSections::Section(i));
        }
        break;
    default:
        break;
    }
    return RecordPanel::eventFilter(watched, event);
}
