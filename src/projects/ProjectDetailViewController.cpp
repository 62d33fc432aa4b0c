/*
 * Shows one project as a card of rows and lets the user edit m_project, a working copy of the
 * record. buildView makes the preview and the edit controls once; setEditMode and setPreviewMode
 * set the mode, and modeChanged refills everything and shows the fitting half. Controls write into
 * the copy, and done() merges it with the record, using m_base as the state before the edit, and
 * saves. Saves made elsewhere arrive as notifications and refresh or merge the copy. m_filling and
 * m_saving mark the panel's own fills and saves, so that its handlers ignore them.
 */
#include "projects/ProjectDetailViewController.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/controls/PopUpViewController.h"
#include "uikit/popover/Popover.h"

#include "cards/ContactItemView.h"
#include "model/Functional.h"
#include "model/ProjectManager.h"
#include "model/QMDate.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "projects/ProjectDates.h"
#include "shell/DataConteiner.h"
#include "shell/main_window/DetailPanelStack.h"
#include "shell/main_window/PanelFactories.h"
#include "shell/main_window/ScreenHost.h"
#include "store/DBWorker.h"
#include "store/DeletedChoices.h"
#include "store/DidSaveHandling.h"
#include "store/EntityCategory.h"
#include "store/EntityContacts.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "store/TaskValues.h"
#include "uikit/controls/DatePicker.h"
#include "uikit/controls/PlainLabel.h"
#include "uikit/controls/PopUpContact.h"
#include "uikit/controls/QMPopUpButton.h"
#include "uikit/fields/FieldHelpers.h"
#include "uikit/rows/EditorTextField.h"
#include "uikit/rows/RowItemView.h"
#include "uikit/style/ImageAdditions.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"
#include "uikit/views/QMDetailInfoBlock.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QTextCursor>
#include <QVBoxLayout>
#include <cmath>

namespace
{
using Row = ProjectDetailViewController::Row;

// Describes one row for buildView's loop. A null title marks a separator, which gets no controls;
// a null previewName means that the row has no preview label, as with the details, whose field
// serves both modes. The other names become object names.
struct FieldRow {
    Row kind;
    const char *outlet;
    const char *title;
    const char *labelName;
    const char *controlName;
    const char *previewName;
    const char *deleteName;
};

// The order here is the order on the card, below the title and the contacts.
const FieldRow kFieldRows[] = {
    {Row::Status, "rowStatus", "Status", "labelStatus", "popUpButtonStatus", "labelStatusPreview",
     "buttonDeleteStatus"},
    {Row::Category, "rowCategory", "Category", "labelCategory", "popUpButtonCategory", "labelCategoryPreview",
     "buttonDeleteCategory"},
    {Row::Priority, "rowPriority", "Priority", "labelPriority", "popUpButtonPriority", "labelPriorityPreview",
     "buttonDeletePriority"},
    {Row::Seperator1, "rowSeperator1", nullptr, nullptr, nullptr, nullptr, nullptr},
    {Row::StartDate, "rowStartDate", "Start Date", "labelStartDate", "datePickerStartDate",
     "labelStartDatePreview", "buttonDeleteStartDate"},
    {Row::DueDate, "rowEndDate", "Due Date", "labelDueDate", "datePickerDueDate", "labelEndDatePreview",
     "buttonDeleteDueDate"},
    {Row::Seperator2, "rowSeperator2", nullptr, nullptr, nullptr, nullptr, nullptr},
    {Row::Details, "rowDetails", "Details", "labelDetails", "textFieldDetails", nullptr,
     "buttonDeleteDetails"},
};
} // namespace

