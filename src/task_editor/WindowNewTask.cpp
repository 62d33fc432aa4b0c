/*
 * Builds the window for creating one task and keeps its rows in step with a task copy held in
 * memory. Edits in the fields, pop-ups and pickers write to m_task; the observer set in the
 * constructor then runs observe(), which collapses, opens or refreshes the rows that depend on the
 * changed field. The constructor's order matters: rows must exist before the observer, and the
 * observer before the presets, so that the presets shape the rows through the same rules as later
 * edits. Save first drops choices deleted elsewhere, and only a pass that finds none goes on to
 * store the copy.
 */
#include "task_editor/WindowNewTask.h"

#include "platform/NotificationCenter.h"

#include "calendar_sync/CalendarEvent.h"
#include "model/Functional.h"
#include "model/QMDate.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "recurrence/widgets/RepeatPicker.h"
#include "shell/DataConteiner.h"
#include "shell/main_window/ScreenHost.h"
#include "store/DeletedChoices.h"
#include "store/EntityCategory.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityLocation.h"
#include "store/EntityProject.h"
#include "store/TaskValues.h"
#include "task_editor/RepeatPickerWindow.h"
#include "task_editor/location/LocationPopup.h"
#include "uikit/controls/DatePicker.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/controls/PlainLabel.h"
#include "uikit/controls/QMPopUpButton.h"
#include "uikit/controls/ToolBarWindows.h"
#include "uikit/fields/FieldHelpers.h"
#include "uikit/popover/Popover.h"
#include "uikit/rows/EditorRowHeights.h"
#include "uikit/rows/EditorRowParts.h"
#include "uikit/rows/EditorTextField.h"
#include "uikit/rows/RowItemView.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"
#include "uikit/style/QMShadow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace
{
// Milliseconds, shared by all windows of this class. It is read when a type change starts its
// timer, so a new value does not alter timers already running.
int g_pickerDelay = 100;

constexpr int kWindowWidth = 560;
constexpr int kWindowHeight = 700;

// The height is fixed for most rows but only a minimum for the Location, Contacts, Company and
// Project rows. A null label is allowed for Title alone, because every other row passes it to
// QMLocalized.
struct RowSpec {
    TaskRow kind;
    int tag;
    const char *stringTag;
    const char *outlet;
    double height;
    const char *label; // none for the title row
};

// The seventeen rows in stacking order with their creation heights.
const RowSpec kRows[] = {
    {TaskRow::Title, 1, "Title", "rowTitle", 50, nullptr},
    {TaskRow::Calendar, 2, "Calendar", "rowCalendar", 40, "Calendar"},
    {TaskRow::Type, 3, "Type", "rowType", 40, "Type"},
    {TaskRow::Category, 4, "Category", "rowCategory", 40, "Category"},
    {TaskRow::Status, 5, "Status", "rowStatus", 40, "Status"},
    {TaskRow::Priority, 6, "Priority", "rowPriority", 55, "Priority"},
    {TaskRow::StartDate, 7, "StartDate", "rowStartDate", 40, "Start Date"},
    {TaskRow::EndDate, 8, "EndDate", "rowEndDate", 40, "Due Date"},
    {TaskRow::Repeat, 9, "Repeat", "rowRepeat", 40, "Repeat"},
    {TaskRow::EndRepeat, 10, "EndRepeat", "rowEndRepeat", 40, "End Repeat"},
    {TaskRow::Alert, 11, "Alert", "rowAlert", 40, "Alert"},
    {TaskRow::SecondAlert, 12, "SecondAlert", "rowSecondAlert", 55, "Second Alert"},
    {TaskRow::Location, 13, "Location", "rowLocation", 40, "Location"},
    {TaskRow::Details, 14, "Details", "rowDetails", 40, "Details"},
    {TaskRow::Contacts, 15, "Contacts", "rowContacts", 40, "Delegate to user"},
    {TaskRow::Company, 16, "Company", "rowCompany", 40, "Company"},
    {TaskRow::Project, 17, "Project", "rowProject", 40, "Project"},
};

// Object names of the row views, as the outlets are named.
const std::map<TaskRow, std::pair<const char *, const char *>> kNames = {
    {TaskRow::Calendar, {"labelCalendar", "popUpButtonCalendar"}},
    {TaskRow::Type, {"labelType", "popUpButtonType"}},
    {TaskRow::Category, {"labelCategory", "popUpButtonCategory"}},
    {TaskRow::Status, {"labelStatus", "popUpButtonStatus"}},
    {TaskRow::Priority, {"labelPriority", "popUpButtonPriority"}},
    {TaskRow::StartDate, {"labelStartDate", "datePickerStartDate"}},
    {TaskRow::EndDate, {"labelDueDate", "datePickerDueDate"}},
    {TaskRow::Repeat, {"labelRepeat", "repetaPopUp"}},
    {TaskRow::EndRepeat, {"labelEndRepaet", "datePickerEndRepeatDate"}},
    {TaskRow::Alert, {"labelAlert", "datePickerAlert"}},
    {TaskRow::SecondAlert, {"labelSecondAlert", "datePickerSecondAlert"}},
    {TaskRow::Location, {"labelLocation", "labelLocation_Content"}},
    {TaskRow::Details, {"labelDetails", "textFieldDetails"}},
    {TaskRow::Contacts, {"labelDelegate", "popUpButtonDelegate"}},
    {TaskRow::Company, {"labelCompanies", "popUpButtonCompany"}},
    {TaskRow::Project, {"labelProject", "popUpButtonProject"}},
};

// A kind without an entry gets no delete button, which is how Calendar and Type go without one.
// Details must keep its entry, since its layout in addFieldRow adds the button without testing for
// null.
const std::map<TaskRow, const char *> kDeleteNames = {
    {TaskRow::Category, "buttonDeleteCategory"},       {TaskRow::Status, "buttonDeleteStatus"},
    {TaskRow::Priority, "buttonDeletePriority"},       {TaskRow::StartDate, "buttonDeleteStartDate"},
    {TaskRow::EndDate, "buttonDeleteDueDate"},         {TaskRow::Repeat, "buttonDeleteRepeat"},
    {TaskRow::EndRepeat, "buttonDeleteEndRepeat"},     {TaskRow::Alert, "buttonDeleteAlert"},
    {TaskRow::SecondAlert, "buttonDeleteSecondAlert"}, {TaskRow::Location, "buttonDeleteLocation"},
    {TaskRow::Details, "buttonDeleteDetails"},         {TaskRow::Contacts, "buttonDeleteContacts"},
    {TaskRow::Company, "buttonDeleteCompany"},         {TaskRow::Project, "buttonDeleteProject"},
};

} // namespace

