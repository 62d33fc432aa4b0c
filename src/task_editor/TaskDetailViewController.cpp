/*
 * Shows one task in a panel and lets the user edit it in place. The widgets work on m_task, a copy
 * of the record; setEditMode keeps m_base as the state the edit started from, and done merges the
 * record's newer values into the copy before saving it. Each mode switch runs modeChanged, which
 * refills the pop-ups, dates, texts and row heights from the copy. Changes to the copy come back
 * through observe, which applies the rules between fields. m_savePause and m_statusUpdate silence
 * those rules and the save notifications while the panel itself rewrites the copy.
 */
#include "task_editor/TaskDetailViewController.h"

#include "calendar_sync/CalendarEvent.h"
#include "model/Functional.h"
#include "model/TaskManager.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/StepPacer.h"
#include "platform/SystemContacts.h"
#include "platform/Workspace.h"
#include "platform/calendar/Event.h"
#include "recurrence/widgets/RepeatPicker.h"
#include "shell/DataConteiner.h"
#include "shell/main_window/DetailPanelStack.h"
#include "shell/main_window/PanelFactories.h"
#include "shell/main_window/TabsViewController.h"
#include "store/DBWorker.h"
#include "store/DeletedChoices.h"
#include "store/DidSaveHandling.h"
#include "store/EditedRecords.h"
#include "store/EntityCategory.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityLocation.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "store/PhotoReader.h"
#include "store/StoreStacks.h"
#include "store/TaskValues.h"
#include "task_editor/RepeatPickerWindow.h"
#include "task_editor/SavePause.h"
#include "task_editor/location/LocationPopup.h"
#include "uikit/controls/DatePicker.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/controls/PlainLabel.h"
#include "uikit/controls/QMPopUpButton.h"
#include "uikit/fields/FieldHelpers.h"
#include "uikit/popover/Popover.h"
#include "uikit/rows/EditorRowParts.h"
#include "uikit/rows/EditorTextField.h"
#include "uikit/rows/RowItemView.h"
#include "uikit/style/ImageAdditions.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"
#include "uikit/style/QMString.h"
#include "uikit/views/TaskInfoScrollView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

// One line of the table the panel's rows are built from. A null title marks a separator row, which
// gets neither label nor controls. The outlet becomes the row's object name, and the title is a
// key that is localized when the label is made.
struct TaskDetailViewController::RowSpec {
    TaskRow kind;
    const char *outlet;
    const char *title;
    const char *labelName;
    const char *previewName; // none: no preview label
    const char *deleteName;  // none: no delete button
};

