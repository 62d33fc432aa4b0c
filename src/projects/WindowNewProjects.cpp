/*
 * Builds the new-project form and gathers its input in m_project, a draft that reaches
 * ProjectManager only on Save. Text fields and dates write to the draft through their handlers,
 * category, status and priority go through m_popups, and contacts come back from the pick list;
 * applyPopUps(), showDates() and rowContactsAddViews() bring the controls up to date afterwards.
 * Save first drops choices deleted meanwhile, then trims the title, stores the project and closes.
 * Row heights follow their content and are worked out again whenever a width changes.
 */
#include "projects/WindowNewProjects.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/controls/PopUpViewController.h"
#include "uikit/popover/Popover.h"

#include "model/Functional.h"
#include "model/ProjectManager.h"
#include "model/QMDate.h"
#include "platform/Localization.h"
#include "projects/ContactAvatar.h"
#include "projects/ProjectDates.h"
#include "shell/DataConteiner.h"
#include "shell/main_window/ScreenHost.h"
#include "store/DBWorker.h"
#include "store/DeletedChoices.h"
#include "store/EntityCategory.h"
#include "store/EntityContacts.h"
#include "task_editor/SavePause.h"
#include "uikit/controls/DatePicker.h"
#include "uikit/controls/PlainLabel.h"
#include "uikit/controls/PopUpContact.h"
#include "uikit/controls/QMPopUpButton.h"
#include "uikit/controls/ToolBarWindows.h"
#include "uikit/fields/FieldHelpers.h"
#include "uikit/rows/EditorRowHeights.h"
#include "uikit/rows/EditorRowParts.h"
#include "uikit/rows/EditorTextField.h"
#include "uikit/rows/ItemListProject.h"
#include "uikit/rows/RowItemView.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
using Row = WindowNewProjects::Row;

constexpr int kWindowWidth = 560;
constexpr int kWindowHeight = 620;
constexpr int kRowMaxWidth = 700;
// The Contact row: label at 50, 90 wide; lines and button 10 right of it.
constexpr int kContactX = 50 + 90 + 10;

// What initRows() needs to build one row. Null entries occur only for Title and Contact, whose own
// branches never read them; a row on the common path needs its label, control and delete names.
struct RowSpec {
    Row kind;
    int tag;
    const char *stringTag;
    const char *outlet;
    double height;
    const char *label;
    const char *labelName;
    const char *controlName;
    const char *deleteName;
};

// initRows() walks this table from first to last, so its order is the order in which the rows are
// stacked.
const RowSpec kRows[] = {
    {Row::Title, 1, "Title", "rowTitle", 50, nullptr, nullptr, "textFieldTitle", nullptr},
    {Row::Category, 2, "Category", "rowCategory", 40, "Category", "labelCategory", "popUpButtonCategory",
     "buttonDeleteCategory"},
    {Row::Status, 3, "Status", "rowStatus", 40, "Status", "labelStatus", "popUpButtonStatus",
     "buttonDeleteStatus"},
    {Row::Priority, 4, "Priority", "rowPriority", 40, "Priority", "labelPriority", "popUpButtonPriority",
     "buttonDeletePriority"},
    {Row::StartDate, 5, "StartDate", "rowStartDate", 40, "Start Date", "labelStartDate",
     "datePickerStartDate", "buttonDeleteStartDate"},
    {Row::DueDate, 6, "DueDate", "rowDueDate", 40, "Due Date", "labelDueDate", "datePickerDueDate",
     "buttonDeleteDueDate"},
    {Row::Details, 7, "Details", "rowDetails", 40, "Details", "labelDetails", "textFieldDetails",
     "buttonDeleteDetails"},
    {Row::Contact, 8, "Contact", "rowContact", 40, "Linked", "labelContacts", nullptr, nullptr},
};

QLabel *greyLabel(const QString &text, const char *name, QWidget *parent)
{
    // The fixed width lines the controls up: with the left margin of 50 a label ends at 140, and
    // kContactX adds a gap of 10 to reach 150.
    QLabel *label = PlainLabel::make(parent, QString::fromLatin1(name), QMFont::SFUIDisplayRegular14(),
                                     QMColor::standartTextGrayColor());
    label->setText(text);
    label->setFixedWidth(90);
    return label;
}
} // namespace