void WindowNewTask::setPickerDelay(int milliseconds)
{
    g_pickerDelay = milliseconds;
}

double WindowNewTask::titleHeight(const QString &text, const QFont &font, double fieldWidth)
{
    return EditorRowHeights::titleHeight(text, font, fieldWidth);
}

double WindowNewTask::detailHeight(const QString &text, const QFont &font, double fieldWidth)
{
    return EditorRowHeights::detailHeight(text, font, fieldWidth);
}

// The maker runs once per toolbar command and passes empty presets, so such a window starts as an
// open to-do with no dates, contact or project.
void WindowNewTask::install()
{
    ToolBarWindows::setMaker(ToolBarCommand::NewTask, [] {
        auto *window = new WindowNewTask(NewTaskPresets{});
        ScreenHost::registerWindow(window);
        return window;
    });
}

WindowNewTask::WindowNewTask(const NewTaskPresets &presets, QWidget *parent)
    : NewRecordWindow({"windowNewTask", "New Task", QSize(kWindowWidth, kWindowHeight), "scrollView"},
                      parent),
      m_presets(presets)
{
    m_savePause = false;
    // Created before the pop-ups because TaskFieldPopups is handed the repeat picker's model. As a
    // child of this window it is deleted with it.
    m_repeat = new RepeatPickerWindow(this);
    m_popups =
        std::make_unique<TaskFieldPopups>(TaskEditorKind::NewTask, m_task, m_repeat->controller()->model());
    m_popups->changed = [this] { applyPopups(); };
    m_popups->openRepeatPicker = [this] { m_repeat->open(row(TaskRow::Repeat)); };

    initRows();
    checkBoxDone()->setChecked(false);

    // From here on, each field the task reports as changed reaches observe(), which uses the
    // pickers and rows without checking that they exist. That is why initRows() has to come first.
    m_observer = m_task.addObserver([this](QMTask::Field field) { observe(field); });
    startEntityTaskValue();
    m_popups->fillAll();

    // The pickers' clocks.
    datePicker(TaskRow::StartDate)->setShowClock(!m_task.isToDo());
    datePicker(TaskRow::EndDate)->setShowClock(!m_task.isToDo());
    for (TaskRow r : {TaskRow::Alert, TaskRow::SecondAlert, TaskRow::EndRepeat})
        datePicker(r)->setShowClock(true);

    // Contacts and Company show their delete buttons from the start. The other rows begin with
    // theirs hidden until updateDeleteButtons() runs on a mouse move.
    for (const auto &[r, button] : m_rows.deleteButtons())
        button->setVisible(r == TaskRow::Contacts || r == TaskRow::Company);
    updateSaveButton();
    textFieldTitle()->setFocus();

    // Calendars chosen while the window is open (its own alert offers the
    // chooser) are offered at once.
    NotificationCenter::defaultCenter().observe(QStringLiteral("iCloudChange"), this,
                                                [this](const Notification &) { m_popups->refillCalendar(); });

    // Every mouse move in the window shows the delete buttons near it.
    qApp->installEventFilter(this);
    // Ends the phase in which preset dates hold back the date popovers. Type timers started during
    // setup fire after this point, so they carry their own copy of the flag.
    m_settingUp = false;
    // Taken last, once the presets and their rules have settled. An earlier snapshot would make
    // holdsInput() report the presets as the user's input.
    m_startTask = m_task;
}