namespace
{
// The order here is the order on screen, since buildView appends the rows one after another below
// the title row and the first separator. The number passed for a row comes from its TaskRow value,
// not from its place in this table, so moving a line does not change it.
const TaskDetailViewController::RowSpec kPanelRows[] = {
    {TaskRow::Calendar, "rowCalendar", "Calendar", "labelCalendar", nullptr, nullptr},
    {TaskRow::Type, "rowType", "Type", "labelType", "labelTypePreview", nullptr},
    {TaskRow::Category, "rowCategory", "Category", "labelCategory", "labelCategoryPreview",
     "buttonDeleteCategory"},
    {TaskRow::Status, "rowStatus", "Status", "labelStatus", "labelStatusPreview", "buttonDeleteStatus"},
    {TaskRow::Priority, "rowPriority", "Priority", "labelPriority", "labelPriorityPreview",
     "buttonDeletePriority"},
    {TaskRow::Seperator2, "rowSeperator2", nullptr, nullptr, nullptr, nullptr},
    {TaskRow::StartDate, "rowStartDate", "Start Date", "labelStartDate", "labelStartDatePreview",
     "buttonDeleteStartDate"},
    {TaskRow::EndDate, "rowEndDate", "Due Date", "labelDueDate", "labelEndDatePreview",
     "buttonDeleteDueDate"},
    {TaskRow::Repeat, "rowRepeat", "Repeat", "labelRepeat", "labelRepeatPreview", "buttonDeleteRepeat"},
    {TaskRow::EndRepeat, "rowEndRepeat", "End Repeat", "labelEndRepaet", "labelEndRepeatPreview",
     "buttonDeleteEndRepeat"},
    {TaskRow::Alert, "rowAlert", "Alert", "labelAlert", "labelAlertPreview", "buttonDeleteAlert"},
    {TaskRow::SecondAlert, "rowSecondAlert", "Second Alert", "labelSecondAlert", "labelSecondAlertPreview",
     "buttonDeleteSecondAlert"},
    {TaskRow::Location, "rowLocation", "Location", "labelLocation", nullptr, "buttonDeleteLocation"},
    {TaskRow::Seperator3, "rowSeperator3", nullptr, nullptr, nullptr, nullptr},
    {TaskRow::Details, "rowDetails", "Details", "labelDetails", nullptr, "buttonDeleteDetails"},
    {TaskRow::Contacts, "rowContacts", "Delegate to user", "labelContact", "labelContactPreview",
     "buttonDeleteContact"},
    {TaskRow::Company, "rowCompany", "Company", "labelCompany", "labelCompanyPreview", "buttonDeleteCompany"},
    {TaskRow::Project, "rowProject", "Project", "labelProject", "labelProjectPreview", "buttonDeleteProject"},
};

// Being listed here is what gives a row a pop-up button; the text is the button's object name. No
// kind stands both here and in kPickerNames, so a row has one kind of edit control at most.
const std::map<TaskRow, const char *> kPopUpNames = {
    {TaskRow::Calendar, "popUpButtonCalendar"}, {TaskRow::Type, "popUpButtonType"},
    {TaskRow::Category, "popUpButtonCategory"}, {TaskRow::Status, "popUpButtonStatus"},
    {TaskRow::Priority, "popUpButtonPriority"}, {TaskRow::Repeat, "repetaPopUp"},
    {TaskRow::Contacts, "popUpButtonContact"},  {TaskRow::Company, "popUpButtonCompany"},
    {TaskRow::Project, "popUpButtonProject"},
};

// The rows with a date picker. modeChanged and refreshDatePreviews ask for the pickers of all five
// kinds by name, so a kind removed here has to go from those places too.
const std::map<TaskRow, const char *> kPickerNames = {
    {TaskRow::StartDate, "datePickerStartDate"},
    {TaskRow::EndDate, "datePickerDueDate"},
    {TaskRow::Alert, "datePickerAlert"},
    {TaskRow::SecondAlert, "datePickerSecondAlert"},
    {TaskRow::EndRepeat, "datePickerEndRepeatDate"},
};

// The rows whose preview starts with a picture. applyPopups uses the Category, Contacts and
// Company images directly, without looking whether they exist, so those three entries must stay.
const std::map<TaskRow, const char *> kPreviewImageNames = {
    {TaskRow::Category, "imageViewCategoryPreview"}, {TaskRow::Contacts, "imageViewContactPreview"},
    {TaskRow::Company, "imageViewCompanyPreview"},   {TaskRow::StartDate, "imageViewStartDatePreview"},
    {TaskRow::EndDate, "imageViewEndDatePreview"},
};

QPixmap roundPixmap(const QPixmap &source)
{
    const int side = 24;
    QPixmap round(side, side);
    // A new pixmap has undefined content; without this fill the corners outside the circle would
    // show it.
    round.fill(Qt::transparent);
    QPainter p(&round);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addEllipse(QRectF(0, 0, side, side));
    // The clip confines the drawing to the circle inscribed in the 24 by 24 square; antialiasing,
    // set before, applies to its edge.
    p.setClipPath(clip);
    p.drawPixmap(QRect(0, 0, side, side),
                 source.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    return round;
}

// The placeholder rounded once: each Done and Edit shows it again.
QPixmap roundPlaceholder(const QPixmap &placeholder)
{
    // A null pixmap goes back as it came: there is nothing to round or to cache.
    if (placeholder.isNull())
        return placeholder;
    // cacheKey identifies the pixmap's content, so the contact and the company placeholder get
    // separate entries, and a replaced icon does not find the old one's round picture.
    const QString key = QStringLiteral("roundPhoto-%1").arg(placeholder.cacheKey());
    QPixmap round;
    // The cache may drop entries when it is full, so a miss can happen at any call and simply
    // renders the picture again.
    if (!QPixmapCache::find(key, &round)) {
        round = roundPixmap(placeholder);
        QPixmapCache::insert(key, round);
    }
    return round;
}

// The preview's round photo: nothing without a record, else the record's
// photo through the photo service (the placeholder at once, the photo once
// read off the window's thread), the placeholder for none.
void showRoundPhoto(QLabel *view, const std::optional<QString> &photo, const QPixmap &placeholder)
{
    // The callback can run after this function has returned, so it holds its own copies of the
    // placeholder and of whether there is a record. A missing record is passed on as an empty
    // name.
    PhotoReader::shared().show(view, photo.value_or(QString()), QSize(96, 96),
                               [view, has = photo.has_value(), placeholder](const QImage &picture) {
                                   // The record is tested before the picture: with no record the
                                   // picture may be null as well, and the placeholder would then
                                   // appear beside an empty row.
                                   if (!has)
                                       view->setPixmap(QPixmap());
                                   else if (picture.isNull())
                                       view->setPixmap(roundPlaceholder(placeholder));
                                   else
                                       view->setPixmap(roundPixmap(QPixmap::fromImage(picture)));
                               });
}
} // namespace

TaskDetailViewController::TaskDetailViewController(EntityTask *task, QWidget *parent)
    : RecordPanel(PanelPlacement::Pushed, Bar::Flush, parent), m_task(task)
{
    setObjectName(QStringLiteral("taskDetailViewController"));
    // The panel lies over the screen that opened it: nothing shows through.
    setAutoFillBackground(true);
    {
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
    }
    // The order of the next steps matters. The repeat picker must exist before the pop-ups, which
    // are given its model; the pop-ups must exist before buildView, whose controls call them; and
    // setPreviewMode comes after buildView because it fills the widgets made there.
    m_repeat = new RepeatPickerWindow(this);
    m_popups =
        std::make_unique<TaskFieldPopups>(TaskEditorKind::Panel, m_task, m_repeat->controller()->model());
    m_popups->changed = [this] { applyPopups(); };
    m_popups->openRepeatPicker = [this] { m_repeat->open(row(TaskRow::Repeat)); };
    m_popups->repeatChosen = [this] {
        // The same condition as in TaskDetailLayout::fill: the End Repeat row shows while there is
        // a rule or an end date. It is applied here as well because choosing a rule does not run
        // the whole fill.
        m_rows.setRowHeight(TaskRow::EndRepeat,
                            m_task.endRepeat().isValid() || !m_task.repeat().isEmpty() ? 40 : 0);
        refreshDatePreviews();
    };
    // The rules live as long as the panel; the handle ends them with it.
    m_observer = m_task.addObserver([this](QMTask::Field field) { observe(field); });
    buildView();
    setPreviewMode();
    NotificationCenter::defaultCenter().observe(QStringLiteral("TaskChange"), this,
                                                [this](const Notification &) { closeIfDeleted(); });
    NotificationCenter::defaultCenter().observe(QString::fromLatin1(DidSaveHandling::TaskRecordsSaved), this,
                                                [this](const Notification &n) { recordSaved(n); });
    // The names it shows of the records it links (a contact renamed in a
    // panel pushed over this one) follow as well.
    NotificationCenter::defaultCenter().observe(QString::fromLatin1(DidSaveHandling::RecordsSaved), this,
                                                [this](const Notification &n) { linkedRecordsSaved(n); });
}

TaskDetailViewController::~TaskDetailViewController()
{
    // Ended first: the observer calls back into this panel, and the rules must not run on a panel
    // that is being taken apart. markEdited then ends the mark on the record, if the panel goes
    // while the task is still being edited.
    m_observer.reset();
    markEdited(false);
    if (LocationPopup *location = m_rows.locationField)
        location->removeLabelData();
}

Record *TaskDetailViewController::shownRecord() const
{
    return m_task.task();
}

// ---------------------------------------------------------------- view

void TaskDetailViewController::buildView()
{
    QVBoxLayout *root = frameLayout();
    m_mainScrollView = new TaskInfoScrollView(this);
    m_mainScrollView->setObjectName(QStringLiteral("mainScrollView"));
    m_mainScrollView->setWidgetResizable(true);
    m_mainScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    root->addWidget(m_mainScrollView, 1);

    auto *document = new QWidget;
    document->setObjectName(QStringLiteral("documentView"));
    document->setAutoFillBackground(false);
    auto *stackLayout = new QVBoxLayout(document);
    stackLayout->setContentsMargins(0, 0, 0, 12);
    stackLayout->setSpacing(0);
    m_mainScrollView->setWidget(document);

    addTitleRow(document, stackLayout);
    // The first separator is made by hand because kPanelRows starts with the row below it. It is
    // registered under its own kind like the others, but has no entry in the fill's heights and so
    // keeps its 20.
    RowItemView *separator = EditorRowParts::stackedRow(
        stackLayout, document, -1, QStringLiteral("Seperator1"), 20, QStringLiteral("rowSeperator1"));
    separator->setDrawLine(false);
    m_rows.addRow(TaskRow::Seperator1, separator);
    for (const RowSpec &spec : kPanelRows)
        addFieldRow(spec, document, stackLayout);
    // Takes up the height left over, so that the rows stay together at the top when the panel is
    // taller than they are.
    stackLayout->addStretch(1);

    const QFont regular14 = QMFont::SFUIDisplayRegular14();
    const QColor gray = QMColor::standartTextGrayColor();
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(20, 8, 20, 12);
    m_labelCreateDateTitle = PlainLabel::make(this, QStringLiteral("labelCreateDateTitle"), regular14, gray);
    m_labelCreateDateTitle->setText(QMLocalized("Created on"));
    m_labelCreateDate = PlainLabel::make(this, QStringLiteral("labelCreateDate"), regular14, gray);
    m_buttonSendEmail = EditorRowParts::flatButton(this, QStringLiteral("buttonSendEmail"));
    m_buttonSendEmail->setText(QStringLiteral("  ") + QMLocalized("Send Email"));
    m_buttonSendEmail->setIcon(QIcon(DataConteiner::shared().iconMail()));
    m_buttonSendEmail->setFont(QMFont::SFUIDisplayMedium14());
    {
        QPalette p = m_buttonSendEmail->palette();
        p.setColor(QPalette::ButtonText, QMColor::controlButtonSelectText());
        m_buttonSendEmail->setPalette(p);
    }
    connect(m_buttonSendEmail, &QPushButton::clicked, this, &TaskDetailViewController::clickButtonSendEmail);
    bottom->addWidget(m_labelCreateDateTitle);
    bottom->addSpacing(6);
    bottom->addWidget(m_labelCreateDate);
    bottom->addStretch(1);
    bottom->addWidget(m_buttonSendEmail);
    root->addLayout(bottom);

    // Hidden until the pointer comes near: updateDeleteButtons decides that on each move while
    // editing.
    for (auto &[kind, button] : m_rows.deleteButtons())
        button->hide();
    // Pointer moves over the rows show the delete buttons near them.
    for (QWidget *w : findChildren<QWidget *>())
        w->setMouseTracking(true);
    // Qt reports moves without a pressed button just to widgets that track the mouse. The loop
    // above reaches the children that exist at that moment, so widgets have to be made before it
    // to take part.
    setMouseTracking(true);
    // Moves that a child leaves unhandled climb to its parents, so filters on the viewport and the
    // document are enough to see most of the area without one on each control.
    m_mainScrollView->viewport()->installEventFilter(this);
    document->installEventFilter(this);
}

void TaskDetailViewController::addTitleRow(QWidget *document, QBoxLayout *stack)
{
    // The done box, the title field and the priority badge; under the title
    // the calendar and location lines.
    RowItemView *row = EditorRowParts::stackedRow(stack, document, 1, QStringLiteral("Title"), 65,
                                                  QStringLiteral("rowTitle"));
    m_rows.addRow(TaskRow::Title, row);
    const QFont regular14 = QMFont::SFUIDisplayRegular14();
    const QColor text = QMColor::standartTextColor();
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(20, 14, 16, 10);
    h->setSpacing(12);
    QCheckBox *done = m_rows.checkBoxDone = EditorRowParts::checkBox(row, QStringLiteral("checkBoxDone"), 18);
    // clicked is sent for the user's click and not for setChecked, so applyPopups and the delete
    // button can set the box without starting another status change.
    connect(done, &QCheckBox::clicked, this, &TaskDetailViewController::changeCheckBoxDone);
    h->addWidget(done, 0, Qt::AlignTop);
    auto *v = new QVBoxLayout;
    v->setSpacing(4);
    LongTextEdit *title = m_rows.titleField =
        EditorTextField::make(row, "textFieldTitle", QMLocalized("Title"));
    connect(title, &QPlainTextEdit::textChanged, this, [this, title] {
        // In preview the field may hold just the first part of a long title. Without this check a
        // change to the field there would write the shortened text into the copy.
        if (!editing())
            return;
        m_task.setTitle(title->text());
        changeTitleFrame();
    });
    v->addWidget(title, 1);
    // Adds an icon and a wrapping label below the title and stores both in the members passed by
    // reference. The lines appear in the order of the calls: calendar, then location.
    auto line = [&](QLabel *&image, QLabel *&label, const char *imageName, const char *labelName,
                    const QPixmap &icon) {
        auto *l = new QHBoxLayout;
        l->setSpacing(6);
        image = PlainLabel::make(row, QString::fromLatin1(imageName), regular14, text);
        image->setPixmap(icon.scaled(12, 12, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        image->setFixedSize(12, 14);
        label = PlainLabel::make(row, QString::fromLatin1(labelName), QMFont::SFUIDisplayRegular12(), text);
        label->setWordWrap(true);
        l->addWidget(image, 0, Qt::AlignTop);
        l->addWidget(label, 1);
        v->addLayout(l);
    };
    line(m_imageViewCalendarPreview, m_labelCalendarPreview, "imageViewCalendarPreview",
         "labelCalendarPreview", DataConteiner::shared().iconSidebarCalendar());
    line(m_imageViewLocationPreview, m_labelLocationPreview, "imageViewLocationPreview",
         "labelLocationPreview", DataConteiner::shared().iconLocation());
    m_labelLocationPreview->setCursor(Qt::PointingHandCursor);
    // A label sends no click signal; eventFilter opens the location when the mouse button is
    // released over it.
    m_labelLocationPreview->installEventFilter(this);
    h->addLayout(v, 1);
    m_imageViewPriority = PlainLabel::make(row, QStringLiteral("imageViewPriority"), regular14, text);
    m_imageViewPriority->setFixedSize(21, 21);
    h->addWidget(m_imageViewPriority, 0, Qt::AlignTop);
    // A new width wraps the title differently, so eventFilter measures the row again when it is
    // resized.
    row->installEventFilter(this);
}

// Builds one row from its table line: label, edit control, preview views and delete button, from
// left to right. Edit and preview views are both made here and share one layout; modeChanged shows
// the set that fits the mode.
void TaskDetailViewController::addFieldRow(const RowSpec &spec, QWidget *document, QBoxLayout *stack)
{
    // A separator passes -1 and a height of 20. Another row passes its kind's number plus one and
    // a height of 40, the same 40 that the fill uses for a shown row.
    const bool separator = !spec.title;
    RowItemView *row = EditorRowParts::stackedRow(stack, document, separator ? -1 : int(spec.kind) + 1,
                                                  QString::fromLatin1(spec.outlet), separator ? 20 : 40,
                                                  QString::fromLatin1(spec.outlet));
    m_rows.addRow(spec.kind, row);
    if (separator) {
        row->setDrawLine(false);
        return;
    }
    const QFont regular14 = QMFont::SFUIDisplayRegular14();
    const TaskRow kind = spec.kind;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(20, 8, 16, 8);
    h->setSpacing(0);
    QLabel *label = PlainLabel::make(row, QString::fromLatin1(spec.labelName), regular14,
                                     QMColor::standartTextGrayColor());
    label->setText(QMLocalized(spec.title));
    label->setFixedWidth(110);
    label->setFixedHeight(24);
    m_rows.addLabel(kind, label);
    h->addWidget(label, 0, Qt::AlignTop);
    h->addSpacing(10);

    auto *content = new QHBoxLayout;
    content->setSpacing(8);
    if (kPopUpNames.count(kind)) {
        // The lambda keeps the kind, so one handler serves all pop-ups. For the status it calls
        // statusChanged after the change, so that the box and the colour of Edit follow the status
        // the copy has by then.
        QMPopUpButton *popUp = EditorRowParts::popUpButton(row, QString::fromLatin1(kPopUpNames.at(kind)),
                                                           regular14, [this, kind](int index) {
                                                               m_popups->change(kind, index);
                                                               if (kind == TaskRow::Status)
                                                                   statusChanged();
                                                           });
        popUp->setMinimumWidth(120);
        // The contact, company and project menus get a hook of their own to prepare their entries
        // through the pop-ups object; the other menus do without one.
        if (kind == TaskRow::Contacts)
            popUp->prepareMenu = [this] { m_popups->prepareDelegate(); };
        if (kind == TaskRow::Company)
            popUp->prepareMenu = [this] { m_popups->prepareCompany(); };
        if (kind == TaskRow::Project)
            popUp->prepareMenu = [this] { m_popups->prepareProject(); };
        m_rows.addPopUp(kind, popUp);
        content->addWidget(popUp, 0, Qt::AlignTop);
    }
    if (kPickerNames.count(kind)) {
        DatePicker *picker = EditorRowParts::datePicker(row, QString::fromLatin1(kPickerNames.at(kind)),
                                                        TaskEditorRows::dateKind(kind), this);
        // A repeat without an end reads as the recurrence wording for "never" instead of "None".
        // TaskDetailLayout::fill passes the same text.
        if (kind == TaskRow::EndRepeat)
            picker->setNoneString(TaskFieldPopups::localizedPicker(QStringLiteral("basicRecurrence.never")));
        m_rows.addDatePicker(kind, picker);
        content->addWidget(picker, 0, Qt::AlignTop);
    }
    if (kind == TaskRow::Location) {
        // The location picker; the panel answers its Done and Cancel.
        LocationPopup *location = m_rows.locationField = new LocationPopup(row);
        location->setObjectName(QStringLiteral("labelLocation_Content"));
        // The panel is made the field's delegate. The location set below is a first value;
        // applyFill sets text and location again on each mode change.
        location->setDelegateLabel(this);
        location->setLocation(m_task.location());
        location->setFixedHeight(24);
        content->addWidget(location, 1, Qt::AlignTop);
    }
    if (kind == TaskRow::Details) {
        LongTextEdit *details = m_rows.detailsField =
            EditorTextField::make(row, "textFieldDetails", QMLocalized("Details"));
        connect(details, &QPlainTextEdit::textChanged, this, [this, details] {
            if (!editing())
                return;
            const QString text = details->text();
            // An emptied field is passed on as a null string, so a task whose details were deleted
            // gets the same value as one that has none.
            m_task.setDetails(text.isEmpty() ? QString() : text);
            changeDetailFrame();
        });
        content->addWidget(details, 1);
        // As with the title, the width decides how the text wraps; eventFilter answers this row's
        // resize with changeDetailFrame.
        row->installEventFilter(this);
    }
    // Added after the edit controls and before the delete button, which has to stay at the right
    // end of the row.
    addPreviewViews(spec, row, content);
    h->addLayout(content, 1);
    if (spec.deleteName) {
        QPushButton *button = EditorRowParts::deleteButton(
            row, QString::fromLatin1(spec.deleteName), DataConteiner::shared().iconDelete(), QSize(14, 24),
            [this, kind] { clickButtonDelete(kind); });
        m_rows.addDeleteButton(kind, button);
        h->addSpacing(10);
        h->addWidget(button, 0, Qt::AlignTop);
    }
}

void TaskDetailViewController::addPreviewViews(const RowSpec &spec, RowItemView *row, QBoxLayout *content)
{
    const QFont regular14 = QMFont::SFUIDisplayRegular14();
    const QColor text = QMColor::standartTextColor();
    const TaskRow kind = spec.kind;
    const bool dates = kind == TaskRow::StartDate || kind == TaskRow::EndDate;
    if (kPreviewImageNames.count(kind)) {
        QLabel *image =
            PlainLabel::make(row, QString::fromLatin1(kPreviewImageNames.at(kind)), regular14, text);
        // Photos are 24 wide, the size roundPixmap draws; the category dot and the date icons need
        // 12.
        const bool avatar = kind == TaskRow::Contacts || kind == TaskRow::Company;
        image->setFixedSize(avatar ? 24 : 12, 24);
        // The date icon is fixed and set once here. The category, contact and company pictures
        // depend on the task and are set in applyPopups.
        if (dates)
            image->setPixmap(DataConteiner::shared().iconTodo().scaled(12, 12, Qt::KeepAspectRatio,
                                                                       Qt::SmoothTransformation));
        m_previewImages[kind] = image;
        content->addWidget(image, 0, Qt::AlignTop);
    }
    if (spec.previewName) {
        QLabel *preview = PlainLabel::make(row, QString::fromLatin1(spec.previewName), regular14,
                                           dates ? QMColor::controlButtonSelectText() : text);
        preview->setFixedHeight(24);
        m_previewLabels[kind] = preview;
        content->addWidget(preview, 0, Qt::AlignTop);
    }
    // Makes the small arrow button that opens the linked record. The member is passed by reference
    // because modeChanged and applyPopups later show, hide or disable it.
    auto link = [&](QPushButton *&button, const char *name, void (TaskDetailViewController::*slot)()) {
        button = EditorRowParts::flatButton(row, QString::fromLatin1(name));
        button->setIcon(QIcon(DataConteiner::shared().iconNext()));
        button->setIconSize(QSize(12, 12));
        button->setFixedSize(20, 24);
        connect(button, &QPushButton::clicked, this, slot);
        content->addWidget(button, 0, Qt::AlignTop);
    };
    if (kind == TaskRow::Contacts)
        link(m_buttonContactPreview, "buttonContactPreview",
             &TaskDetailViewController::clickButtonDelegateToUser);
    if (kind == TaskRow::Company)
        link(m_buttonCompanyPreview, "buttonCompanyPreview", &TaskDetailViewController::clickButtonCompany);
    if (kind == TaskRow::Project)
        link(m_buttonProjectPreview, "buttonProjectPreview", &TaskDetailViewController::clickButtonProject);
}

QLabel *TaskDetailViewController::previewLabel(TaskRow kind) const
{
    // Looked up without inserting, so asking for a kind that has no preview label (Calendar,
    // Location, Details) gives null. The kinds applyPopups asks for all have one in kPanelRows;
    // refreshDatePreviews tests the result.
    const auto it = m_previewLabels.find(kind);
    return it == m_previewLabels.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- modes

void TaskDetailViewController::setEditMode()
{
    // A repeating task is edited just when the calendar side allows it. On a refusal nothing has
    // been changed yet, and the panel stays in preview.
    if (!m_task.repeat().isEmpty() && !CalendarEvent::isAccessChangeRepeatTaskWithMessage(true))
        return;
    m_savePause = false;
    // The edit starts from the record as it is now.
    m_base = m_task;
    {
        // Taking over the record's values sets fields of the copy, and each set can call observe.
        // Without the pause a changed type would run the type rule, which clears both dates.
        const SavePause pause(m_savePause);
        m_task.takeRecordChanges(m_base);
    }
    markEdited(true);
    // Set before modeChanged, which reads editing() for nearly everything it shows. The focus goes
    // to the title last, once the field is no longer read-only.
    setEditing(true);
    m_buttonSendEmail->hide();
    modeChanged();
    m_rows.titleField->setFocus();
}

void TaskDetailViewController::setPreviewMode()
{
    m_savePause = false;
    m_buttonSendEmail->show();
    // When an edit ends, the focus is taken away while editing() still holds, so whatever a field
    // does on losing it still happens in edit mode.
    if (QWidget *focus = focusWidget())
        focus->clearFocus();
    markEdited(false);
    setEditing(false);
    modeChanged();
}

// Brings the whole panel in line with editing(). The permissions come first, because setAllData
// hands them to the pop-ups and the layout; visibility is set by mode next; applyPopups and
// statusChanged run last and refine it.
void TaskDetailViewController::modeChanged()
{
    setEditableAndInvitableItems();
    // A to-do has days without times, so its start and due pickers hide the clock. Alerts have a
    // time for every type, and the end of a repeat is a day.
    const bool clock = !m_task.isToDo();
    datePicker(TaskRow::StartDate)->setShowClock(clock);
    datePicker(TaskRow::EndDate)->setShowClock(clock);
    datePicker(TaskRow::Alert)->setShowClock(true);
    datePicker(TaskRow::SecondAlert)->setShowClock(true);
    datePicker(TaskRow::EndRepeat)->setShowClock(false);
    setAllData();
    for (auto &[kind, button] : m_rows.deleteButtons())
        button->hide();
    m_rows.titleField->setReadOnly(!editing());
    m_rows.detailsField->setReadOnly(!editing());
    for (auto &[kind, label] : m_previewLabels)
        label->setVisible(!editing());
    for (auto &[kind, image] : m_previewImages)
        image->setVisible(!editing());
    // Shows all three arrows in preview; applyPopups, called below, may hide the contact's again.
    // Its call therefore has to stay after this loop.
    for (QPushButton *b : {m_buttonContactPreview, m_buttonCompanyPreview, m_buttonProjectPreview})
        b->setVisible(!editing());
    for (auto &[kind, picker] : m_rows.datePickers())
        picker->setVisible(editing());
    for (auto &[kind, popUp] : m_rows.popUps())
        popUp->setVisible(editing());
    // The fill decides these two within edit mode.
    if (editing()) {
        // These two override the loop over the pickers above and must follow it: an Email/Call has
        // no start date, and a second alert needs a first one or a value of its own.
        datePicker(TaskRow::StartDate)->setVisible(!m_task.isEmailCall());
        datePicker(TaskRow::SecondAlert)
            ->setVisible(m_task.secondAlert().isValid() || m_task.alert().isValid());
    }
    applyPopups();
    statusChanged();
}

void TaskDetailViewController::setEditableAndInvitableItems()
{
    // Read-only only when the flag says so explicitly.
    m_allowsModifyEvent = m_task.allowsContentModifications().value_or(true);
    // Reset before the early returns, so that a task without an event, or one whose event has no
    // organizer, does not keep the organizer found at an earlier call.
    m_hasAttendees = false;
    m_organizerContact = nullptr;
    m_organizerName.clear();
    if (m_task.calendarID().isEmpty())
        return;
    const QList<Event> events = CalendarEvent::eventsWithExternalIdentifier(m_task.calendarID());
    if (events.isEmpty())
        return;
    // If several events share the identifier, the first one stands for the task.
    const Event &event = events.first();
    m_hasAttendees = !event.attendees.isEmpty();
    if (!m_hasAttendees || !event.organizer)
        return;
    const EventParticipant &organizer = *event.organizer;
    if (const std::optional<SystemContacts::Names> names =
            SystemContacts::shared().namesOfParticipant(organizer)) {
        // The organizer is matched to a stored contact by first and last name, both exactly equal.
        // The first match is taken if several contacts have the same name.
        const std::vector<EntityContacts *> stored =
            DBWorker::selectContactsWithPredicates({[&names](const EntityContacts *c) {
                return c->firstName() == names->givenName && c->lastName() == names->familyName;
            }});
        if (!stored.empty())
            m_organizerContact = stored.front();
    }
    // Used when no stored contact fits: the organizer's name, or the address if the name is empty.
    // Then there is text to show but no record to open.
    if (!m_organizerContact)
        m_organizerName = !organizer.name.isEmpty() ? organizer.name : organizer.address;
}

void TaskDetailViewController::setAllData()
{
    // The state has to be complete before fillAll, which fills the pop-ups from it. applyFill
    // follows with the rows outside the pop-ups.
    TaskFieldPopups::PanelState &state = m_popups->panelState();
    state.editing = editing();
    state.allowsModifyEvent = m_allowsModifyEvent;
    state.hasAttendees = m_hasAttendees;
    state.organizerContact = m_organizerContact;
    state.organizerName = m_organizerName;
    m_popups->fillAll();
    applyFill();
}

void TaskDetailViewController::applyFill()
{
    // The three values match State by position: editing, writable, invitation. All are bool, so a
    // swapped pair would still compile.
    const TaskDetailLayout::Fill fill =
        TaskDetailLayout::fill(m_task, {editing(), m_allowsModifyEvent, m_hasAttendees});
    for (const auto &[kind, height] : fill.heights)
        m_rows.setRowHeight(kind, height);
    // The pickers show the copy; the previews follow the pickers' texts.
    m_rows.showDates(m_task);
    datePicker(TaskRow::EndDate)->setIsSomeday(m_task.isDueSomeDay());
    // Must come after showDates and setIsSomeday, because the previews are read from the pickers'
    // texts.
    refreshDatePreviews();
    rowLabel(TaskRow::EndDate)->setText(fill.dueTitle);

    const QString title = TaskDetailLayout::shownText(m_task.title(), editing());
    // An equal text is left alone, so a refill during an edit does not replace what the user is
    // typing in.
    if (m_rows.titleField->text() != title) {
        // Keeps textChanged from running: in edit mode its handler would write the text back into
        // the copy and measure the row a second time.
        const QSignalBlocker block(m_rows.titleField);
        m_rows.titleField->setText(title);
    }
    const QString details = TaskDetailLayout::shownText(m_task.details(), editing());
    if (m_rows.detailsField->text() != details) {
        const QSignalBlocker block(m_rows.detailsField);
        m_rows.detailsField->setText(details);
    }
    m_rows.detailsField->setVisible(fill.detailsFieldShown);

    m_labelCalendarPreview->setText(fill.calendarText);
    m_labelCalendarPreview->setVisible(fill.calendarPreviewShown);
    m_imageViewCalendarPreview->setVisible(fill.calendarPreviewShown);
    rowLabel(TaskRow::Calendar)->setVisible(editing());
    m_rows.locationField->setText(fill.locationText);
    m_rows.locationField->setLocation(m_task.location());
    m_rows.locationField->setVisible(fill.locationFieldShown);
    // Read back from the location field, so the preview shows the text as that field gives it.
    m_labelLocationPreview->setText(m_rows.locationField->text());
    m_labelLocationPreview->setVisible(fill.locationPreviewShown);
    m_imageViewLocationPreview->setVisible(fill.locationPreviewShown);
    // Without a creation date the label keeps the text it has.
    if (!fill.createDate.isEmpty())
        m_labelCreateDate->setText(fill.createDate);
    // Measured last: the heights depend on the field texts and on the calendar line's text and
    // visibility, all set above.
    changeTitleFrame();
    changeDetailFrame();
}

void TaskDetailViewController::refreshDatePreviews()
{
    const std::pair<TaskRow, DatePicker *> rows[] = {{TaskRow::StartDate, datePicker(TaskRow::StartDate)},
                                                     {TaskRow::EndDate, datePicker(TaskRow::EndDate)},
                                                     {TaskRow::Alert, datePicker(TaskRow::Alert)},
                                                     {TaskRow::SecondAlert, datePicker(TaskRow::SecondAlert)},
                                                     {TaskRow::EndRepeat, datePicker(TaskRow::EndRepeat)}};
    // The pickers are the source of the preview texts, so a caller that changes a date or the
    // someday state updates the picker first and calls this afterwards.
    for (const auto &[kind, picker] : rows)
        if (QLabel *label = previewLabel(kind))
            label->setText(picker->text());
}

void TaskDetailViewController::applyPopups()
{
    // If the event may not be modified, the Contacts pop-up keeps the content it has; the preview
    // label and photo below are still updated.
    for (const auto &[kind, button] : m_rows.popUps())
        if (kind != TaskRow::Contacts || m_allowsModifyEvent)
            button->setContent(m_popups->content(kind));
    const TaskFieldPopups::Preview &p = m_popups->preview();
    previewLabel(TaskRow::Type)->setText(p.type);
    previewLabel(TaskRow::Category)->setText(p.category);
    m_previewImages[TaskRow::Category]->setPixmap(
        ImageAdditions::drawImageCircle(QSizeF(10, 10), p.categoryColor));
    previewLabel(TaskRow::Status)->setText(p.status);
    previewLabel(TaskRow::Priority)->setText(p.priority);
    previewLabel(TaskRow::Repeat)->setText(p.repeat);
    // A task without priority gets an empty pixmap, which also removes the badge shown for an
    // earlier priority.
    m_imageViewPriority->setPixmap(p.priorityImage != TaskPriority::None
                                       ? ImageAdditions::drawPriorityImage(storedNumber(p.priorityImage))
                                       : QPixmap());
    // An empty title means no change: the row keeps the label it has.
    if (!p.contactTitle.isEmpty())
        rowLabel(TaskRow::Contacts)->setText(p.contactTitle);
    previewLabel(TaskRow::Contacts)->setText(p.contact);
    showRoundPhoto(m_previewImages[TaskRow::Contacts], p.contactPhoto,
                   DataConteiner::shared().iconNophotoContactInfo());
    m_buttonContactPreview->setEnabled(p.contactButtonEnabled);
    // Left out while editing, where modeChanged has hidden the arrow; setting it here would bring
    // it back into the edit row.
    if (!editing())
        m_buttonContactPreview->setVisible(p.contactButtonAlpha > 0);
    previewLabel(TaskRow::Company)->setText(p.company);
    showRoundPhoto(m_previewImages[TaskRow::Company], p.companyPhoto,
                   DataConteiner::shared().iconNophotoCompanyInfo());
    previewLabel(TaskRow::Project)->setText(p.project);
    // The pop-up rows take their heights from the pop-ups object. In a mode change this runs after
    // applyFill and so has the last word on a row that both set.
    for (const auto &[kind, height] : m_popups->rowHeights())
        m_rows.setRowHeight(kind, height);
    // applyFill writes "None" for a task without a calendar identifier; the pop-up's own calendar
    // text replaces it here.
    m_labelCalendarPreview->setText(!m_task.typeCalendarID().isEmpty() ? m_task.calendarTitle() : p.calendar);
    if (m_rows.checkBoxDone->isChecked() != (m_task.status() == TaskStatus::Done))
        m_rows.checkBoxDone->setChecked(m_task.status() == TaskStatus::Done);
}

void TaskDetailViewController::statusChanged()
{
    const bool readOnly = !m_task.allowsContentModifications().value_or(true);
    // Edit is grey while the task cannot be edited.
    if (!editing())
        m_rows.checkBoxDone->setVisible(!readOnly);
    QPalette p = buttonEdit()->palette();
    // Grey under the same conditions that make startEditing refuse, so the colour tells beforehand
    // that a click does nothing. While editing the button keeps the normal colour, even if the
    // status has been set to Done.
    p.setColor(QPalette::ButtonText, !editing() && (m_task.status() == TaskStatus::Done || readOnly)
                                         ? QMColor::standartTextGrayColor()
                                         : QMColor::standartTextColor());
    buttonEdit()->setPalette(p);
}

// ---------------------------------------------------------------- actions

void TaskDetailViewController::startEditing()
{
    const bool readOnly = !m_task.allowsContentModifications().value_or(true);
    // A finished task is not edited directly; clicking its box sets it to Open again, after which
    // this check lets it through.
    if (m_task.status() == TaskStatus::Done || readOnly)
        return;
    setEditMode();
}

// Returns true when the edit is over: saved, without changes, or dropped because the event was
// cancelled. False keeps edit mode open, for a missing title or a failed save.
bool TaskDetailViewController::done()
{
    // Only what the user changed here is written: every other field takes
    // what the store holds now.
    auto takeRecord = [this] {
        const SavePause pause(m_savePause);
        m_task.takeRecordChanges(m_base);
    };
    // Merged before the check for edits, so that a field changed elsewhere meanwhile does not
    // count as the user's change.
    takeRecord();
    if (!m_task.hasEditsToSave()) {
        statusChanged();
        setPreviewMode();
        return true;
    }
    // A task needs a title: nothing is saved without one.
    if (m_task.title().trimmed().isEmpty()) {
        m_rows.titleField->setFocus();
        return false;
    }
    // And what another program wrote into the event since the last sync.
    EntityTask *record = m_task.task();
    // Both are read before refreshTaskFromEvent, which may change the record. They are compared
    // later to tell whether the event was moved or replaced.
    const QString link = record ? record->calendarID() : QString();
    const QString calendarBefore = record ? record->calendarTitle() : QString();
    const CalendarEvent::EventOfTask event = CalendarEvent::refreshTaskFromEvent(record);
    if (event == CalendarEvent::EventOfTask::Cancelled) {
        // Another program cancelled it: the calendar keeps that, and the
        // task goes as the next sync would take it.
        dropEdits();
        // dropEdits has already returned the copy and the panel to preview, so the sync can remove
        // the record without unsaved edits standing in the way. closeIfDeleted then closes the
        // panel if the record is gone.
        CalendarEvent::syncCalendarToAppAfterChange(record, false);
        DBWorker::saveContextAndGoOn();
        Functional::messageAlertWithTitle(
            QMLocalized("The task's event was cancelled in the calendar."),
            QMLocalized(
                "Another program cancelled it: your changes are not saved, and the task is removed as "
                "the calendar has it."));
        closeIfDeleted();
        return true;
    }
    // Moved by another program to a calendar not chosen: where it is now.
    QString movedTo = event == CalendarEvent::EventOfTask::Elsewhere
                          ? CalendarEvent::calendarTitleOfEvent(link)
                          : QString();
    if (movedTo == calendarBefore)
        movedTo.clear(); // it was there already: nothing moved
    // Merged a second time because refreshTaskFromEvent may have just written values from the
    // calendar into the record. Without this the save would put the copy's older values over them.
    takeRecord();
    // The window goes on at once: the store's own thread syncs the save,
    // and a sync that fails is told.
    const bool saved = saveCopy(m_savePause, TaskManager::Disk::Soon);
    if (!saved)
        return false;
    // The save itself can end with the record deleted; the panel then closes, and none of the
    // messages below appear.
    if (!closeIfDeleted()) {
        statusChanged();
        setPreviewMode();
        // Another program deleted the event meanwhile: the save made a new one.
        const bool newEvent = record && !record->calendarID().isEmpty() && record->calendarID() != link;
        // newEvent compares the record's link with the one read at the start: "A" before and "B"
        // after means that the save made another event, while "A" both times means that the old
        // one was kept.
        if (event == CalendarEvent::EventOfTask::Gone && newEvent)
            Functional::messageAlertWithTitle(QMLocalized("The task's event was deleted in the calendar."),
                                              QMLocalized("Your changes are kept in a new event."));
        else if (event == CalendarEvent::EventOfTask::Elsewhere && !movedTo.isEmpty())
            tellMovedEvent(movedTo, newEvent ? record->calendarTitle() : QString());
        else if (event == CalendarEvent::EventOfTask::Moved)
            Functional::messageAlertWithTitle(
                QMLocalized("The task's occurrence was moved in the calendar."),
                QMLocalized("Another program moved it; your changes are saved in it where it is now."));
    }
    return true;
}

void TaskDetailViewController::tellMovedEvent(const QString &movedTo, const QString &newEventCalendar)
{
    const QString title = QMLocalized("The task's event was moved to the calendar “%1”.").arg(movedTo);
    // An empty calendar name is the sign that the changes went into the moved event itself; a name
    // means that a new event was made in that calendar.
    if (newEventCalendar.isEmpty())
        Functional::messageAlertWithTitle(
            title,
            QMLocalized("Your changes are saved in that event. The calendar is not chosen in the Calendars "
                        "sheet: changes made in it do not show here until it is."));
    else
        Functional::messageAlertWithTitle(
            title, QMLocalized("Your changes are kept in a new event in “%1”; the moved event is left as "
                               "it was.")
                       .arg(newEventCalendar));
}

// Follows saves made outside this panel. A deletion closes it, an update of this very record
// refreshes it, and saves of other tasks are ignored.
void TaskDetailViewController::recordSaved(const Notification &notification)
{
    EntityTask *record = m_task.task();
    // Its own saves (Done, the check box) reload the copy themselves.
    if (!record || m_savePause || m_statusUpdate)
        return;
    const auto holds = [record](const std::vector<Record *> &records) {
        return std::find(records.begin(), records.end(), record) != records.end();
    };
    // The record's own flag and the notification's list are both asked; either is enough to count
    // as deleted.
    if (record->isDeleted() ||
        holds(DidSaveHandling::savedTasks(notification, DidSaveHandling::Saved::Deleted))) {
        closeIfDeleted();
        return;
    }
    if (holds(DidSaveHandling::savedTasks(notification, DidSaveHandling::Saved::Updated)))
        showRecordChanges();
}

void TaskDetailViewController::linkedRecordsSaved(const Notification &notification)
{
    EntityTask *record = m_task.task();
    if (!record || record->isDeleted() || m_savePause || m_statusUpdate)
        return;
    // Comes before the checks below, which may return early: a choice whose record is gone must be
    // replaced even when the task itself was part of the save.
    if (editing())
        dropDeletedChoices();
    // A save of the task itself is recordSaved's.
    const std::vector<Record *> updated =
        DidSaveHandling::savedRecords(notification, DidSaveHandling::Saved::Updated);
    // recordSaved handles that case from its own notification; going on here would refresh the
    // panel twice.
    if (std::find(updated.begin(), updated.end(), record) != updated.end())
        return;
    if (DidSaveHandling::savedLinkOf(notification, record))
        showRecordChanges();
}

void TaskDetailViewController::dropDeletedChoices()
{
    // A project, contact, company or category chosen here that Undo or
    // another window deleted: the task keeps the one it has.
    DeletedChoices gone;
    {
        // The pause matters for the delegate: setting it normally runs the rule in observe that
        // also takes over the delegate's company, which would replace the company chosen here.
        const SavePause pause(m_savePause);
        // A choice equal to the one in m_base is not the user's, so it is skipped. If the user
        // picked project B over A and B was deleted, the copy goes back to A.
        if (m_task.project() != m_base.project() && gone.check(m_task.project()))
            m_task.setProject(m_base.project());
        if (m_task.delegateToUser() != m_base.delegateToUser() && gone.check(m_task.delegateToUser()))
            m_task.setDelegateToUser(m_base.delegateToUser());
        if (m_task.company() != m_base.company() && gone.check(m_task.company()))
            m_task.setCompany(m_base.company());
        if (m_task.category() != m_base.category() && gone.check(m_task.category()))
            m_task.setCategory(m_base.category());
    }
    // Nothing was put back, so the panel stays as it is and no message appears.
    if (!gone.any())
        return;
    m_popups->fillAll();
    modeChanged();
    tellChoicesDeleted(gone);
}

// In preview the whole copy is loaded anew. While editing, the fields the user has changed are
// kept: with a new title typed here and a new priority saved elsewhere, the panel shows both.
void TaskDetailViewController::showRecordChanges()
{
    if (!editing()) {
        reload();
        return;
    }
    {
        const SavePause pause(m_savePause);
        m_task.takeRecordChanges(m_base);
    }
    modeChanged();
}

void TaskDetailViewController::markEdited(bool edited)
{
    const Record *record = edited ? m_task.task() : nullptr;
    // Repeated calls with the same state end here, so each begin is followed by one end.
    // setPreviewMode can therefore call this every time, including when no edit was open.
    if (record == m_editedRecord)
        return;
    EditedRecords::end(m_editedRecord);
    m_editedRecord = record;
    EditedRecords::begin(m_editedRecord);
}

QString TaskDetailViewController::missingForDone() const
{
    // The same test as in done, so the reason given matches the refusal. A title of blanks counts
    // as missing.
    if (m_task.title().trimmed().isEmpty())
        return QMLocalized("The task needs a title");
    return RecordPanel::missingForDone();
}

void TaskDetailViewController::dropEdits()
{
    {
        // Loading the record's values sets many fields of the copy; the pause keeps the rules
        // between fields from changing them again.
        const SavePause pause(m_savePause);
        m_task.setTaskValues();
    }
    setPreviewMode();
}

void TaskDetailViewController::changeCheckBoxDone(bool on)
{
    // Raised until the work below is finished: observe and both save handlers return at once while
    // it is set, because this method updates the status views itself. Every way out has to lower
    // it again.
    m_statusUpdate = true;
    // The second argument is true in preview, where the click takes effect on the task at once,
    // and false while editing, where it stays in the copy until Done.
    m_task.changeStatusType(on ? TaskStatus::Done : TaskStatus::Open, !editing());
    EntityTask *record = m_task.task();
    if (record && record->isDeleted()) {
        // Lowered before closing, since this path leaves the method early.
        m_statusUpdate = false;
        closeIfDeleted();
        return;
    }
    // In preview mode the copy shows what was stored; in edit mode the box
    // sets the copy's status, which Done saves.
    if (!editing() && record)
        m_task.setStatus(record->optionalInteger(EntityTask::Attr::status)
                             ? std::optional<TaskStatus>(record->status())
                             : std::nullopt);
    const bool done = m_task.status() == TaskStatus::Done;
    // The pop-up and its preview follow the copy's status.
    m_popups->fillStatus();
    m_popups->selectStatus(done ? TaskStatus::Done : TaskStatus::Open);
    previewLabel(TaskRow::Status)->setText(m_task.statusString());
    // Puts the box back if the change did not take: a ticked box whose task is still open loses
    // its tick.
    if (m_rows.checkBoxDone->isChecked() != done)
        m_rows.checkBoxDone->setChecked(done);
    m_statusUpdate = false;
    statusChanged();
}

void TaskDetailViewController::clearController()
{
    // Its record may go with its store from now on.
    NotificationCenter::defaultCenter().removeObserver(this,
                                                       QString::fromLatin1(DidSaveHandling::RecordsSaved));
    NotificationCenter::defaultCenter().removeObserver(
        this, QString::fromLatin1(DidSaveHandling::TaskRecordsSaved));
    // The repeat window and the location popover stand outside the panel's own area, so they are
    // closed separately.
    m_repeat->close();
    m_rows.locationField->hiddenPopover();
    // The delegate is told just when the panel is left by Back. The pointer and the flag are
    // cleared afterwards, so a second call does not tell it again.
    if (m_leavingByBack && delegate)
        DetailViewControllerDelegate::tell(delegate);
    delegate = nullptr;
    m_leavingByBack = false;
}

void TaskDetailViewController::reload()
{
    // Checked first, because the values of a deleted record must not be loaded into the copy.
    if (closeIfDeleted())
        return;
    if (editing()) {
        // The edits stay; the Calendar pop-up offers the calendars chosen now.
        m_popups->fillCalendar();
        return;
    }
    {
        const SavePause pause(m_savePause);
        m_task.setTaskValues();
    }
    setPreviewMode();
}

void TaskDetailViewController::clickButtonDelete(TaskRow kind)
{
    // Empties the field in the copy; the switch then refreshes the views that do not follow by
    // themselves. Category, End Repeat and Details need no further step and end in the default
    // case.
    m_rows.clear(kind, m_task, *m_popups);
    switch (kind) {
    case TaskRow::Status:
        m_popups->selectStatus(TaskStatus::Open);
        // False keeps the change in the copy, as the check box does while editing; Done saves it.
        m_task.changeStatusType(TaskStatus::Open, false);
        previewLabel(TaskRow::Status)->setText(m_task.statusString());
        m_rows.checkBoxDone->setChecked(false);
        m_popups->fillStatus();
        break;
    case TaskRow::StartDate:
    case TaskRow::EndDate:
    case TaskRow::Alert:
    case TaskRow::SecondAlert:
        // One date decides over other rows, for instance the start date over an appointment's
        // alert row, so the whole fill runs instead of a single height.
        applyFill();
        break;
    case TaskRow::Project:
        m_popups->fillProject();
        break;
    case TaskRow::Priority:
        m_popups->fillPriority();
        break;
    case TaskRow::Location:
        locationChanged();
        break;
    case TaskRow::Contacts:
        m_popups->fillDelegate();
        break;
    case TaskRow::Company:
        m_popups->fillCompany();
        break;
    case TaskRow::Repeat:
        m_popups->fillRepeat();
        break;
    default:
        break;
    }
}

void TaskDetailViewController::clickButtonDelegateToUser()
{
    // For an event that may not be modified the row shows the organizer, so the button opens that
    // contact. The pointer is null if no stored contact matched.
    EntityContacts *contact = m_allowsModifyEvent ? m_task.delegateToUser() : m_organizerContact;
    PanelFactories::showPanel(stack(), contact, this);
}

void TaskDetailViewController::clickButtonCompany()
{
    PanelFactories::showPanel(stack(), m_task.company(), this);
}

void TaskDetailViewController::clickButtonProject()
{
    PanelFactories::showPanel(stack(), m_task.project(), this);
}

void TaskDetailViewController::clickButtonSendEmail()
{
    // The link is built encoded value by value; it is opened as it is.
    const QUrl url = QUrl::fromEncoded(m_task.htmlBody().toUtf8(), QUrl::StrictMode);
    // Strict parsing makes a malformed link invalid instead of repairing it, and nothing is opened
    // then.
    if (url.isValid())
        Workspace::openUrlOrTell(url, window());
}

void TaskDetailViewController::openLocation()
{
    // A task with no location, or with one whose title is empty, ignores the click.
    if (EntityLocation *location = m_task.location(); location && !location->title().isEmpty())
        Functional::openLocationWithEntityLocation(location);
}

// ---------------------------------------------------------------- location field

void TaskDetailViewController::locationChanged()
{
    m_labelLocationPreview->setText(m_rows.locationField->text());
    // In preview the location's text is part of the title row's height.
    changeTitleFrame();
}

// ---------------------------------------------------------------- rules

void TaskDetailViewController::observe(QMTask::Field field)
{
    using F = QMTask::Field;
    // changeCheckBoxDone updates everything that depends on the status itself, so no rule runs
    // meanwhile.
    if (m_statusUpdate)
        return;
    const bool someday = m_task.isDueSomeDay();
    switch (field) {
    case F::Type: {
        // While the copy is being loaded or merged the type can change together with the dates;
        // clearing them here would lose the dates just taken over.
        if (m_savePause)
            break;
        m_rows.typeChanged(m_task);
        if (editing())
            datePicker(TaskRow::StartDate)->setVisible(!m_task.isEmailCall());
        // Dates chosen for one type do not carry over to another. Each of these sets can call
        // observe again, for the start and due date rules below.
        m_task.setStartDate(QDateTime());
        m_task.setDueDate(QDateTime());
        QPointer<TaskDetailViewController> self(this);
        // Opens the picker for the date the new type needs: the start for an appointment, the due
        // date for an Email/Call, none for a to-do. The delay lets the type change finish first,
        // and the type is read again when the timer fires, so after two quick changes the last one
        // counts.
        QTimer::singleShot(100, this, [self] {
            if (!self || !self->editing())
                return;
            DatePicker *picker = self->m_task.isAppointment() ? self->datePicker(TaskRow::StartDate)
                                 : self->m_task.isEmailCall() ? self->datePicker(TaskRow::EndDate)
                                                              : nullptr;
            if (picker && !picker->isShowingPopover())
                picker->showDatePicker();
        });
        break;
    }
    case F::Repeat:
        // An end date has no meaning without a rule, so both go together. This case does not look
        // at the pause, so it also holds for values taken from the record.
        if (m_task.repeat().isEmpty()) {
            m_task.setEndRepeat(QDateTime());
            m_popups->select(TaskRow::Repeat, 0);
        }
        m_rows.setRowHeight(TaskRow::EndRepeat, m_task.repeat().isEmpty() ? 0 : 40);
        break;
    case F::StartDate: {
        if (m_savePause)
            break;
        m_rows.startDateChanged(m_task);
        // Leads the user from the start date to the due date that is still missing. The visibility
        // check keeps a popover from opening over a hidden panel.
        if (m_task.isAppointment() && m_task.startDate().isValid() && !m_task.dueDate().isValid() &&
            isVisible() && !datePicker(TaskRow::EndDate)->isShowingPopover())
            datePicker(TaskRow::EndDate)->showDatePicker();
        datePicker(TaskRow::StartDate)->setShowClock(!m_task.isToDo());
        // For an Email/Call the due date takes this part, and the DueDate case below sets the same
        // two rows from it.
        if (!m_task.isEmailCall()) {
            const bool access = CalendarEvent::hasAccesToCalendar();
            // Repeating needs calendar access and a date to start from: with access and a start
            // date the row is 40 high, without access 0, even if the task has a rule.
            m_rows.setRowHeight(TaskRow::Repeat,
                                access && (m_task.startDate().isValid() || !m_task.repeat().isEmpty()) ? 40
                                                                                                       : 0);
            m_rows.setRowHeight(TaskRow::Alert,
                                m_task.startDate().isValid() || m_task.alert().isValid() ? 40 : 0);
        }
        refreshDatePreviews();
        break;
    }
    case F::DueDate: {
        if (m_savePause)
            break;
        m_rows.dueDateChanged(m_task);
        datePicker(TaskRow::EndDate)->setShowClock(!m_task.isToDo());
        if (m_task.isEmailCall()) {
            const bool access = CalendarEvent::hasAccesToCalendar();
            m_rows.setRowHeight(TaskRow::Repeat,
                                access && (m_task.dueDate().isValid() || !m_task.repeat().isEmpty()) ? 40
                                                                                                     : 0);
            m_rows.setRowHeight(TaskRow::Alert,
                                m_task.dueDate().isValid() || m_task.alert().isValid() ? 40 : 0);
        }
        refreshDatePreviews();
        break;
    }
    case F::Alert:
        datePicker(TaskRow::Alert)->setDateValue(m_task.alert());
        // The second alert depends on the first, so its row appears and disappears with it.
        m_rows.setRowHeight(TaskRow::SecondAlert, m_task.alert().isValid() ? 40 : 0);
        if (editing())
            datePicker(TaskRow::SecondAlert)
                ->setVisible(m_task.secondAlert().isValid() || m_task.alert().isValid());
        refreshDatePreviews();
        break;
    case F::SecondAlert:
        datePicker(TaskRow::SecondAlert)->setDateValue(m_task.secondAlert());
        refreshDatePreviews();
        break;
    case F::EndRepeat:
        datePicker(TaskRow::EndRepeat)->setDateValue(m_task.endRepeat());
        refreshDatePreviews();
        break;
    case F::DueSomeDay: {
        datePicker(TaskRow::EndDate)->setIsSomeday(someday);
        m_rows.setRowHeight(TaskRow::StartDate, m_task.isEmailCall() || someday ? 0 : 40);
        // Without an alert the row shows just while editing. For an edited task, turning someday
        // on gives 0 and turning it off gives 40.
        if (!m_task.alert().isValid() && !editing())
            m_rows.setRowHeight(TaskRow::Alert, 0);
        else
            m_rows.setRowHeight(TaskRow::Alert, someday ? 0 : 40);
        if (!m_task.secondAlert().isValid() && !editing())
            m_rows.setRowHeight(TaskRow::SecondAlert, 0);
        else
            m_rows.setRowHeight(TaskRow::SecondAlert, someday ? 0 : (m_task.alert().isValid() ? 40 : 0));
        refreshDatePreviews();
        break;
    }
    case F::DelegateToUser: {
        if (m_savePause)
            break;
        EntityContacts *delegate = m_task.delegateToUser();
        // The delegate's company is taken over as the task's company; a delegate without one
        // leaves the task's company as it is. The local name hides the panel's own delegate member
        // here.
        if (delegate && delegate->company()) {
            m_task.setCompany(delegate->company());
            m_popups->selectCompanyTitled(delegate->company()->title());
        }
        break;
    }
    default:
        break;
    }
}

void TaskDetailViewController::changeTitleFrame()
{
    RowItemView *r = row(TaskRow::Title);
    const QString text = m_rows.titleField->text();
    const QString location = m_task.location() ? m_task.location()->title() : QString();
    // isVisibleTo tells whether the label would show once the panel does. isVisible would be false
    // before the first show, when the constructor already measures the row, and the calendar line
    // would be left out.
    const double calendarHeight =
        m_labelCalendarPreview->isVisibleTo(this) ? m_labelCalendarPreview->sizeHint().height() : 0;
    // An empty field is measured by its placeholder, which it displays. The width is the row's
    // present one, which is why showEvent and each resize measure again.
    m_rows.setRowHeight(TaskRow::Title,
                        TaskDetailLayout::titleRowHeight(
                            editing(), text.isEmpty() ? m_rows.titleField->placeholderText() : text,
                            m_rows.titleField->font(), r->width(), location, m_labelLocationPreview->font(),
                            calendarHeight));
}

void TaskDetailViewController::changeDetailFrame()
{
    RowItemView *r = row(TaskRow::Details);
    const QString text = m_rows.detailsField->text();
    // Whether there are details is asked of the copy, but the height comes from the field's text,
    // which in preview may be just the start of a long one.
    m_rows.setRowHeight(TaskRow::Details, TaskDetailLayout::detailsRowHeight(
                                              editing(), !m_task.details().isEmpty(),
                                              text.isEmpty() ? m_rows.detailsField->placeholderText() : text,
                                              m_rows.detailsField->font(), r->width()));
}

// ---------------------------------------------------------------- events

void TaskDetailViewController::showEvent(QShowEvent *event)
{
    RecordPanel::showEvent(event);
    // Removed before it is added, so that several shows do not leave several registrations and
    // reload the panel more than once per change.
    NotificationCenter::defaultCenter().removeObserver(this, QStringLiteral("iCloudChange"));
    NotificationCenter::defaultCenter().observe(QStringLiteral("iCloudChange"), this,
                                                [this](const Notification &) { reload(); });
    setIsActive(true);
    m_statusUpdate = false;
    // Both rows were first measured before the panel had its size on screen, so they are measured
    // again now.
    changeTitleFrame();
    changeDetailFrame();
    prepareTasksByEvent();
}

// Prepares the lookup of tasks by calendar identifier in short steps, so that the window stays
// responsive meanwhile. A task without an event does not need it, and a run still under way is not
// started twice.
void TaskDetailViewController::prepareTasksByEvent()
{
    if (m_lookupSteps || m_task.calendarID().isEmpty())
        return;
    constexpr int StepMs = 8;
    // Each step works until its deadline and asks for another one if the lookup is not finished.
    // The pacer is a child of the panel, so closing the panel ends the work.
    m_lookupSteps = new StepPacer(
        [this] {
            if (!DBWorker::prepareTasksWithCalendarID(QDeadlineTimer(StepPacer::slice(StepMs))))
                m_lookupSteps->next();
            else
                m_lookupSteps->deleteLater();
        },
        this);
    m_lookupSteps->next();
}

void TaskDetailViewController::hideEvent(QHideEvent *event)
{
    // A hidden panel does not reload; showEvent registers again.
    NotificationCenter::defaultCenter().removeObserver(this, QStringLiteral("iCloudChange"));
    RecordPanel::hideEvent(event);
}

void TaskDetailViewController::mousePressEvent(QMouseEvent *event)
{
    RecordPanel::mousePressEvent(event);
    // A press on the panel outside its fields closes the date popovers left open.
    m_rows.hideDatePopovers();
}

void TaskDetailViewController::updateDeleteButtons()
{
    // In preview the buttons stay hidden, as modeChanged left them.
    if (!editing())
        return;
    for (auto &[kind, button] : m_rows.deleteButtons())
        FieldHelpers::visibledButtonDelete(button);
}

bool TaskDetailViewController::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
        updateDeleteButtons();
        break;
    case QEvent::Resize:
        // Just these two rows have a height that depends on their width; resizes of the other
        // watched widgets are ignored.
        if (watched == row(TaskRow::Title))
            changeTitleFrame();
        else if (watched == row(TaskRow::Details))
            changeDetailFrame();
        break;
    case QEvent::MouseButtonRelease:
        if (watched == m_labelLocationPreview)
            openLocation();
        break;
    default:
        break;
    }
    // The event is passed on in every case, so watching a widget here does not keep it from
    // handling its own events.
    return RecordPanel::eventFilter(watched, event);
}