void WindowNewProjects::install()
{
    ToolBarWindows::setMaker(ToolBarCommand::NewProject, [] {
        auto *window = new WindowNewProjects;
        ScreenHost::registerWindow(window);
        return window;
    });
}

WindowNewProjects::WindowNewProjects(QWidget *parent)
    : NewRecordWindow({"windowNewProjects", "NewProject", QSize(kWindowWidth, kWindowHeight)}, parent)
{
    // The rows come first because the steps after them fill their controls. The snapshot
    // m_startProject is taken after the defaults are set, so the defaults alone do not count as
    // input in holdsInput().
    initRows();
    for (const auto &[kind, button] : m_rows.deleteButtons())
        button->hide();
    startEntityProjectValue();
    rowContactsAddViews();
    updateSaveButton();
    m_textFieldTitle->setFocus();
    m_startProject = m_project;

    // Every mouse move in the window shows the delete buttons near it.
    qApp->installEventFilter(this);
}

WindowNewProjects::~WindowNewProjects()
{
    // This body runs before the base class deletes the child widgets, so the contact lines leave a
    // row that is still alive.
    qApp->removeEventFilter(this);
    for (auto &line : m_contactItemViews)
        line->removeFromSuperview();
}

// ---------------------------------------------------------------- rows

void WindowNewProjects::initRows()
{
    QVBoxLayout *stack = rowStack();
    for (const RowSpec &spec : kRows) {
        // The Contact row follows its content: no height constraint.
        const bool sized = spec.kind == Row::Contact;
        RowItemView *row = EditorRowParts::stackedRow(
            stack, documentViewScroll(), spec.tag, QString::fromLatin1(spec.stringTag),
            sized ? -1 : spec.height, QString::fromLatin1(spec.outlet));
        // For this row the table's 40 is only a minimum; layoutContactRow() fixes the real height,
        // which is also 40 while no contact is linked.
        if (sized) {
            row->setMinHeigt(spec.height);
            row->setDrawLine(false);
        }
        row->setMaximumWidth(kRowMaxWidth);
        m_rows.addRow(spec.kind, row);

        if (spec.kind == Row::Title) {
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(50, 16, 50, 16);
            m_textFieldTitle = EditorTextField::make(row, "textFieldTitle", QMLocalized("Title"));
            h->addWidget(m_textFieldTitle, 1);
            connect(m_textFieldTitle, &QPlainTextEdit::textChanged, this, [this] {
                const QString text = m_textFieldTitle->toPlainText();
                // Emptied text is stored as a null string, the same value that clickButtonDelete()
                // writes for the details.
                m_project.setTitle(text.isEmpty() ? QString() : text);
                updateTitleHeight();
                updateSaveButton();
            });
            m_textFieldTitle->installEventFilter(this);
            continue;
        }
        if (spec.kind == Row::Contact) {
            m_labelContacts = greyLabel(QMLocalized(spec.label), spec.labelName, row);
            m_labelContacts->move(50, 11);
            m_popUpContacts = new PopUpContact(row);
            m_popUpContacts->setObjectName(QStringLiteral("popUpContacts"));
            m_popUpContacts->setImage(DataConteiner::shared().iconContactAdd());
            m_popUpContacts->setTitle(QMLocalized("Add Contact"));
            m_popUpContacts->setTitleFont(QMFont::SFUIDisplayRegular14());
            m_popUpContacts->setTextColor(QMColor::standartTextColor());
            m_popUpContacts->setDelegatePopUp(this);
            m_popUpContacts->resize(231, 30);
            row->installEventFilter(this);
            continue;
        }

        // The lambdas below run long after this loop has ended, so they capture this local copy by
        // value.
        const Row kind = spec.kind;
        QLabel *label = greyLabel(QMLocalized(spec.label), spec.labelName, row);
        QPushButton *button = EditorRowParts::deleteButton(
            row, QString::fromLatin1(spec.deleteName), DataConteiner::shared().iconDelete(), QSize(14, 14),
            [this, kind] { clickButtonDelete(kind); });
        m_rows.addDeleteButton(kind, button);

        auto *h = new QHBoxLayout(row);
        h->setSpacing(0);
        if (kind == Row::Details) {
            m_textFieldDetails = EditorTextField::make(row, "textFieldDetails", QMLocalized("Details"));
            connect(m_textFieldDetails, &QPlainTextEdit::textChanged, this, [this] {
                const QString text = m_textFieldDetails->toPlainText();
                m_project.setDetails(text.isEmpty() ? QString() : text);
                updateDetailHeight();
            });
            m_textFieldDetails->installEventFilter(this);
            h->setContentsMargins(50, 11, 26, 11);
            label->setFixedHeight(20);
            h->addWidget(label, 0, Qt::AlignTop);
            h->addSpacing(10);
            h->addWidget(m_textFieldDetails, 1);
            h->addSpacing(10);
            h->addWidget(button, 0, Qt::AlignTop);
            continue;
        }

        QWidget *view = nullptr;
        // Only Category, Status, Priority and the two dates get this far; the other rows have left
        // through continue.
        const bool isPopUp = kind != Row::StartDate && kind != Row::DueDate;
        if (!isPopUp) {
            DatePicker *picker = EditorRowParts::datePicker(
                row, QString::fromLatin1(spec.controlName),
                kind == Row::StartDate ? DatePicker::StartDate : DatePicker::DueDate, this);
            picker->setShowClock(false);
            picker->setMinimumWidth(120);
            m_rows.addDatePicker(kind, picker);
            view = picker;
        } else {
            QMPopUpButton *popUp = EditorRowParts::popUpButton(
                row, QString::fromLatin1(spec.controlName), QMFont::SFUIDisplayRegular14(),
                [this, kind](int index) { changePopUp(kind, index); });
            popUp->setMinimumWidth(50);
            m_rows.addPopUp(kind, popUp);
            view = popUp;
        }
        h->setContentsMargins(50, 8, 0, 8);
        h->addWidget(label, 0, Qt::AlignVCenter);
        h->addSpacing(isPopUp ? 5 : 10);
        h->addWidget(view, 0, Qt::AlignVCenter);
        h->addSpacing(10);
        h->addWidget(button, 0, Qt::AlignVCenter);
        // The stretch takes the spare width, which keeps the delete button beside its control
        // instead of at the far edge.
        h->addStretch(1);
        h->addSpacing(50);
    }
    // Spare height gathers below the last row, so the rows stay together at the top.
    stack->addStretch(1);
}