WindowNewTask::~WindowNewTask()
{
    qApp->removeEventFilter(this);
    // No rule runs on a window that is going away.
    m_observer.reset();
    // A normal close has already made this call in closeEvent(); here it also covers a window
    // deleted without being closed.
    if (LocationPopup *location = labelLocationContent())
        location->removeLabelData();
}

// ---------------------------------------------------------------- rows

void WindowNewTask::initRows()
{
    QVBoxLayout *stack = rowStack();
    for (const RowSpec &spec : kRows) {
        // The Location and the three sized rows follow their views' heights.
        const bool sized = spec.kind == TaskRow::Location || spec.kind == TaskRow::Contacts ||
                           spec.kind == TaskRow::Company || spec.kind == TaskRow::Project;
        // Passing -1 instead of a height is what marks a row as sized: addFieldRow() recognises
        // such a row by its missing height constraint and lays it out differently.
        RowItemView *row = EditorRowParts::stackedRow(
            stack, documentViewScroll(), spec.tag, QString::fromLatin1(spec.stringTag),
            sized ? -1 : spec.height, QString::fromLatin1(spec.outlet));
        if (sized)
            row->setMinHeigt(spec.height);
        m_rows.addRow(spec.kind, row);
        if (spec.kind == TaskRow::Title)
            addTitleRow(row);
        else
            addFieldRow(spec.kind, row, QMLocalized(spec.label));
    }
    stack->addStretch(1);

    // End Repeat and Second Alert start collapsed whatever their creation height. The Repeat and
    // Alert rules in observe() open them to 40 once there is a repeat or an alert to go with them.
    row(TaskRow::EndRepeat)->heightConstraint()->setConstant(0);
    row(TaskRow::SecondAlert)->heightConstraint()->setConstant(0);
    row(TaskRow::Project)->setDrawLine(false);
}

void WindowNewTask::addTitleRow(RowItemView *row)
{
    // The done box and the title field.
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(50, 16, 50, 16);
    h->setSpacing(16);
    QCheckBox *done = m_rows.checkBoxDone = EditorRowParts::checkBox(row, QStringLiteral("checkBoxDone"), 16);
    done->setStyleSheet(QStringLiteral("QCheckBox::indicator { width: 16px; height: 16px; }"));
    connect(done, &QCheckBox::toggled, this, &WindowNewTask::changeCheckBoxDone);
    QPlainTextEdit *title = m_rows.titleField =
        EditorTextField::make(row, "textFieldTitle", QMLocalized("Title"));
    h->addWidget(done, 0, Qt::AlignVCenter);
    h->addWidget(title, 1);
    connect(title, &QPlainTextEdit::textChanged, this, [this, title] {
        const QString text = title->toPlainText();
        // An emptied field is stored as a null QString rather than an empty one, the same form the
        // details handler uses.
        m_task.setTitle(text.isEmpty() ? QString() : text);
        updateTitleHeight();
        updateSaveButton();
    });
    title->installEventFilter(this);
}