ProjectDetailViewController::ProjectDetailViewController(EntityProject *project, PanelPlacement placement,
                                                         QWidget *parent)
    : RecordPanel(placement, Bar::OverCard, parent), m_project(project)
{
    setObjectName(QStringLiteral("projectDetailViewController"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(251, 251, 251));
    setPalette(p);
    // The view must be built first: setPreviewMode runs modeChanged, which reaches rows, pickers
    // and pop-ups that have to exist by then.
    buildView();
    setPreviewMode();
    // A separate observer object keeps these two subscriptions apart from those made for the panel
    // itself. hideEvent removes the latter, so a hidden panel still follows saves. As a child,
    // this object goes with the panel.
    m_savesObserver = new QObject(this);
    NotificationCenter::defaultCenter().observe(QString::fromLatin1(DidSaveHandling::ProjectRecordsSaved),
                                                m_savesObserver,
                                                [this](const Notification &n) { projectsSaved(n); });
    // The names of its contacts follow too (one renamed in a panel pushed
    // over this one); its tasks have their own block.
    NotificationCenter::defaultCenter().observe(QString::fromLatin1(DidSaveHandling::RecordsSaved),
                                                m_savesObserver,
                                                [this](const Notification &n) { linkedRecordsSaved(n); });
}

ProjectDetailViewController::~ProjectDetailViewController()
{
    qApp->removeEventFilter(this);
    NotificationCenter::defaultCenter().removeObserver(this);
}

Record *ProjectDetailViewController::shownRecord() const
{
    return m_project.project();
}

QMPopUpButton *ProjectDetailViewController::popUp(Row row) const
{
    // A row without a pop-up, such as a date or a separator, gives null. The other lookups below
    // answer the same way.
    const auto it = m_popUps.find(row);
    return it == m_popUps.end() ? nullptr : it->second;
}

DatePicker *ProjectDetailViewController::datePicker(Row row) const
{
    const auto it = m_pickers.find(row);
    return it == m_pickers.end() ? nullptr : it->second;
}

QPushButton *ProjectDetailViewController::deleteButton(Row row) const
{
    const auto it = m_deleteButtons.find(row);
    return it == m_deleteButtons.end() ? nullptr : it->second;
}

QLabel *ProjectDetailViewController::previewLabel(Row row) const
{
    const auto it = m_previewLabels.find(row);
    return it == m_previewLabels.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- view

void ProjectDetailViewController::buildView()
{
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("mainScrollView"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The document takes the width of the scroll area, so with no horizontal bar long texts wrap
    // and make their rows higher.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frameLayout()->addWidget(scroll, 1);
    auto *document = new QWidget;
    document->setObjectName(QStringLiteral("documentView"));
    auto *outer = new QVBoxLayout(document);
    outer->setContentsMargins(10, 0, 10, 12);
    outer->setSpacing(12);
    scroll->setWidget(document);

    m_card = new QMDetailInfoBlock(document);
    m_card->setObjectName(QStringLiteral("projectBlockView"));
    outer->addWidget(m_card);
    auto *stackLayout = new QVBoxLayout(m_card);
    stackLayout->setContentsMargins(0, 0, 0, 8);
    stackLayout->setSpacing(0);

    const QFont regular14 = QMFont::SFUIDisplayRegular14();
    const QColor text = QMColor::standartTextColor();
    const QColor gray = QMColor::standartTextGrayColor();
    const QPixmap deleteIcon = DataConteiner::shared().iconDelete();

    // Makes a row, adds it below the earlier ones and enters it under its kind, which is how
    // row(kind) finds it later. mid(3) drops the leading "row", so "rowStatus" passes "Status" on.
    auto addRow = [&](Row kind, int tag, const char *outlet, double height) {
        auto *row = new RowItemView(tag, QString::fromLatin1(outlet).mid(3), height, m_card);
        row->setObjectName(QString::fromLatin1(outlet));
        row->setLineIndent(QSizeF(20, 20));
        stackLayout->addWidget(row);
        m_rows.push_back(row);
        m_rowByKind[kind] = row;
        return row;
    };

    // Title: the field and the priority badge.
    {
        RowItemView *row = addRow(Row::Title, 1, "rowTitle", 50);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(20, 10, 16, 10);
        h->setSpacing(12);
        m_textFieldTitle = EditorTextField::make(row, "textFieldTitle", QMLocalized("Title"));
        m_textFieldTitle->setFont(QMFont::SFUIDisplayLight20());
        connect(m_textFieldTitle, &QPlainTextEdit::textChanged, this, [this] {
            // textChanged also fires when code calls setPlainText. Without this test, filling the
            // field would write back into the copy.
            if (!editing() || m_filling)
                return;
            const QString t = m_textFieldTitle->toPlainText();
            m_project.setTitle(t.isEmpty() ? QString() : t);
            applyLayout();
        });
        // This filter catches Return and Enter in the field before the field handles them.
        m_textFieldTitle->installEventFilter(this);
        // The text wraps at the viewport's width, which the field sets in
        // its own resize, after a filter on the field has seen the event.
        m_textFieldTitle->viewport()->installEventFilter(this);
        h->addWidget(m_textFieldTitle, 1);
        m_imageViewPriority = PlainLabel::make(row, QStringLiteral("imageViewPriority"), regular14, text);
        m_imageViewPriority->setFixedSize(21, 21);
        h->addWidget(m_imageViewPriority, 0, Qt::AlignTop);
    }
    // Contacts: chips on a grid, the add view in the next cell.
    {
        RowItemView *row = addRow(Row::Contact, 2, "rowContact", ContactItemView::kCellHeight);
        // The add view stands in no layout; sizedContacts places it in the cell after the last
        // chip.
        m_viewContactAdd = new QWidget(row);
        m_viewContactAdd->setObjectName(QStringLiteral("viewContactAdd"));
        m_popUpContacts = new PopUpContact(m_viewContactAdd);
        m_popUpContacts->setObjectName(QStringLiteral("popUpContacts"));
        m_popUpContacts->setTitle(QString());
        m_popUpContacts->setImageSizing(true);
        m_popUpContacts->setDrawingPopupSection(false);
        m_popUpContacts->setImage(DataConteiner::shared().iconContactAdd());
        m_popUpContacts->setDelegatePopUp(this);
        // The icon is centred in a cell 70 wide: 10 + 50 + 10. The caption below it ends at 64 +
        // 20 = 84, inside the cell's 90.
        m_popUpContacts->setGeometry(10, 9, 50, 50);
        QLabel *add = PlainLabel::make(m_viewContactAdd, QStringLiteral("labelContactAdd"),
                                       QMFont::SFUIDisplayMedium12(), text);
        add->setText(QMLocalized("Add"));
        add->setAlignment(Qt::AlignCenter);
        add->setGeometry(10, 64, 50, 20);
        // A new row width can change how many chips fit side by side, so eventFilter lays out the
        // grid again on each resize.
        row->installEventFilter(this);
    }

    for (const FieldRow &spec : kFieldRows) {
        const bool separator = !spec.title;
        // Tags 1 and 2 belong to the title and the contacts, so the field rows count from 3 plus
        // their enum value. Separators share -1.
        RowItemView *row =
            addRow(spec.kind, separator ? -1 : 3 + int(spec.kind), spec.outlet, separator ? 20 : 40);
        if (separator) {
            row->setDrawLine(false);
            continue;
        }
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(20, 8, 16, 8);
        h->setSpacing(0);
        QLabel *label = PlainLabel::make(row, QString::fromLatin1(spec.labelName), regular14, gray);
        label->setText(QMLocalized(spec.title));
        label->setFixedSize(110, 24);
        h->addWidget(label, 0, Qt::AlignTop);
        h->addSpacing(10);
        auto *content = new QHBoxLayout;
        content->setSpacing(8);
        // Copied so that the lambdas below can hold the row's kind by value after the loop has
        // moved on.
        const Row kind = spec.kind;
        if (kind == Row::Details) {
            m_textFieldDetails = EditorTextField::make(row, "textFieldDetails", QMLocalized("Details"));
            connect(m_textFieldDetails, &QPlainTextEdit::textChanged, this, [this] {
                if (!editing() || m_filling)
                    return;
                const QString t = m_textFieldDetails->toPlainText();
                m_project.setDetails(t.isEmpty() ? QString() : t);
                applyLayout();
            });
            m_textFieldDetails->installEventFilter(this);
            m_textFieldDetails->viewport()->installEventFilter(this);
            content->addWidget(m_textFieldDetails, 1);
        } else if (kind == Row::StartDate || kind == Row::DueDate) {
            auto *picker = new DatePicker(row);
            picker->setObjectName(QString::fromLatin1(spec.controlName));
            picker->setShowClock(false);
            picker->setDatePickerElements(DatePicker::ElementsDate);
            // ProjectDates reads this type to decide which date of the copy the field shows and
            // changes, and which bound it gets.
            picker->setTypePicker(kind == Row::StartDate ? DatePicker::StartDate : DatePicker::DueDate);
            picker->setDelegatePicker(this);
            picker->setFixedHeight(24);
            picker->setMinimumWidth(140);
            m_pickers[kind] = picker;
            content->addWidget(picker);
        } else {
            auto *popUp = new QMPopUpButton(row);
            popUp->setObjectName(QString::fromLatin1(spec.controlName));
            popUp->setItemFont(regular14);
            popUp->setTitleFont(regular14);
            popUp->setFixedHeight(24);
            popUp->setMinimumWidth(120);
            popUp->setActionSelectedIndex([this, kind](int index) { changePopUp(kind, index); });
            m_popUps[kind] = popUp;
            content->addWidget(popUp);
        }
        // Added before the preview label, so the colour dot stands to the left of the category's
        // name.
        if (kind == Row::Category) {
            m_imageViewCategoryPreview =
                PlainLabel::make(row, QStringLiteral("imageViewCategoryPreview"), regular14, text);
            m_imageViewCategoryPreview->setFixedSize(10, 24);
            content->addWidget(m_imageViewCategoryPreview);
        }
        if (spec.previewName) {
            QLabel *preview = PlainLabel::make(
                row, QString::fromLatin1(spec.previewName), regular14,
                kind == Row::StartDate || kind == Row::DueDate ? QMColor::controlButtonSelectText() : text);
            preview->setFixedHeight(24);
            m_previewLabels[kind] = preview;
            content->addWidget(preview);
        }
        // Each row with a title gets a delete button. modeChanged hides them all, and in edit mode
        // the mouse brings them back through updateDeleteButtons.
        auto *button = new QPushButton(row);
        button->setObjectName(QString::fromLatin1(spec.deleteName));
        button->setFlat(true);
        button->setIcon(QIcon(deleteIcon));
        button->setIconSize(QSize(14, 14));
        button->setFixedSize(14, 14);
        button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
        connect(button, &QPushButton::clicked, this, [this, kind] { clickButtonDelete(kind); });
        m_deleteButtons[kind] = button;
        content->addWidget(button, 0, Qt::AlignVCenter);
        // The details field runs up to its delete button; the other
        // controls keep their own widths.
        if (kind != Row::Details)
            content->addStretch(1);
        h->addLayout(content, 1);
    }
    row(Row::Details)->setDrawLine(false);

    // "Created on".
    auto *created = new QHBoxLayout;
    created->setContentsMargins(20, 4, 16, 0);
    QLabel *createTitle = PlainLabel::make(m_card, QStringLiteral("labelCreateTitle"), regular14, gray);
    createTitle->setText(QMLocalized("Created on"));
    m_labelCreate = PlainLabel::make(m_card, QStringLiteral("labelCreate"), regular14, gray);
    created->addWidget(createTitle);
    created->addSpacing(6);
    created->addWidget(m_labelCreate, 1);
    stackLayout->addLayout(created);

    buildTaskBlock(document, outer);
    outer->addStretch(1);
}

void ProjectDetailViewController::buildTaskBlock(QWidget *document, QVBoxLayout *outer)
{
    m_taskBlock = new TasksBlock(this, true, document);
    // The block asks for a reload through this callback, so the tasks are read in one place,
    // loadTasks, which also refreshes the copy.
    m_taskBlock->setReload([this] { loadTasks(); });
    outer->addWidget(m_taskBlock);
}

// ---------------------------------------------------------------- modes

void ProjectDetailViewController::setEditMode()
{
    // The edit starts from the record as it is now.
    m_base = m_project;
    // Copy and base are equal at this point, so there is no choice of the user yet that the merge
    // would have to keep.
    m_project.takeRecordChanges(m_base);
    // The flag must be set before modeChanged, which reads editing() to decide what is shown and
    // what can be written.
    setEditing(true);
    modeChanged();
    // Focus comes after modeChanged has made the field writable. The cursor goes to the end, so
    // that typing continues the title.
    m_textFieldTitle->setFocus();
    QTextCursor cursor = m_textFieldTitle->textCursor();
    cursor.movePosition(QTextCursor::End);
    m_textFieldTitle->setTextCursor(cursor);
}

void ProjectDetailViewController::setPreviewMode()
{
    // The focused field gives up the focus before it turns read-only. focusWidget() is null when
    // no child has had it.
    if (QWidget *focus = focusWidget())
        focus->clearFocus();
    setEditing(false);
    modeChanged();
}

void ProjectDetailViewController::modeChanged()
{
    // Values are filled in before visibility changes, and the controls of the hidden half are
    // filled too, so a switch of mode never shows an old value. The method is also run in the
    // middle of an edit, after a merge.
    setAllData();
    loadTasks();
    // Delete buttons start hidden in both modes; only a mouse move during an edit shows them.
    for (auto &[kind, button] : m_deleteButtons)
        button->hide();
    for (ContactItemView *chip : m_contactViews)
        chip->setEditMode(editing());
    m_textFieldTitle->setReadOnly(!editing());
    m_textFieldDetails->setReadOnly(!editing());
    for (auto &[kind, label] : m_previewLabels)
        label->setVisible(!editing());
    m_imageViewCategoryPreview->setVisible(!editing());
    for (auto &[kind, popUp] : m_popUps)
        popUp->setVisible(editing());
    for (auto &[kind, picker] : m_pickers)
        picker->setVisible(editing());
}

// ---------------------------------------------------------------- filling

void ProjectDetailViewController::setAllData()
{
    // Silences the text handlers for the whole fill. The former value returns at the end of the
    // scope, on each way out.
    const QScopedValueRollback<bool> filling(m_filling, true);
    m_popups.fillAll();
    applyPopUps();
    // setPlainText resets the cursor and the undo history. Leaving an equal text alone lets the
    // user go on typing when a merge refreshes the panel during an edit.
    if (m_textFieldTitle->toPlainText() != m_project.title())
        m_textFieldTitle->setPlainText(m_project.title());
    if (m_textFieldDetails->toPlainText() != m_project.details())
        m_textFieldDetails->setPlainText(m_project.details());
    m_pickers.at(Row::StartDate)->setDateValue(m_project.startDate());
    m_pickers.at(Row::DueDate)->setDateValue(m_project.dueDate());
    loadAllDelegats();
    // Comes last because it measures the texts and copies the pickers' texts, which have only now
    // been set.
    applyLayout();
}

void ProjectDetailViewController::applyPopUps()
{
    m_popUps.at(Row::Category)->setContent(m_popups.category());
    m_popUps.at(Row::Status)->setContent(m_popups.status());
    m_popUps.at(Row::Priority)->setContent(m_popups.priority());
    // Null means that no category is to be shown: the label then says "None", and the dot gets the
    // colour that colorWithCategory gives for null.
    EntityCategory *shown = m_popups.previewCategory();
    m_previewLabels.at(Row::Category)->setText(shown ? DBWorker::displayTitle(shown) : QMLocalized("None"));
    m_imageViewCategoryPreview->setPixmap(
        ImageAdditions::drawImageCircle(QSizeF(10, 10), QMColor::colorWithCategory(shown)));
    // The pop-up may have a selected item even when the copy has no status, so the preview tests
    // the copy and stays blank. The priority below works alike.
    m_previewLabels.at(Row::Status)
        ->setText(m_project.status() ? m_popups.status().selectedTitle() : QString());
    m_previewLabels.at(Row::Priority)
        ->setText(m_project.priority() ? m_popups.priority().selectedTitle() : QString());
    // The badge has no blank case: a missing priority is drawn as None.
    m_imageViewPriority->setPixmap(ImageAdditions::drawPriorityImage(
        storedNumber(Functional::priorityTypeFromNumber(m_project.priority().value_or(TaskPriority::None)))));
}

void ProjectDetailViewController::applyLayout()
{
    ProjectDetailLayout::State state;
    state.editing = editing();
    // An empty field shows its placeholder, so that is the text whose wrapped height counts.
    state.titleText = m_textFieldTitle->toPlainText().isEmpty() ? m_textFieldTitle->placeholderText()
                                                                : m_textFieldTitle->toPlainText();
    state.titleFont = m_textFieldTitle->font();
    // Measured at the fields' own widths, where they wrap their text.
    state.titleWidth = m_textFieldTitle->viewport()->width();
    state.detailsText = m_textFieldDetails->toPlainText().isEmpty() ? m_textFieldDetails->placeholderText()
                                                                    : m_textFieldDetails->toPlainText();
    state.detailsFont = m_textFieldDetails->font();
    state.detailsWidth = m_textFieldDetails->viewport()->width();
    const ProjectDetailLayout::Fill f = ProjectDetailLayout::fill(m_project, state);
    setRowHeight(Row::Title, f.title);
    setRowHeight(Row::Priority, f.priority);
    setRowHeight(Row::StartDate, f.startDate);
    setRowHeight(Row::DueDate, f.dueDate);
    setRowHeight(Row::Seperator1, f.separator1);
    setRowHeight(Row::Seperator2, f.separator2);
    setRowHeight(Row::Details, f.details);
    // In preview without details the row is 0 high, so the field is hidden along with it.
    m_textFieldDetails->setVisible(f.detailsShown);
    m_labelCreate->setText(f.createDate);
    // The date previews show the fields' own texts.
    m_previewLabels.at(Row::StartDate)->setText(m_pickers.at(Row::StartDate)->text());
    m_previewLabels.at(Row::DueDate)->setText(m_pickers.at(Row::DueDate)->text());
}

void ProjectDetailViewController::setRowHeight(Row kind, double height)
{
    RowItemView *r = row(kind);
    // Besides saving work, this stops a chain: a new height can resize a text field, whose resize
    // event calls applyLayout and so this method again. The second pass finds the same height and
    // ends here.
    if (!r->heightConstraint() || r->heightConstraint()->constant() == height)
        return;
    r->heightConstraint()->setConstant(height);
    r->updateConstraint();
}

// ---------------------------------------------------------------- tasks

void ProjectDetailViewController::loadTasks()
{
    // When the record was deleted the panel closes and nothing of it may be read below.
    if (closeIfDeleted())
        return;
    EntityProject *record = m_project.project();
    // The copy's tasks are the record's now: a task made or attached
    // meanwhile is not detached by the next Done.
    m_project.setTask(record ? record->task().toVector() : std::vector<EntityTask *>());
    // Sorted from the copy, so it must follow setTask. Without a record the copy has just been
    // given an empty list and the block shows no tasks.
    m_arrayTasks = m_project.sortedTasks();
    m_taskBlock->setRecord(record);
    m_taskBlock->showTasks(m_arrayTasks, false);
}

void ProjectDetailViewController::addTask(int index)
{
    m_taskBlock->addTask(index);
}

// ---------------------------------------------------------------- contacts

void ProjectDetailViewController::loadAllDelegats()
{
    m_arrayDelegate = m_project.sortedContacts();
    // This can run inside a chip's own delete action, by way of deleteContactItem, so the chip
    // must outlive the call. hide() takes it off the screen at once; deleteLater() frees it once
    // control is back in the event loop.
    for (ContactItemView *chip : m_contactViews) {
        chip->hide();
        chip->deleteLater();
    }
    m_contactViews.clear();
    for (EntityContacts *contact : m_arrayDelegate) {
        auto *chip = new ContactItemView(contact);
        chip->setEditMode(editing());
        chip->setActionSelectedObject([this](EntityContacts *c) { goToDelegateItem(c); });
        chip->setActionDeleteObject([this](EntityContacts *c) { deleteContactItem(c); });
        chip->addFromSuperview(row(Row::Contact));
        m_contactViews.push_back(chip);
    }
    // New chips have no place until the grid is laid out, and the row's height depends on their
    // number.
    sizedContacts();
}

void ProjectDetailViewController::sizedContacts()
{
    // The chips' grid with the add view in the next free cell.
    const int width = row(Row::Contact)->width();
    const int count = int(m_contactViews.size());
    // One frame more than there are chips. Three contacts ask for four frames: 0 to 2 go to the
    // chips and the last to the add view. With no contacts the add view takes the only frame.
    const std::vector<QRect> frames = ContactItemView::gridFrames(count + 1, width);
    for (int i = 0; i < count; ++i)
        m_contactViews[size_t(i)]->setFrame(frames[size_t(i)]);
    m_viewContactAdd->setGeometry(frames.back());
    setRowHeight(Row::Contact, ContactItemView::gridHeight(count + 1, width));
}

void ProjectDetailViewController::toPopUpMouseDown(QMPopUp *popUp)
{
    QList<QVariant> ids;
    // A copy without a contact list counts as an empty one, so nothing is ticked when the list
    // opens.
    for (EntityContacts *c : m_project.delegateToUser().value_or(std::vector<EntityContacts *>()))
        ids << QVariant(DBWorker::getIdFromObject(c));
    popUp->setSelectedItems(ids);
}

void ProjectDetailViewController::toPopUpSelected(QMPopUp *popUp, const QList<QVariant> &selected)
{
    // Closed before the deletion test, so the list does not stay open over a panel that is
    // closing.
    popUp->closePopover();
    if (closeIfDeleted())
        return;
    std::vector<EntityContacts *> contacts;
    // A contact deleted while the list was open is no longer found by its id and is left out.
    for (const QVariant &id : selected)
        if (auto *c = DBWorker::getObjectFromId<EntityContacts>(id.toString()))
            contacts.push_back(c);
    m_project.setDelegateToUser(contacts);
    if (!editing()) {
        // Outside edit mode the choice is stored at once; the gateway tells
        // a failed save itself.
        if (EntityProject *record = m_project.project()) {
            // A vector of contacts does not convert to a vector of records, so a new one is built
            // from its range.
            record->setToMany(EntityProject::Rel::delegateToUser,
                              std::vector<Record *>(contacts.begin(), contacts.end()));
            (void)DBWorker::saveContext();
        }
    }
    loadAllDelegats();
}

void ProjectDetailViewController::deleteContactItem(EntityContacts *contact)
{
    std::vector<EntityContacts *> contacts =
        m_project.delegateToUser().value_or(std::vector<EntityContacts *>());
    // Only the copy loses the contact here; the record keeps it until done() saves. dropEdits can
    // therefore still bring it back.
    std::erase(contacts, contact);
    m_project.setDelegateToUser(contacts);
    loadAllDelegats();
}

void ProjectDetailViewController::goToDelegateItem(EntityContacts *contact)
{
    // The contact's open panel comes back; else a new one.
    if (DetailPanel *panel = PanelFactories::showPanel(stack(), contact, this))
        m_contactDetailViewController = panel;
}

// ---------------------------------------------------------------- actions

void ProjectDetailViewController::changePopUp(Row kind, int index)
{
    switch (kind) {
    case Row::Category:
        m_popups.changeCategory(index);
        break;
    case Row::Status:
        // The done date goes first; "Done" stamps it again.
        m_project.setExpirationDate(QDateTime());
        m_popups.changeStatus(index);
        // The index is turned into a status before the comparison, as the pop-up knows only
        // positions. Picking "Done" again on a finished project stamps it with the present time.
        if (ProjectFieldPopups::statusAt(index) == TaskStatus::Done)
            m_project.setExpirationDate(QMDate::date());
        break;
    case Row::Priority:
        m_popups.changePriority(index);
        break;
    default:
        // Rows without a pop-up leave here, before the redraw.
        return;
    }
    // Redraws the pop-ups together with the preview labels and the priority badge, which is
    // visible during the edit as well.
    applyPopUps();
}

void ProjectDetailViewController::clickButtonDelete(Row kind)
{
    switch (kind) {
    case Row::Category:
        m_popups.resetCategory();
        break;
    case Row::Status:
        // "Open", keeping an earlier done date.
        m_popups.changeStatus(ProjectFieldPopups::statusIndex(TaskStatus::Open));
        break;
    case Row::Priority:
        // changePriority expects a position in the pop-up, so the value is turned into its index
        // first.
        m_popups.changePriority(ProjectFieldPopups::priorityIndex(TaskPriority::None));
        break;
    case Row::StartDate:
        m_project.setStartDate(QDateTime());
        // The picker keeps a value of its own, so the copy and the field are cleared separately.
        m_pickers.at(Row::StartDate)->setDateValue(QDateTime());
        break;
    case Row::DueDate:
        m_project.setDueDate(QDateTime());
        m_pickers.at(Row::DueDate)->setDateValue(QDateTime());
        break;
    case Row::Details: {
        // The text handler stays quiet during this fill, so the copy is cleared by hand below and
        // the row gets its new height from the applyLayout call at the end.
        const QScopedValueRollback<bool> filling(m_filling, true);
        m_textFieldDetails->setPlainText(QString());
        m_project.setDetails(QString());
        break;
    }
    default:
        return;
    }
    applyPopUps();
    applyLayout();
}

bool ProjectDetailViewController::done()
{
    // Only what the user changed here is written: a task or contact linked
    // elsewhere meanwhile stays linked, every other field keeps its newest value.
    m_project.takeRecordChanges(m_base);
    // A title that was emptied falls back to the record's present one. A project without a record
    // has nothing to fall back on.
    if (m_project.title().isEmpty() && m_project.project())
        m_project.setTitle(m_project.project()->title());
    m_project.setTitle(m_project.title().trimmed());
    bool saved = false;
    {
        // The save sends the same notifications as a save made elsewhere. With this flag set,
        // projectsSaved and linkedRecordsSaved ignore them instead of reloading the copy while it
        // is being written. The flag is back before the switch to preview.
        const QScopedValueRollback<bool> saving(m_saving, true);
        saved = ProjectManager::saveProjectTemp(m_project);
    }
    // After a failed save the panel stays in edit mode with the user's input, unless the record
    // turns out to be deleted. The result tells the caller whether the edit has ended.
    if (!saved) {
        closeIfDeleted();
        return false;
    }
    setPreviewMode();
    return true;
}

void ProjectDetailViewController::dropEdits()
{
    m_project.rollback();
    {
        // The panel is still in edit mode here, so without the guard each restored text would run
        // the handlers as if it had been typed.
        const QScopedValueRollback<bool> filling(m_filling, true);
        m_textFieldTitle->setPlainText(m_project.title());
        m_textFieldDetails->setPlainText(m_project.details());
    }
    setPreviewMode();
}

void ProjectDetailViewController::reloadUI()
{
    // A running edit is left alone; reading the record anew would overwrite what the user has
    // typed.
    if (closeIfDeleted() || editing())
        return;
    m_project.setProjectValues();
    setPreviewMode();
}

void ProjectDetailViewController::projectsSaved(const Notification &notification)
{
    EntityProject *record = m_project.project();
    // An emptied panel has no record to follow, and the panel's own save is handled by done().
    if (!record || m_saving)
        return;
    const auto holds = [record](const std::vector<Record *> &records) {
        return std::find(records.begin(), records.end(), record) != records.end();
    };
    using Saved = DidSaveHandling::Saved;
    // The deletion may show on the record itself or only in the notification's list, so both are
    // asked, and before the update case.
    if (record->isDeleted() || holds(DidSaveHandling::savedRecords(notification, Saved::Deleted))) {
        closeIfDeleted();
        return;
    }
    // The notification covers projects in general; a save that did not touch this one changes
    // nothing here.
    if (!holds(DidSaveHandling::savedRecords(notification, Saved::Updated)))
        return;
    if (!editing()) {
        m_project.setProjectValues();
        setPreviewMode();
        return;
    }
    // During an edit the record's changes are merged against m_base instead of being read over the
    // copy. modeChanged is called rather than setEditMode, which would take a new base and move
    // the focus to the title.
    m_project.takeRecordChanges(m_base);
    modeChanged();
}

void ProjectDetailViewController::linkedRecordsSaved(const Notification &notification)
{
    EntityProject *record = m_project.project();
    if (!record || m_saving || record->isDeleted())
        return;
    // Runs before the link test below: a contact chosen during this edit is not yet linked to the
    // record, so that test alone would miss its deletion.
    if (editing())
        dropDeletedChoices();
    // A save of the project itself is projectsSaved's.
    const std::vector<Record *> updated =
        DidSaveHandling::savedRecords(notification, DidSaveHandling::Saved::Updated);
    if (std::find(updated.begin(), updated.end(), record) != updated.end() ||
        !DidSaveHandling::savedLinkOf(notification, record, EntityProject::Rel::delegateToUser))
        return;
    // Preview has no choices to protect and reads the record anew. An edit merges, as in
    // projectsSaved.
    if (!editing()) {
        m_project.setProjectValues();
        setPreviewMode();
        return;
    }
    m_project.takeRecordChanges(m_base);
    modeChanged();
}

void ProjectDetailViewController::dropDeletedChoices()
{
    // Contacts or a category chosen here that Undo or another window
    // deleted: they leave the choice; a row left with none of the user's
    // choices shows the project's own again.
    DeletedChoices gone;
    // Only a category that differs from the base is the user's choice. The comparison comes first,
    // so an unchanged category is not checked for deletion here.
    if (m_project.category() != m_base.category() && gone.check(m_project.category()))
        m_project.setCategory(m_base.category());
    if (const auto chosen = m_project.delegateToUser()) {
        const std::vector<EntityContacts *> before =
            m_base.delegateToUser().value_or(std::vector<EntityContacts *>{});
        std::vector<EntityContacts *> kept;
        // Contacts already in the base stay, whatever their state; only added ones are checked.
        // With base A, B and choice A, C, D, where C was deleted, A stays through the base, C goes
        // and D stays, which leaves A, D.
        for (EntityContacts *c : *chosen)
            if (std::find(before.begin(), before.end(), c) != before.end() || !gone.check(c))
                kept.push_back(c);
        // Equal sizes mean that nothing was dropped, so a list the user emptied on purpose stays
        // empty. If base A was replaced by C alone and C is gone, nothing is left and A returns.
        if (kept.size() != chosen->size())
            m_project.setDelegateToUser(kept.empty() ? m_base.delegateToUser() : std::optional(kept));
    }
    // With no choice dropped, the fields are not refilled and the user is told nothing.
    if (!gone.any())
        return;
    modeChanged();
    tellChoicesDeleted(gone);
}

void ProjectDetailViewController::emptyPanel()
{
    // It shows nothing until the next selection.
    m_project.setProject(nullptr);
    hide();
}

void ProjectDetailViewController::clearController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    // Its record may go with its store from now on.
    NotificationCenter::defaultCenter().removeObserver(m_savesObserver,
                                                       QString::fromLatin1(DidSaveHandling::RecordsSaved));
    // Open popovers are closed first, while the controls they belong to still exist. For the dates
    // only a popover that is showing is closed.
    m_popUpContacts->closePopover();
    for (auto &[kind, picker] : m_pickers)
        if (picker->isShowingPopover())
            picker->hiddenDatePickerPopover();
    // Both lists hold plain pointers to records, which must not be used once the store has gone.
    m_arrayTasks.clear();
    m_arrayDelegate.clear();
}

// ---------------------------------------------------------------- dates

void ProjectDetailViewController::datePickerMouseDown(DatePicker *field)
{
    // In preview a click on a date opens nothing.
    field->setShowPopover(editing());
}

void ProjectDetailViewController::datePickerWillShowPopover(DatePicker *field)
{
    // Title, bounds and value are taken from the copy at each opening, so a due date changed a
    // moment ago already limits the start date.
    ProjectDates::preparePopover(field, m_project);
}

void ProjectDetailViewController::datePickerClickButtonDone(DatePicker *field, const QDateTime &,
                                                            const QDateTime &newDate, int)
{
    // The popover is hidden before the new date is set, because datePickerDidHide puts the copy's
    // dates back into the fields, and the copy does not have the new one yet.
    field->hiddenDatePickerPopover();
    field->setDateValue(newDate);
    ProjectDates::applyChosen(m_project, field->typePicker(), newDate);
    // applyChosen moves the date to the start or end of its day, so the fields are filled from the
    // copy again and not left with the raw choice.
    m_pickers.at(Row::StartDate)->setDateValue(m_project.startDate());
    m_pickers.at(Row::DueDate)->setDateValue(m_project.dueDate());
    applyLayout();
}

void ProjectDetailViewController::datePickerClickButtonClose(DatePicker *field)
{
    field->hiddenDatePickerPopover();
}

void ProjectDetailViewController::datePickerDidHide(DatePicker *)
{
    // The bounds belong to one opening and are lifted here, so they do not limit values set later.
    // Filling the fields from the copy also discards a day that was picked but not confirmed.
    for (DatePicker *picker : {m_pickers.at(Row::StartDate), m_pickers.at(Row::DueDate)}) {
        picker->setMinDate(QDateTime());
        picker->setMaxDate(QDateTime());
    }
    m_pickers.at(Row::StartDate)->setDateValue(m_project.startDate());
    m_pickers.at(Row::DueDate)->setDateValue(m_project.dueDate());
    applyLayout();
}

// ---------------------------------------------------------------- events

void ProjectDetailViewController::showEvent(QShowEvent *event)
{
    RecordPanel::showEvent(event);
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // Removing first keeps a repeated show from subscribing twice. The save subscriptions hang on
    // m_savesObserver and are not affected.
    center.removeObserver(this);
    center.observe(QStringLiteral("iCloudChange"), this, [this](const Notification &) { reloadUI(); });
    for (const char *name : {"TaskChange", "CoreDataAddNewTask", "AddCurrentTasksWindowDone"})
        center.observe(QString::fromLatin1(name), this, [this](const Notification &) { loadTasks(); });
    setIsActive(true);
    // Mouse moves over any part of the panel show the delete buttons near them.
    qApp->installEventFilter(this);
    // Heights and grid depend on real widths, which the widgets may not have had when the panel
    // was built.
    applyLayout();
    sizedContacts();
}

void ProjectDetailViewController::hideEvent(QHideEvent *event)
{
    // A filter on the application sees the events of all its widgets, so a hidden panel takes it
    // off until it is shown again.
    qApp->removeEventFilter(this);
    NotificationCenter::defaultCenter().removeObserver(this);
    RecordPanel::hideEvent(event);
}

void ProjectDetailViewController::updateDeleteButtons()
{
    // Outside edit mode the buttons stay hidden, as modeChanged left them.
    if (!editing())
        return;
    for (auto &[kind, button] : m_deleteButtons)
        FieldHelpers::visibledButtonDelete(button);
}

bool ProjectDetailViewController::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
        // The application filter also receives objects that are not widgets and widgets of other
        // windows. The cast and the ancestor test leave just those inside this panel.
        if (auto *widget = qobject_cast<QWidget *>(watched); widget && isAncestorOf(widget))
            updateDeleteButtons();
        break;
    case QEvent::Resize:
        // The text fields are tested for null because their filters are installed while the view
        // is still being built, when one may exist without the other.
        if (watched == row(Row::Contact))
            sizedContacts();
        else if (m_textFieldTitle && m_textFieldDetails &&
                 (watched == m_textFieldTitle->viewport() || watched == m_textFieldDetails->viewport()))
            applyLayout();
        break;
    case QEvent::KeyPress:
        if (watched == m_textFieldTitle || watched == m_textFieldDetails) {
            auto *key = static_cast<QKeyEvent *>(event);
            // Return and Enter insert a line break whatever modifier keys are held. While the
            // panel is visible the event comes through the application's filter first; returning
            // true ends it there, so the filter on the field does not insert a second break.
            if (editing() && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
                static_cast<QPlainTextEdit *>(watched)->insertPlainText(QStringLiteral("\n"));
                return true;
            }
        }
        break;
    default:
        break;
    }
    return RecordPanel::eventFilter(watched, event);
}