void WindowNewProjects::updateTitleHeight()
{
    m_rows.setRowHeight(Row::Title, EditorRowHeights::titleHeight(m_textFieldTitle));
}

void WindowNewProjects::updateDetailHeight()
{
    m_rows.setRowHeight(Row::Details, EditorRowHeights::detailHeight(m_textFieldDetails));
}

void WindowNewProjects::updateSaveButton()
{
    // Looks at the field rather than the draft, so the button is also right in the constructor,
    // before any text has changed.
    setSaveEnabled(!m_textFieldTitle->toPlainText().isEmpty());
}

void WindowNewProjects::applyPopUps()
{
    // All three are set again whichever one changed, so callers need not say what they touched.
    popUp(Row::Category)->setContent(m_popups.category());
    popUp(Row::Status)->setContent(m_popups.status());
    popUp(Row::Priority)->setContent(m_popups.priority());
    // New content can have another width; this makes the layout ask for the size hints again.
    for (const auto &[kind, button] : m_rows.popUps())
        button->updateGeometry();
}

void WindowNewProjects::showDates()
{
    // The draft decides: whatever a picker shows at this moment is overwritten with the draft's
    // dates.
    datePicker(Row::StartDate)->setDateValue(m_project.startDate());
    datePicker(Row::DueDate)->setDateValue(m_project.dueDate());
}

// ---------------------------------------------------------------- defaults

void WindowNewProjects::startEntityProjectValue()
{
    // The draft is completed before the controls are filled, because showDates() reads the dates
    // from it.
    m_project = QMProject();
    m_project.setStatus(TaskStatus::Open);
    m_project.setPriority(TaskPriority::None);
    m_project.setStage(0);
    // An explicit empty list. delegateToUser() returns an optional, and its readers here also cope
    // with an unset one.
    m_project.setDelegateToUser(std::vector<EntityContacts *>());
    m_project.setStartDate(QDateTime());
    m_project.setDueDate(QDateTime());
    m_project.setCategory(EntityCategory::getCustom());
    m_popups.fillAll();
    applyPopUps();
    showDates();
}

// ---------------------------------------------------------------- actions