// The kind picks the editor: date rows get a picker, Location and Details their own fields, and
// the remaining kinds, Repeat included, a pop-up whose choices go to m_popups. The view is then
// laid out with its label and, where kDeleteNames has an entry, a delete button. The kind must be
// in kNames, because at() throws for a missing key.
void WindowNewTask::addFieldRow(TaskRow kind, RowItemView *row, const QString &title)
{
    const bool sized = !row->heightConstraint();
    QLabel *label = PlainLabel::make(row, QString::fromLatin1(kNames.at(kind).first),
                                     QMFont::SFUIDisplayRegular14(), QMColor::standartTextGrayColor());
    label->setText(title);
    label->setFixedWidth(90);
    m_rows.addLabel(kind, label);

    const QString viewName = QString::fromLatin1(kNames.at(kind).second);
    QWidget *view = nullptr;
    bool isPopUp = false;
    // A negative dateKind means the row holds no date, so zero is a valid kind and must pass this
    // test.
    if (TaskEditorRows::dateKind(kind) >= 0) {
        DatePicker *picker = EditorRowParts::datePicker(row, viewName, TaskEditorRows::dateKind(kind), this);
        // Room for a date with its time.
        picker->setMinimumWidth(190);
        m_rows.addDatePicker(kind, picker);
        view = picker;
    } else if (kind == TaskRow::Location) {
        // The location picker keeps its own look ("None" placeholder,
        // read-only, no frame); the window answers its Done and Cancel.
        view = m_rows.locationField = new LocationPopup(row);
        m_rows.locationField->setDelegateLabel(this);
        view->setObjectName(viewName);
    } else if (kind == TaskRow::Details) {
        QPlainTextEdit *details = m_rows.detailsField =
            EditorTextField::make(row, "textFieldDetails", QMLocalized("Details"));
        connect(details, &QPlainTextEdit::textChanged, this, [this, details] {
            const QString text = details->toPlainText();
            updateDetailHeight();
            m_task.setDetails(text.isEmpty() ? QString() : text);
        });
        details->installEventFilter(this);
        view = details;
    } else {
        QMPopUpButton *popUp =
            EditorRowParts::popUpButton(row, viewName, QMFont::SFUIDisplayRegular14(),
                                        [this, kind](int index) { m_popups->change(kind, index); });
        m_rows.addPopUp(kind, popUp);
        view = popUp;
        isPopUp = true;
    }
    // Raises narrow views to 50 without shrinking wider ones: a date picker stays at 190, while a
    // view with no minimum gets 50.
    view->setMinimumWidth(std::max(50, view->minimumWidth()));
    // Details is left out because its field grows with its text through updateDetailHeight(); a
    // fixed height would cut off longer text.
    if (kind != TaskRow::Details)
        view->setFixedHeight(24);

    QPushButton *button = nullptr;
    if (kDeleteNames.count(kind)) {
        button = EditorRowParts::deleteButton(row, QString::fromLatin1(kDeleteNames.at(kind)),
                                              DataConteiner::shared().iconDelete(), QSize(14, 14),
                                              [this, kind] { clickButtonDelete(kind); });
        m_rows.addDeleteButton(kind, button);
    }

    auto *h = new QHBoxLayout(row);
    h->setSpacing(0);
    if (kind == TaskRow::Details) {
        h->setContentsMargins(50, 11, 26, 11);
        h->addWidget(label, 0, Qt::AlignTop);
        h->addSpacing(10);
        h->addWidget(view, 1);
        h->addSpacing(10);
        h->addWidget(button, 0, Qt::AlignTop);
        label->setFixedHeight(20);
        return;
    }
    const bool withRowHeight = !sized;
    // A sized row needs the bottom margin because its content sets its height: 8 + 24 + 8 gives
    // its minimum of 40. A row with a fixed height aligns its content to the top instead, so when
    // it is 40 high the same 8 remain below the view.
    h->setContentsMargins(50, 8, 10, withRowHeight ? 0 : 8);
    // A long title wraps within the label's fixed width.
    label->setWordWrap(true);
    label->setMinimumHeight(24);
    h->addWidget(label, 0, withRowHeight ? Qt::AlignTop : Qt::AlignVCenter);
    h->addSpacing(kind == TaskRow::Location ? 10 : (isPopUp ? 5 : 10));
    // The view keeps its own width (at least 50) with the delete button
    // right after it; the location field takes the row.
    const int stretch = kind == TaskRow::Location ? 1 : 0;
    h->addWidget(view, stretch, withRowHeight ? Qt::AlignTop : Qt::AlignVCenter);
    if (button) {
        h->addSpacing(10);
        // The 5 above the button centres it on the view beside it: 5 + 14 + 5 makes the view's
        // height of 24. The stretch below keeps the button at the top when the row grows.
        auto *holder = new QVBoxLayout;
        holder->setContentsMargins(0, 5, 0, 0);
        holder->addWidget(button);
        holder->addStretch(1);
        h->addLayout(holder);
        // The free width goes to one place only. For Location the field has stretch 1 and this is
        // 0; for other rows the field has 0 and this is 1, which keeps the button next to the
        // view.
        h->addStretch(1 - stretch);
        h->addSpacing(10);
    } else {
        h->addStretch(1);
        h->addSpacing(50);
    }
}

void WindowNewTask::updateTitleHeight()
{
    m_rows.setRowHeight(TaskRow::Title, EditorRowHeights::titleHeight(textFieldTitle()));
}

void WindowNewTask::updateDetailHeight()
{
    m_rows.setRowHeight(TaskRow::Details, EditorRowHeights::detailHeight(textFieldDetails()));
}

// Any character counts as a title, a space included. clickButtonSave() applies the same test, so
// the two need to change together.
void WindowNewTask::updateSaveButton()
{
    setSaveEnabled(!textFieldTitle()->toPlainText().isEmpty());
}

void WindowNewTask::applyPopups()
{
    // The pop-ups object holds the state and the buttons only display it, so every button is
    // refreshed after any change. New content can need another width, and updateGeometry() makes
    // the layout ask for it.
    for (const auto &[kind, button] : m_rows.popUps()) {
        button->setContent(m_popups->content(kind));
        button->updateGeometry();
    }
    if (checkBoxDone()->isChecked() != m_popups->checkBoxDone()) {
        // Without the blocker, setChecked() would emit toggled and changeCheckBoxDone() would
        // write a status back. Ticking off the box for a status other than Done would then turn
        // that status into Open.
        const QSignalBlocker block(checkBoxDone());
        checkBoxDone()->setChecked(m_popups->checkBoxDone());
    }
    if (DatePicker *start = datePicker(TaskRow::StartDate))
        start->setVisible(m_popups->startPickerVisible());
}

// ---------------------------------------------------------------- initial values