void WindowNewProjects::changePopUp(Row kind, int index)
{
    switch (kind) {
    case Row::Category:
        m_popups.changeCategory(index);
        break;
    case Row::Status:
        m_popups.changeStatus(index);
        break;
    case Row::Priority:
        m_popups.changePriority(index);
        break;
    default:
        // Rows without a pop-up end here, with no refresh.
        return;
    }
    applyPopUps();
}

void WindowNewProjects::clickButtonDelete(Row kind)
{
    // Clearing differs by row: the category has its own reset, status and priority go to the
    // pop-up's index 0, a date becomes an invalid QDateTime and the details a null string.
    switch (kind) {
    case Row::Category:
        m_popups.resetCategory();
        break;
    case Row::Status:
        m_popups.changeStatus(0);
        break;
    case Row::Priority:
        m_popups.changePriority(0);
        break;
    case Row::StartDate:
        m_project.setStartDate(QDateTime());
        showDates();
        break;
    case Row::DueDate:
        m_project.setDueDate(QDateTime());
        showDates();
        break;
    case Row::Details:
        // setPlainText() emits textChanged, so the handler from initRows() also fits the row's
        // height to the emptied field.
        m_textFieldDetails->setPlainText(QString());
        m_project.setDetails(QString());
        break;
    default:
        return;
    }
    applyPopUps();
}

void WindowNewProjects::clickButtonSave()
{
    // The same rule as in updateSaveButton(), kept here for a call that does not come through the
    // enabled button; the cursor goes to the title.
    if (m_textFieldTitle->toPlainText().isEmpty()) {
        m_textFieldTitle->setFocus();
        return;
    }
    // A contact or category chosen here and deleted elsewhere meanwhile is
    // dropped and told; the window keeps the rest.
    DeletedChoices gone;
    // The draft holds plain pointers, so they are checked before anything reads or stores the
    // chosen records.
    if (gone.check(m_project.category()))
        m_project.setCategory(nullptr);
    if (const auto contacts = m_project.delegateToUser())
        m_project.setDelegateToUser(gone.keptOf(*contacts));
    // Nothing is saved in this pass. The controls are rebuilt from the reduced draft before the
    // message, and the user has to press Save again. fillAll() comes before applyPopUps(), which
    // only shows what m_popups holds.
    if (gone.any()) {
        m_popups.fillAll();
        applyPopUps();
        rowContactsAddViews();
        tellChoicesDeleted(gone.title(), gone.message());
        return;
    }
    // Only the draft is trimmed, the field keeps what was typed: "  Garden " is saved as "Garden".
    m_project.setTitle(m_project.title().trimmed());
    bool saved = false;
    {
        // The block limits the pause to the save call, so it has ended before the window closes.
        // datePickerClickButtonDone() reads the same flag.
        const SavePause pause(m_savePause);
        saved = ProjectManager::saveProjectTemp(m_project);
    }
    // After a failed save the window stays open with its draft.
    if (saved)
        closeSettled(this);
}

bool WindowNewProjects::holdsInput() const
{
    // Compares values instead of tracking edits, so a field put back to its default does not count
    // as input.
    return !(m_project == m_startProject);
}

// ---------------------------------------------------------------- dates

void WindowNewProjects::datePickerMouseDown(DatePicker *field)
{
    field->setShowPopover(true);
}

void WindowNewProjects::datePickerWillShowPopover(DatePicker *field)
{
    ProjectDates::preparePopover(field, m_project);
}

void WindowNewProjects::datePickerClickButtonDone(DatePicker *field, const QDateTime &,
                                                  const QDateTime &newDate, int)
{
    // Closing can lead to datePickerDidHide(), which shows the draft's old dates again. The new
    // date is therefore set after closing, and showDates() at the end shows what applyChosen()
    // made of the draft, in both pickers.
    field->hiddenDatePickerPopover();
    field->setDateValue(newDate);
    ProjectDates::applyChosen(m_project, field->typePicker(), newDate);
    if (!m_savePause)
        showDates();
}

void WindowNewProjects::datePickerClickButtonClose(DatePicker *field)
{
    field->hiddenDatePickerPopover();
}