void WindowNewTask::startEntityTaskValue()
{
    if (const std::optional<SystemCalendar> calendar = CalendarEvent::getDefaultAccessCalendar())
        m_task.setTypeCalendarID(CalendarEvent::identifierOfCalendar(*calendar));
    m_task.setCategory(m_presets.category ? m_presets.category : EntityCategory::getCustom());
    m_task.setDelegateToUser(m_presets.contact);
    // A preset company counts only together with a preset contact; on its own it is ignored.
    m_task.setCompany(m_presets.contact ? m_presets.company : nullptr);
    m_task.setType(m_presets.type.value_or(TaskType::ToDo));
    m_task.setStatus(TaskStatus::Open);
    m_task.setPriority(TaskPriority::None);
    m_task.setLocation(nullptr);
    m_task.setProject(m_presets.project);

    QDateTime start = m_presets.start, due = m_presets.due;
    DatePicker *startPicker = datePicker(TaskRow::StartDate);
    DatePicker *duePicker = datePicker(TaskRow::EndDate);
    // A project replaces the preset dates altogether, even with none when it has no dates itself.
    // With both dates, a project from Monday 14:30 to Friday gives a start of Monday 00:00, a due
    // time of Monday 01:00 and limits from Monday 00:00 to the end of Friday. With only one date,
    // the task gets that one and the limit on the other side stays invalid.
    if (EntityProject *project = m_presets.project) {
        const QDateTime ps = project->startDate(), pd = project->dueDate();
        QDateTime earliest, latest;
        if (ps.isValid() && pd.isValid()) {
            start = QMDate::getStartOfDay(ps);
            due = QMDate::dateAddHour(1, start);
            earliest = QMDate::getStartOfDay(ps);
            latest = QMDate::getEndOfDay(pd);
        } else if (pd.isValid()) {
            start = QDateTime();
            due = QMDate::getEndOfDay(pd);
            latest = due;
        } else if (ps.isValid()) {
            start = QMDate::getStartOfDay(ps);
            due = QDateTime();
            earliest = start;
        } else {
            start = due = QDateTime();
        }
        for (DatePicker *picker : {startPicker, duePicker}) {
            picker->setMinDate(earliest);
            picker->setMaxDate(latest);
        }
    }
    m_task.setStartDate(start);
    m_task.setDueDate(due);
    startPicker->setDateValue(m_task.startDate());
    duePicker->setDateValue(m_task.dueDate());
    m_task.setAlert(QDateTime());
    m_task.setSecondAlert(QDateTime());
    m_task.setEndRepeat(QDateTime());
    // Comes after the type, dates and alerts because the DueSomeDay rule reads them when it sets
    // the row heights. It collapses the Start Date row and both alert rows.
    if (m_presets.typeTask == 3)
        m_task.setDueSomeDay(true);
}

// ---------------------------------------------------------------- observation rules

void WindowNewTask::observe(QMTask::Field field)
{
    using F = QMTask::Field;
    const bool someday = m_task.isDueSomeDay();
    // Height 0 collapses a row and 40 opens it. While m_savePause is set, the Type, StartDate,
    // DueDate and DelegateToUser rules do nothing; the others still run.
    switch (field) {
    case F::Alert:
        datePicker(TaskRow::Alert)->setDateValue(m_task.alert());
        m_rows.setRowHeight(TaskRow::SecondAlert, someday ? 0 : (m_task.alert().isValid() ? 40 : 0));
        break;
    case F::Type: {
        if (m_savePause)
            break;
        m_rows.typeChanged(m_task);
        QPointer<WindowNewTask> self(this);
        const bool settingUp = m_settingUp;
        // The type is read when the timer fires, not when it starts, so after two quick changes
        // only the latest type decides. An appointment asks for its start, an email or call for
        // its due date, and a to-do for neither.
        QTimer::singleShot(g_pickerDelay, this, [self, settingUp] {
            if (!self || (settingUp && self->presetsGiveBothDates()))
                return;
            if (self->m_task.isAppointment())
                self->requestPicker(self->datePicker(TaskRow::StartDate));
            else if (self->m_task.isEmailCall())
                self->requestPicker(self->datePicker(TaskRow::EndDate));
        });
        break;
    }
    case F::Repeat:
        if (!m_task.repeat().isEmpty()) {
            m_rows.setRowHeight(TaskRow::EndRepeat, 40);
        } else {
            m_rows.setRowHeight(TaskRow::EndRepeat, 0);
            // The row is now hidden, so an end date left in the task would be saved without the
            // user seeing it.
            m_task.setEndRepeat(QDateTime());
        }
        break;
    case F::StartDate: {
        if (m_savePause)
            break;
        m_rows.startDateChanged(m_task);
        // Repeat and Alert hang on one reference date: the due date for an email or call, the
        // start date for other types. The DueDate rule handles the first case. An alert already
        // set keeps its row open without a reference date, so it can still be seen and deleted,
        // unless the task is due someday.
        if (!m_task.isEmailCall()) {
            const bool hasStart = m_task.startDate().isValid();
            m_rows.setRowHeight(TaskRow::Repeat, hasStart && CalendarEvent::hasAccesToCalendar() ? 40 : 0);
            m_rows.setRowHeight(TaskRow::Alert,
                                (hasStart || m_task.alert().isValid()) && !m_task.isDueSomeDay() ? 40 : 0);
        }
        // Leads the user from the start date straight to the missing due date of an appointment.
        if (m_task.isAppointment() && m_task.startDate().isValid() && !m_task.dueDate().isValid())
            requestPicker(datePicker(TaskRow::EndDate));
        datePicker(TaskRow::StartDate)->setShowClock(!m_task.isToDo());
        break;
    }
    case F::DueDate: {
        if (m_savePause)
            break;
        m_rows.dueDateChanged(m_task);
        if (m_task.isEmailCall()) {
            const bool hasDue = m_task.dueDate().isValid();
            m_rows.setRowHeight(TaskRow::Repeat, hasDue && CalendarEvent::hasAccesToCalendar() ? 40 : 0);
            m_rows.setRowHeight(TaskRow::Alert,
                                (hasDue || m_task.alert().isValid()) && !m_task.isDueSomeDay() ? 40 : 0);
        }
        datePicker(TaskRow::EndDate)->setShowClock(!m_task.isToDo());
        break;
    }
    case F::SecondAlert:
        datePicker(TaskRow::SecondAlert)->setDateValue(m_task.secondAlert());
        break;
    case F::EndRepeat:
        datePicker(TaskRow::EndRepeat)->setDateValue(m_task.endRepeat());
        break;
    case F::DueSomeDay: {
        datePicker(TaskRow::EndDate)->setIsSomeday(someday);
        // An email or call keeps the Start Date row collapsed even after someday is switched off;
        // other types get it back at 40.
        m_rows.setRowHeight(TaskRow::StartDate, m_task.isEmailCall() || someday ? 0 : 40);
        const QDateTime reference = m_task.isEmailCall() ? m_task.dueDate() : m_task.startDate();
        m_rows.setRowHeight(TaskRow::Alert,
                            (reference.isValid() || m_task.alert().isValid()) && !someday ? 40 : 0);
        m_rows.setRowHeight(TaskRow::SecondAlert, someday ? 0 : (m_task.alert().isValid() ? 40 : 0));
        break;
    }
    case F::DelegateToUser: {
        if (m_savePause)
            break;
        EntityContacts *delegate = m_task.delegateToUser();
        // Choosing a contact brings in that contact's company. The preset contact is excepted, so
        // a company preset alongside it is not replaced, and a contact without a company leaves
        // the current one in place.
        if (delegate && delegate != m_presets.contact && delegate->company()) {
            m_task.setCompany(delegate->company());
            m_popups->selectCompanyTitled(delegate->company()->title());
        }
        break;
    }
    default:
        break;
    }
}

bool WindowNewTask::presetsGiveBothDates() const
{
    // Looks at the presets only, so dates taken from a project do not hold back the popovers.
    return m_presets.start.isValid() && m_presets.due.isValid();
}

void WindowNewTask::requestPicker(DatePicker *picker)
{
    // A window opened with both dates (a range dragged out on the calendar)
    // opens no date popover: both dates are already chosen.
    if (!picker || (m_settingUp && presetsGiveBothDates()))
        return;
    // Two requests in a row open it once (a second click would close it).
    if (isVisible()) {
        if (!picker->isShowingPopover())
            picker->showDatePicker();
    } else
        m_pendingPicker = picker;
}

void WindowNewTask::showEvent(QShowEvent *event)
{
    NewRecordWindow::showEvent(event);
    // Both heights depend on the field's width, so they are worked out again when the window is
    // shown.
    updateTitleHeight();
    updateDetailHeight();
    if (m_pendingPicker) {
        QPointer<DatePicker> picker = m_pendingPicker;
        // Cleared before the timer starts, so showing the window again does not reopen the
        // popover. The zero delay lets the show event finish first, and the checks in the timer
        // skip a picker that has since been deleted, hidden or opened.
        m_pendingPicker = nullptr;
        QTimer::singleShot(0, this, [picker] {
            if (picker && picker->isVisible() && !picker->isShowingPopover())
                picker->showDatePicker();
        });
    }
}