void WindowNewProjects::datePickerDidHide(DatePicker *)
{
    // A date shown only while the popover was open does not stay.
    for (DatePicker *picker : {datePicker(Row::StartDate), datePicker(Row::DueDate)}) {
        // Both pickers lose their limits, not just the one that closed, so no limit set for one
        // opening outlasts it.
        picker->setMinDate(QDateTime());
        picker->setMaxDate(QDateTime());
    }
    showDates();
}

// ---------------------------------------------------------------- contacts

void WindowNewProjects::toPopUpMouseDown(QMPopUp *popUp)
{
    // The pick list works with identifiers and the draft with pointers, so the linked contacts are
    // translated here to appear as chosen. An unset list gives no marks.
    QList<QVariant> ids;
    for (EntityContacts *c : m_project.delegateToUser().value_or(std::vector<EntityContacts *>()))
        ids << QVariant(DBWorker::getIdFromObject(c));
    popUp->setSelectedItems(ids);
}

void WindowNewProjects::toPopUpSelected(QMPopUp *popUp, const QList<QVariant> &selected)
{
    popUp->closePopover();
    std::vector<EntityContacts *> contacts;
    // An identifier that yields no object is skipped, which keeps null pointers out of the draft.
    for (const QVariant &id : selected)
        if (auto *c = DBWorker::getObjectFromId<EntityContacts>(id.toString()))
            contacts.push_back(c);
    m_project.setDelegateToUser(contacts);
    rowContactsAddViews();
}

void WindowNewProjects::deleteContactItem(int index)
{
    // The call is queued, so the lines may have been rebuilt since the click. With one contact
    // left and two clicks waiting, both carry index 0; the second finds an empty array and
    // returns.
    if (index < 0 || index >= int(m_arrayContacts.size()))
        return;
    // The index counts in the sorted array, not in the draft's own order, so it is turned into a
    // pointer and erased by value. If the draft holds B, A and the row shows A, B, index 0 removes
    // A.
    EntityContacts *gone = m_arrayContacts[size_t(index)];
    std::vector<EntityContacts *> contacts =
        m_project.delegateToUser().value_or(std::vector<EntityContacts *>());
    std::erase(contacts, gone);
    m_project.setDelegateToUser(contacts);
    // With one contact taken out, the pick list can no longer stand at "all selected".
    m_popUpContacts->setSelectedAll(false);
    rowContactsAddViews();
}

void WindowNewProjects::rowContactsAddViews()
{
    RowItemView *row = this->row(Row::Contact);
    // The array and the lines are always rebuilt together: line i shows contact i, and the index
    // each delete button captures relies on that.
    m_arrayContacts = m_project.sortedContacts();
    for (auto &line : m_contactItemViews)
        line->removeFromSuperview();
    m_contactItemViews.clear();
    for (size_t i = 0; i < m_arrayContacts.size(); ++i) {
        EntityContacts *contact = m_arrayContacts[i];
        auto line = std::make_unique<ItemListProject>(0);
        line->labelTitle()->setText(contact->fullName());
        // Two device pixels a point: the chip is 30 points across.
        ContactAvatar::show(line->imageViewAvatar(), contact, QSize(60, 60));
        line->buttonGoToItemDetail()->hide();
        // Hidden until a mouse move makes updateDeleteButtons() decide again.
        line->buttonDelete()->hide();
        const int index = int(i);
        // Queued: the rebuild deletes the line whose button is still clicking.
        connect(
            line->buttonDelete(), &QAbstractButton::clicked, this,
            [this, index] { deleteContactItem(index); }, Qt::QueuedConnection);
        line->addFromSuperview(row);
        m_contactItemViews.push_back(std::move(line));
    }
    // Qt puts later children above earlier ones, so the new lines would otherwise lie over the
    // button.
    m_popUpContacts->raise();
    m_popUpContacts->sizeToFitMax(231);
    layoutContactRow();
}

void WindowNewProjects::layoutContactRow()
{
    RowItemView *row = this->row(Row::Contact);
    const int width = row->width();
    // Places everything by hand, from the top down. Example with one name 20 high: the name is at
    // 13, its centre at 23, the avatar from 8 to 38 and the divider at 43; the button follows at
    // 49, and the row becomes 49 + 30 + 5 = 84 high. With no contacts the button is at 4 and the
    // height is 4 + 30 + 6 = 40.
    int y = 13;
    int lastDivider = -1;
    for (auto &line : m_contactItemViews) {
        QWidget *name = line->labelTitle();
        const int nameX = kContactX + 30 + 18;
        // What remains after the delete button (14), the gap before it (10) and 26 at the right
        // edge. The name starts at 198, so a row 560 wide leaves 312; the floor of 20 keeps the
        // width positive in a very narrow row.
        const int available = std::max(20, width - 26 - 14 - 10 - nameX);
        const int nameWidth = std::min(name->sizeHint().width(), available);
        // heightForWidth() gives -1 when a widget's height does not depend on its width; the size
        // hint serves then.
        const int nameHeight =
            name->heightForWidth(nameWidth) > 0 ? name->heightForWidth(nameWidth) : name->sizeHint().height();
        name->setGeometry(nameX, y, nameWidth, nameHeight);
        // Avatar and delete button are centred on the name, however many lines it wraps to: 15 and
        // 7 are half their heights.
        const int centre = y + nameHeight / 2;
        line->imageViewAvatar()->setGeometry(kContactX, centre - 15, 30, 30);
        line->buttonDelete()->setGeometry(nameX + nameWidth + 10, centre - 7, 14, 14);
        lastDivider = y + nameHeight + 10;
        // Ends where the rows' own dividers end, short of the window's edge.
        line->seperator()->setGeometry(kContactX, lastDivider,
                                       std::max(0, width - kContactX - int(row->lineIndent().height())), 1);
        // One for the divider itself, then the same gap of 13 as above the first line.
        y = lastDivider + 1 + 13;
    }
    const int buttonY = lastDivider < 0 ? 4 : lastDivider + 1 + 5;
    m_popUpContacts->move(kContactX, buttonY);
    const int height = buttonY + 30 + (lastDivider < 0 ? 6 : 5);
    // Setting the height resizes the row, and eventFilter() answers that with another call of this
    // method. The test ends the circle once the height fits. The minimum is compared too, since
    // the row may have the right height by chance without being fixed to it.
    if (row->height() != height || row->minimumHeight() != height) {
        row->setFixedHeight(height);
        row->updateConstraint();
    }
}

// ---------------------------------------------------------------- events

void WindowNewProjects::updateDeleteButtons()
{
    for (const auto &[kind, button] : m_rows.deleteButtons())
        FieldHelpers::visibledButtonDelete(button);
    // The contact lines come and go with each rebuild and are not part of m_rows, so their buttons
    // need a loop of their own.
    for (auto &line : m_contactItemViews)
        FieldHelpers::visibledButtonDelete(line->buttonDelete());
}

void WindowNewProjects::showEvent(QShowEvent *event)
{
    NewRecordWindow::showEvent(event);
    // Before the first show the layouts have not given the fields their final widths, and the
    // height of wrapped text depends on the width, so everything is measured again.
    updateTitleHeight();
    updateDetailHeight();
    layoutContactRow();
}

void WindowNewProjects::mousePressEvent(QMouseEvent *event)
{
    NewRecordWindow::mousePressEvent(event);
    // A click on an empty part ends editing.
    if (QWidget *focus = QApplication::focusWidget(); focus && focus->window() == this)
        focus->clearFocus();
}

bool WindowNewProjects::eventFilter(QObject *watched, QEvent *event)
{
    // The filter on qApp receives the events of every object in the application. The cast drops
    // objects that are not widgets, and the window test drops widgets of other windows.
    if (event->type() == QEvent::MouseMove) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->window() == this)
            updateDeleteButtons();
    } else if (event->type() == QEvent::Resize) {
        // A new width wraps the text differently, so the row's height is worked out again.
        if (watched == m_textFieldTitle)
            updateTitleHeight();
        else if (watched == m_textFieldDetails)
            updateDetailHeight();
        else if (watched == row(Row::Contact))
            layoutContactRow();
    } else if (event->type() == QEvent::KeyPress &&
               (watched == m_textFieldTitle || watched == m_textFieldDetails)) {
        // Return inserts a line break; it never ends editing or saves.
        auto *key = static_cast<QKeyEvent *>(event);
        // Covers both the main key and the keypad's, with any modifiers. Returning true stops the
        // event, so the field does not insert a second break and the base class does not see the
        // key.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            static_cast<QPlainTextEdit *>(watched)->insertPlainText(QStringLiteral("\n"));
            return true;
        }
    }
    return NewRecordWindow::eventFilter(watched, event);
}