// ---------------------------------------------------------------- actions

void WindowNewTask::clickButtonSave()
{
    // Save is also a public method, so it cannot rely on the disabled button to keep out an empty
    // title.
    if (textFieldTitle()->toPlainText().isEmpty()) {
        textFieldTitle()->setFocus();
        return;
    }
    // A project, contact, company or category chosen here and deleted
    // elsewhere meanwhile is dropped and told; the window keeps the rest.
    DeletedChoices gone;
    if (gone.check(m_task.project()))
        m_task.setProject(nullptr);
    if (gone.check(m_task.delegateToUser()))
        m_task.setDelegateToUser(nullptr);
    if (gone.check(m_task.company()))
        m_task.setCompany(nullptr);
    if (gone.check(m_task.category()))
        m_task.setCategory(nullptr);
    // Nothing is stored in this pass. The pop-ups are refilled to match the cleared fields, and
    // the user has to press Save again after seeing what was dropped.
    if (gone.any()) {
        m_popups->fillAll();
        applyPopups();
        tellChoicesDeleted(gone.title(), gone.message());
        return;
    }
    // On false the window stays open with its input, so the user can try again.
    const bool saved = saveCopy(m_savePause);
    if (saved) {
        m_closing = true;
        closeSettled(this);
    }
}

bool WindowNewTask::holdsInput() const
{
    // No separate changed flag is kept, so what counts as input is whatever QMTask's equality
    // compares.
    return !(m_task == m_startTask);
}

void WindowNewTask::closeEvent(QCloseEvent *event)
{
    // The close question first: a Cancel keeps the window as it was.
    NewRecordWindow::closeEvent(event);
    if (!event->isAccepted())
        return;
    m_repeat->close();
    // The location field drops its map and stops asking the window.
    labelLocationContent()->removeLabelData();
    // The closed window may live on for a while, and later changes to the task must no longer
    // touch its rows.
    m_observer.reset();
}

void WindowNewTask::changeCheckBoxDone(bool on)
{
    // Unticking gives Open, not the status the task had before it was ticked.
    const TaskStatus status = on ? TaskStatus::Done : TaskStatus::Open;
    m_task.setStatus(status);
    m_popups->selectStatus(status);
}

void WindowNewTask::clickButtonDelete(TaskRow kind)
{
    // Clears the field in the way common to the rows; the switch then resets what some kinds need
    // besides. Status falls back to Open with the box unticked, and Contacts and Company return to
    // their first entry.
    m_rows.clear(kind, m_task, *m_popups);
    switch (kind) {
    case TaskRow::Status:
        m_popups->selectStatus(TaskStatus::Open);
        m_task.setStatus(TaskStatus::Open);
        {
            // Blocked so that unticking does not run changeCheckBoxDone() and set the same status
            // a second time.
            const QSignalBlocker block(checkBoxDone());
            checkBoxDone()->setChecked(false);
        }
        break;
    case TaskRow::Contacts:
        m_popups->select(TaskRow::Contacts, 0);
        break;
    case TaskRow::Company:
        m_popups->select(TaskRow::Company, 0);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- mouse

void WindowNewTask::mousePressEvent(QMouseEvent *event)
{
    NewRecordWindow::mousePressEvent(event);
    // Reached by presses that no child widget has accepted, such as on the empty parts of the
    // window.
    m_rows.hideDatePopovers();
}

void WindowNewTask::updateDeleteButtons()
{
    for (const auto &[kind, button] : m_rows.deleteButtons())
        FieldHelpers::visibledButtonDelete(button);
}

bool WindowNewTask::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove) {
        auto *widget = qobject_cast<QWidget *>(watched);
        // The filter sits on qApp and sees the events of every window, so moves over other windows
        // are dropped here. The cast gives null for objects that are not widgets.
        if (widget && widget->window() == this)
            updateDeleteButtons();
    } else if (event->type() == QEvent::Resize) {
        // A new width wraps the text differently, so the row height has to follow even though the
        // text is unchanged.
        if (watched == textFieldTitle())
            updateTitleHeight();
        else if (watched == textFieldDetails())
            updateDetailHeight();
    }
    return NewRecordWindow::eventFilter(watched, event);
}
