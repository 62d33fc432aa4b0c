#include "task_editor/TaskDetailViewController.h"

#include "calendar_sync/CalendarEvent.h"
#include "model/Functional.h"
#include "model/TaskManager.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/SystemContacts.h"
#include "platform/Workspace.h"
#include "platform/calendar/Event.h"
#include "recurrence/widgets/RepeatPicker.h"
#include "shell/DataConteiner.h"
#include "shell/main_window/DetailPanelStack.h"
#include "shell/main_window/PanelFactories.h"
#include "shell/main_window/TabsViewController.h"
#include "store/DBWorker.h"
#include "store/EntityCategory.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityLocation.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "store/IcloudManager.h"
#include "store/StoreStacks.h"
#include "task_editor/EditorTextField.h"
#include "task_editor/RepeatPickerWindow.h"
#include "task_editor/SavePause.h"
#include "task_editor/location/LocationPopup.h"
#include "uikit/controls/DatePicker.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/controls/QMPopUpButton.h"
#include "uikit/popover/Popover.h"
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
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace
{
int g_backMs = 700;

struct PanelRow {
    TaskRow kind;
    const char *outlet;
    const char *title;
    const char *labelName;
    const char *previewName; // none: no preview label
    const char *deleteName;  // none: no delete button
};

const PanelRow kPanelRows[] = {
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

const std::map<TaskRow, const char *> kPopUpNames = {
    {TaskRow::Calendar, "popUpButtonCalendar"}, {TaskRow::Type, "popUpButtonType"},
    {TaskRow::Category, "popUpButtonCategory"}, {TaskRow::Status, "popUpButtonStatus"},
    {TaskRow::Priority, "popUpButtonPriority"}, {TaskRow::Repeat, "repetaPopUp"},
    {TaskRow::Contacts, "popUpButtonContact"},  {TaskRow::Company, "popUpButtonCompany"},
    {TaskRow::Project, "popUpButtonProject"},
};

const std::map<TaskRow, std::pair<const char *, int>> kPickers = {
    {TaskRow::StartDate, {"datePickerStartDate", 0}},
    {TaskRow::EndDate, {"datePickerDueDate", 1}},
    {TaskRow::Alert, {"datePickerAlert", 2}},
    {TaskRow::SecondAlert, {"datePickerSecondAlert", 3}},
    {TaskRow::EndRepeat, {"datePickerEndRepeatDate", 4}},
};

QLabel *makeLabel(QWidget *parent, const QString &name, const QFont &font, const QColor &color)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    return label;
}

QPixmap roundPhoto(const std::optional<QString> &photo, const QPixmap &placeholder)
{
    if (!photo)
        return QPixmap();
    QPixmap source =
        photo->isEmpty() ? placeholder : QPixmap::fromImage(IcloudManager::readPhoto(*photo, QSize(96, 96)));
    if (source.isNull())
        source = placeholder;
    if (source.isNull())
        return source;
    const int side = 24;
    QPixmap round(side, side);
    round.fill(Qt::transparent);
    QPainter p(&round);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addEllipse(QRectF(0, 0, side, side));
    p.setClipPath(clip);
    p.drawPixmap(QRect(0, 0, side, side),
                 source.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    return round;
}

QPushButton *flatButton(QWidget *parent, const QString &name)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(name);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    return b;
}
} // namespace

void TaskDetailViewController::setBackSlideDuration(int milliseconds)
{
    g_backMs = milliseconds;
}

DetailPanelStack *TaskDetailViewController::stack() const
{
    ScreenHost *h = host();
    return h ? h->panelStack() : nullptr;
}

TaskDetailViewController::TaskDetailViewController(EntityTask *task, QWidget *parent)
    : DetailPanel(parent), m_task(task)
{
    setObjectName(QStringLiteral("taskDetailViewController"));
    // The panel lies over the screen that opened it: nothing shows through.
    setAutoFillBackground(true);
    {
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
    }
    m_repeat = new RepeatPickerWindow(this);
    m_popups =
        std::make_unique<TaskFieldPopups>(TaskEditorKind::Panel, m_task, m_repeat->controller()->model());
    m_popups->changed = [this] { applyPopups(); };
    m_popups->openRepeatPicker = [this] { m_repeat->open(row(TaskRow::Repeat)); };
    m_popups->repeatChosen = [this] {
        setRowHeight(TaskRow::EndRepeat, m_task.endRepeat().isValid() || !m_task.repeat().isEmpty() ? 40 : 0);
        refreshDatePreviews();
    };
    // The rules live as long as the panel; the handle ends them with it.
    m_observer = m_task.addObserver([this](QMTask::Field field) { observe(field); });
    buildView();
    setPreviewMode();
    NotificationCenter::defaultCenter().observe(QStringLiteral("TaskChange"), this,
                                                [this](const Notification &) { closeIfDeleted(); });
}

TaskDetailViewController::~TaskDetailViewController()
{
    m_observer.reset();
    if (m_labelLocationContent)
        m_labelLocationContent->removeLabelData();
}

// ---------------------------------------------------------------- view

void TaskDetailViewController::buildView()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(12, 8, 12, 8);
    m_buttonBack = flatButton(this, QStringLiteral("buttonBack"));
    m_buttonBack->setText(QMLocalized("Back"));
    m_buttonBack->setIcon(QIcon(DataConteiner::shared().iconBack()));
    m_buttonBack->setFont(QMFont::SFUIDisplayRegular14());
    connect(m_buttonBack, &QPushButton::clicked, this, &TaskDetailViewController::clickButtonBack);
    m_buttonEdit = flatButton(this, QStringLiteral("buttonEdit"));
    m_buttonEdit->setFont(QMFont::SFUIDisplayMedium14());
    connect(m_buttonEdit, &QPushButton::clicked, this, &TaskDetailViewController::clickButtonEdit);
    top->addWidget(m_buttonBack);
    top->addStretch(1);
    top->addWidget(m_buttonEdit);
    root->addLayout(top);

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

    const QFont regular14 = QMFont::SFUIDisplayRegular14();
    const QColor text = QMColor::standartTextColor();
    const QColor gray = QMColor::standartTextGrayColor();
    const QPixmap deleteIcon = DataConteiner::shared().iconDelete();

    // Title row: done box, title field, priority badge; under the title the
    // calendar and location lines.
    {
        auto *row = new RowItemView(1, QStringLiteral("Title"), 65, document);
        row->setObjectName(QStringLiteral("rowTitle"));
        row->setLineIndent(QSizeF(20, 20));
        stackLayout->addWidget(row);
        m_rows.push_back(row);
        m_rowByKind[TaskRow::Title] = row;
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(20, 14, 16, 10);
        h->setSpacing(12);
        m_checkBoxDone = new QCheckBox(row);
        m_checkBoxDone->setObjectName(QStringLiteral("checkBoxDone"));
        m_checkBoxDone->setFixedSize(18, 18);
        connect(m_checkBoxDone, &QCheckBox::clicked, this, &TaskDetailViewController::changeCheckBoxDone);
        h->addWidget(m_checkBoxDone, 0, Qt::AlignTop);
        auto *v = new QVBoxLayout;
        v->setSpacing(4);
        m_textFieldTitle = EditorTextField::make(row, "textFieldTitle", QMLocalized("Title"));
        connect(m_textFieldTitle, &QPlainTextEdit::textChanged, this, [this] {
            if (!m_editing)
                return;
            m_task.setTitle(m_textFieldTitle->toPlainText());
            changeTitleFrame();
        });
        v->addWidget(m_textFieldTitle, 1);
        auto line = [&](QLabel *&image, QLabel *&label, const char *imageName, const char *labelName,
                        const QPixmap &icon) {
            auto *l = new QHBoxLayout;
            l->setSpacing(6);
            image = makeLabel(row, QString::fromLatin1(imageName), regular14, text);
            image->setPixmap(icon.scaled(12, 12, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            image->setFixedSize(12, 14);
            label = makeLabel(row, QString::fromLatin1(labelName), QMFont::SFUIDisplayRegular12(), text);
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
        m_labelLocationPreview->installEventFilter(this);
        h->addLayout(v, 1);
        m_imageViewPriority = makeLabel(row, QStringLiteral("imageViewPriority"), regular14, text);
        m_imageViewPriority->setFixedSize(21, 21);
        h->addWidget(m_imageViewPriority, 0, Qt::AlignTop);
        row->installEventFilter(this);
    }
    {
        auto *sep = new RowItemView(-1, QStringLiteral("Seperator1"), 20, document);
        sep->setObjectName(QStringLiteral("rowSeperator1"));
        sep->setDrawLine(false);
        stackLayout->addWidget(sep);
        m_rows.push_back(sep);
        m_rowByKind[TaskRow::Seperator1] = sep;
    }

    for (const PanelRow &spec : kPanelRows) {
        const bool separator = !spec.title;
        auto *row = new RowItemView(separator ? -1 : int(spec.kind) + 1, QString::fromLatin1(spec.outlet),
                                    separator ? 20 : 40, document);
        row->setObjectName(QString::fromLatin1(spec.outlet));
        row->setLineIndent(QSizeF(20, 20));
        stackLayout->addWidget(row);
        m_rows.push_back(row);
        m_rowByKind[spec.kind] = row;
        if (separator) {
            row->setDrawLine(false);
            continue;
        }
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(20, 8, 16, 8);
        h->setSpacing(0);
        QLabel *label = makeLabel(row, QString::fromLatin1(spec.labelName), regular14, gray);
        label->setText(QMLocalized(spec.title));
        label->setFixedWidth(110);
        label->setFixedHeight(24);
        m_rowLabels[spec.kind] = label;
        h->addWidget(label, 0, Qt::AlignTop);
        h->addSpacing(10);

        auto *content = new QHBoxLayout;
        content->setSpacing(8);
        if (kPopUpNames.count(spec.kind)) {
            auto *popUp = new QMPopUpButton(row);
            popUp->setObjectName(QString::fromLatin1(kPopUpNames.at(spec.kind)));
            popUp->setItemFont(regular14);
            popUp->setTitleFont(regular14);
            popUp->setFixedHeight(24);
            popUp->setMinimumWidth(120);
            const TaskRow kind = spec.kind;
            popUp->setActionSelectedIndex([this, kind](int index) {
                switch (kind) {
                case TaskRow::Calendar:
                    return m_popups->changeCalendar(index);
                case TaskRow::Type:
                    return m_popups->changeType(index);
                case TaskRow::Category:
                    return m_popups->changeCategory(index);
                case TaskRow::Status:
                    m_popups->changeStatus(index);
                    return statusChanged();
                case TaskRow::Priority:
                    return m_popups->changePriority(index);
                case TaskRow::Repeat:
                    return m_popups->changeRepeat(index);
                case TaskRow::Contacts:
                    return m_popups->changeDelegate(index);
                case TaskRow::Company:
                    return m_popups->changeCompany(index);
                case TaskRow::Project:
                    return m_popups->changeProject(index);
                default:
                    return;
                }
            });
            m_popUps[spec.kind] = popUp;
            content->addWidget(popUp, 0, Qt::AlignTop);
        }
        if (kPickers.count(spec.kind)) {
            auto *picker = new DatePicker(row);
            picker->setObjectName(QString::fromLatin1(kPickers.at(spec.kind).first));
            picker->setTypePicker(kPickers.at(spec.kind).second);
            picker->setDelegatePicker(this);
            picker->setDateValue(QDateTime());
            picker->setFixedHeight(24);
            if (spec.kind == TaskRow::EndRepeat)
                picker->setNoneString(
                    TaskFieldPopups::localizedPicker(QStringLiteral("basicRecurrence.never")));
            m_pickers[spec.kind] = picker;
            content->addWidget(picker, 0, Qt::AlignTop);
        }
        if (spec.kind == TaskRow::Location) {
            // The location picker; the panel answers its Done and Cancel.
            m_labelLocationContent = new LocationPopup(row);
            m_labelLocationContent->setObjectName(QStringLiteral("labelLocation_Content"));
            m_labelLocationContent->setDelegateLabel(this);
            m_labelLocationContent->setLocation(m_task.location());
            m_labelLocationContent->setFixedHeight(24);
            content->addWidget(m_labelLocationContent, 1, Qt::AlignTop);
        }
        if (spec.kind == TaskRow::Details) {
            m_textFieldDetails = EditorTextField::make(row, "textFieldDetails", QMLocalized("Details"));
            connect(m_textFieldDetails, &QPlainTextEdit::textChanged, this, [this] {
                if (!m_editing)
                    return;
                const QString text = m_textFieldDetails->toPlainText();
                m_task.setDetails(text.isEmpty() ? QString() : text);
                changeDetailFrame();
            });
            content->addWidget(m_textFieldDetails, 1);
            row->installEventFilter(this);
        }
        // Preview views.
        if (spec.kind == TaskRow::Category || spec.kind == TaskRow::Contacts ||
            spec.kind == TaskRow::Company || spec.kind == TaskRow::StartDate ||
            spec.kind == TaskRow::EndDate) {
            static const std::map<TaskRow, const char *> imageNames = {
                {TaskRow::Category, "imageViewCategoryPreview"},
                {TaskRow::Contacts, "imageViewContactPreview"},
                {TaskRow::Company, "imageViewCompanyPreview"},
                {TaskRow::StartDate, "imageViewStartDatePreview"},
                {TaskRow::EndDate, "imageViewEndDatePreview"}};
            QLabel *image = makeLabel(row, QString::fromLatin1(imageNames.at(spec.kind)), regular14, text);
            const bool avatar = spec.kind == TaskRow::Contacts || spec.kind == TaskRow::Company;
            image->setFixedSize(avatar ? 24 : 12, avatar ? 24 : 24);
            if (spec.kind == TaskRow::StartDate || spec.kind == TaskRow::EndDate)
                image->setPixmap(DataConteiner::shared().iconTodo().scaled(12, 12, Qt::KeepAspectRatio,
                                                                           Qt::SmoothTransformation));
            m_previewImages[spec.kind] = image;
            content->addWidget(image, 0, Qt::AlignTop);
        }
        if (spec.previewName) {
            const bool dates = spec.kind == TaskRow::StartDate || spec.kind == TaskRow::EndDate;
            QLabel *preview = makeLabel(row, QString::fromLatin1(spec.previewName), regular14,
                                        dates ? QMColor::controlButtonSelectText() : text);
            preview->setFixedHeight(24);
            m_previewLabels[spec.kind] = preview;
            content->addWidget(preview, 0, Qt::AlignTop);
        }
        auto link = [&](QPushButton *&button, const char *name, void (TaskDetailViewController::*slot)()) {
            button = flatButton(row, QString::fromLatin1(name));
            button->setIcon(QIcon(DataConteiner::shared().iconNext()));
            button->setIconSize(QSize(12, 12));
            button->setFixedSize(20, 24);
            connect(button, &QPushButton::clicked, this, slot);
            content->addWidget(button, 0, Qt::AlignTop);
        };
        if (spec.kind == TaskRow::Contacts)
            link(m_buttonContactPreview, "buttonContactPreview",
                 &TaskDetailViewController::clickButtonDelegateToUser);
        if (spec.kind == TaskRow::Company)
            link(m_buttonCompanyPreview, "buttonCompanyPreview",
                 &TaskDetailViewController::clickButtonCompany);
        if (spec.kind == TaskRow::Project)
            link(m_buttonProjectPreview, "buttonProjectPreview",
                 &TaskDetailViewController::clickButtonProject);
        h->addLayout(content, 1);
        if (spec.deleteName) {
            auto *button = flatButton(row, QString::fromLatin1(spec.deleteName));
            button->setIcon(QIcon(deleteIcon));
            button->setIconSize(QSize(14, 14));
            button->setFixedSize(14, 24);
            const TaskRow kind = spec.kind;
            connect(button, &QPushButton::clicked, this, [this, kind] { clickButtonDelete(kind); });
            m_deleteButtons[spec.kind] = button;
            h->addSpacing(10);
            h->addWidget(button, 0, Qt::AlignTop);
        }
    }
    stackLayout->addStretch(1);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(20, 8, 20, 12);
    m_labelCreateDateTitle = makeLabel(this, QStringLiteral("labelCreateDateTitle"), regular14, gray);
    m_labelCreateDateTitle->setText(QMLocalized("Created on"));
    m_labelCreateDate = makeLabel(this, QStringLiteral("labelCreateDate"), regular14, gray);
    m_buttonSendEmail = flatButton(this, QStringLiteral("buttonSendEmail"));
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

    for (auto &[kind, button] : m_deleteButtons)
        button->hide();
    // Pointer moves over the rows show the delete buttons near them.
    for (QWidget *w : findChildren<QWidget *>())
        w->setMouseTracking(true);
    setMouseTracking(true);
    m_mainScrollView->viewport()->installEventFilter(this);
    document->installEventFilter(this);
}

RowItemView *TaskDetailViewController::row(TaskRow kind) const
{
    const auto it = m_rowByKind.find(kind);
    return it == m_rowByKind.end() ? nullptr : it->second;
}

QLabel *TaskDetailViewController::previewLabel(TaskRow kind) const
{
    const auto it = m_previewLabels.find(kind);
    return it == m_previewLabels.end() ? nullptr : it->second;
}

QLabel *TaskDetailViewController::rowLabel(TaskRow kind) const
{
    const auto it = m_rowLabels.find(kind);
    return it == m_rowLabels.end() ? nullptr : it->second;
}

DatePicker *TaskDetailViewController::datePicker(TaskRow kind) const
{
    const auto it = m_pickers.find(kind);
    return it == m_pickers.end() ? nullptr : it->second;
}

QMPopUpButton *TaskDetailViewController::popUp(TaskRow kind) const
{
    const auto it = m_popUps.find(kind);
    return it == m_popUps.end() ? nullptr : it->second;
}

QPushButton *TaskDetailViewController::deleteButton(TaskRow kind) const
{
    const auto it = m_deleteButtons.find(kind);
    return it == m_deleteButtons.end() ? nullptr : it->second;
}

void TaskDetailViewController::setRowHeight(TaskRow kind, double height)
{
    RowItemView *r = row(kind);
    if (!r || !r->heightConstraint())
        return;
    r->heightConstraint()->setConstant(height);
    r->updateConstraint();
}

// ---------------------------------------------------------------- modes

void TaskDetailViewController::setEditMode()
{
    if (!m_task.repeat().isEmpty() && !CalendarEvent::isAccessChangeRepeatTaskWithMessage(true))
        return;
    m_savePause = false;
    m_editing = true;
    m_buttonSendEmail->hide();
    modeChanged();
    m_textFieldTitle->setFocus();
}

void TaskDetailViewController::setPreviewMode()
{
    m_savePause = false;
    m_buttonSendEmail->show();
    if (QWidget *focus = focusWidget())
        focus->clearFocus();
    m_editing = false;
    modeChanged();
}

void TaskDetailViewController::modeChanged()
{
    setEditableAndInvitableItems();
    const bool clock = !m_task.isToDo();
    datePicker(TaskRow::StartDate)->setShowClock(clock);
    datePicker(TaskRow::EndDate)->setShowClock(clock);
    datePicker(TaskRow::Alert)->setShowClock(true);
    datePicker(TaskRow::SecondAlert)->setShowClock(true);
    datePicker(TaskRow::EndRepeat)->setShowClock(false);
    setAllData();
    for (auto &[kind, button] : m_deleteButtons)
        button->hide();
    m_textFieldTitle->setReadOnly(!m_editing);
    m_textFieldDetails->setReadOnly(!m_editing);
    for (auto &[kind, label] : m_previewLabels)
        label->setVisible(!m_editing);
    for (auto &[kind, image] : m_previewImages)
        image->setVisible(!m_editing);
    for (QPushButton *b : {m_buttonContactPreview, m_buttonCompanyPreview, m_buttonProjectPreview})
        b->setVisible(!m_editing);
    for (auto &[kind, picker] : m_pickers)
        picker->setVisible(m_editing);
    for (auto &[kind, popUp] : m_popUps)
        popUp->setVisible(m_editing);
    // The fill decides these two within edit mode.
    if (m_editing) {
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
    m_hasAttendees = false;
    m_organizerContact = nullptr;
    m_organizerName.clear();
    if (m_task.calendarID().isEmpty())
        return;
    const QList<Event> events = CalendarEvent::eventsWithExternalIdentifier(m_task.calendarID());
    if (events.isEmpty())
        return;
    const Event &event = events.first();
    m_hasAttendees = !event.attendees.isEmpty();
    if (!m_hasAttendees || !event.organizer)
        return;
    const EventParticipant &organizer = *event.organizer;
    if (const std::optional<SystemContacts::Names> names =
            SystemContacts::shared().namesOfParticipant(organizer)) {
        const std::vector<EntityContacts *> stored =
            DBWorker::selectContactsWithPredicates({[&names](const EntityContacts *c) {
                return c->firstName() == names->givenName && c->lastName() == names->familyName;
            }});
        if (!stored.empty())
            m_organizerContact = stored.front();
    }
    if (!m_organizerContact)
        m_organizerName = !organizer.name.isEmpty() ? organizer.name : organizer.address;
}

void TaskDetailViewController::setAllData()
{
    TaskFieldPopups::PanelState &state = m_popups->panelState();
    state.editing = m_editing;
    state.allowsModifyEvent = m_allowsModifyEvent;
    state.hasAttendees = m_hasAttendees;
    state.organizerContact = m_organizerContact;
    state.organizerName = m_organizerName;
    m_popups->fillAll();
    applyFill();
}

void TaskDetailViewController::applyFill()
{
    const TaskDetailLayout::Fill fill =
        TaskDetailLayout::fill(m_task, {m_editing, m_allowsModifyEvent, m_hasAttendees});
    for (const auto &[kind, height] : fill.heights)
        setRowHeight(kind, height);
    // The pickers show the copy; the previews follow the pickers' texts.
    datePicker(TaskRow::StartDate)->setDateValue(m_task.startDate());
    datePicker(TaskRow::EndDate)->setDateValue(m_task.dueDate());
    datePicker(TaskRow::EndDate)->setIsSomeday(m_task.isDueSomeDay());
    datePicker(TaskRow::Alert)->setDateValue(m_task.alert());
    datePicker(TaskRow::SecondAlert)->setDateValue(m_task.secondAlert());
    datePicker(TaskRow::EndRepeat)->setDateValue(m_task.endRepeat());
    refreshDatePreviews();
    rowLabel(TaskRow::EndDate)->setText(fill.dueTitle);

    const QString title = m_task.title();
    if (m_textFieldTitle->toPlainText() != title) {
        const QSignalBlocker block(m_textFieldTitle);
        m_textFieldTitle->setPlainText(title);
    }
    if (m_textFieldDetails->toPlainText() != m_task.details()) {
        const QSignalBlocker block(m_textFieldDetails);
        m_textFieldDetails->setPlainText(m_task.details());
    }
    m_textFieldDetails->setVisible(fill.detailsFieldShown);

    m_labelCalendarPreview->setText(fill.calendarText);
    m_labelCalendarPreview->setVisible(fill.calendarPreviewShown);
    m_imageViewCalendarPreview->setVisible(fill.calendarPreviewShown);
    rowLabel(TaskRow::Calendar)->setVisible(m_editing);
    m_labelLocationContent->setText(fill.locationText);
    m_labelLocationContent->setLocation(m_task.location());
    m_labelLocationContent->setVisible(fill.locationFieldShown);
    m_labelLocationPreview->setText(m_labelLocationContent->text());
    m_labelLocationPreview->setVisible(fill.locationPreviewShown);
    m_imageViewLocationPreview->setVisible(fill.locationPreviewShown);
    if (!fill.createDate.isEmpty())
        m_labelCreateDate->setText(fill.createDate);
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
    for (const auto &[kind, picker] : rows)
        if (QLabel *label = previewLabel(kind))
            label->setText(picker->text());
}

void TaskDetailViewController::applyPopups()
{
    for (const auto &[kind, button] : m_popUps)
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
    m_imageViewPriority->setPixmap(p.priorityImage >= 0 && p.priorityImage <= 2
                                       ? ImageAdditions::drawPriorityImage(p.priorityImage)
                                       : QPixmap());
    if (!p.contactTitle.isEmpty())
        rowLabel(TaskRow::Contacts)->setText(p.contactTitle);
    previewLabel(TaskRow::Contacts)->setText(p.contact);
    m_previewImages[TaskRow::Contacts]->setPixmap(
        roundPhoto(p.contactPhoto, DataConteiner::shared().iconNophotoContactInfo()));
    m_buttonContactPreview->setEnabled(p.contactButtonEnabled);
    if (!m_editing)
        m_buttonContactPreview->setVisible(p.contactButtonAlpha > 0);
    previewLabel(TaskRow::Company)->setText(p.company);
    m_previewImages[TaskRow::Company]->setPixmap(
        roundPhoto(p.companyPhoto, DataConteiner::shared().iconNophotoCompanyInfo()));
    previewLabel(TaskRow::Project)->setText(p.project);
    for (const auto &[kind, height] : m_popups->rowHeights())
        setRowHeight(kind, height);
    m_labelCalendarPreview->setText(!m_task.typeCalendarID().isEmpty() ? m_task.calendarTitle() : p.calendar);
    if (m_checkBoxDone->isChecked() != (m_task.status() == 3))
        m_checkBoxDone->setChecked(m_task.status() == 3);
}

void TaskDetailViewController::statusChanged()
{
    const bool readOnly = !m_task.allowsContentModifications().value_or(true);
    if (m_editing) {
        m_buttonEdit->setText(QMLocalized("Done"));
        m_buttonEdit->setIcon(QIcon(DataConteiner::shared().iconDone()));
        QPalette p = m_buttonEdit->palette();
        p.setColor(QPalette::ButtonText, QMColor::standartTextColor());
        m_buttonEdit->setPalette(p);
    } else {
        m_checkBoxDone->setVisible(!readOnly);
        m_buttonEdit->setText(QMLocalized("Edit"));
        m_buttonEdit->setIcon(QIcon(DataConteiner::shared().iconEdit()));
        QPalette p = m_buttonEdit->palette();
        p.setColor(QPalette::ButtonText, m_task.status() == 3 || readOnly ? QMColor::standartTextGrayColor()
                                                                          : QMColor::standartTextColor());
        m_buttonEdit->setPalette(p);
    }
}

// ---------------------------------------------------------------- actions

void TaskDetailViewController::clickButtonEdit()
{
    const bool readOnly = !m_task.allowsContentModifications().value_or(true);
    if (!m_editing) {
        if (m_task.status() == 3 || readOnly)
            return;
        setEditMode();
        return;
    }
    if (!m_task.hasEditsToSave()) {
        statusChanged();
        setPreviewMode();
        return;
    }
    // A task needs a title: nothing is saved without one.
    if (m_task.title().trimmed().isEmpty()) {
        m_textFieldTitle->setFocus();
        return;
    }
    if (const std::optional<SystemCalendar> calendar =
            CalendarEvent::calendarOfIdentifier(m_task.typeCalendarID())) {
        m_task.setCalendarTitle(calendar->title);
        const QColor color = CalendarEvent::getColorOfCalendar(*calendar);
        m_task.setColorCalendarR(double(float(color.redF())));
        m_task.setColorCalendarG(double(float(color.greenF())));
        m_task.setColorCalendarB(double(float(color.blueF())));
        m_task.setColorCalendarA(double(float(color.alphaF())));
    }
    bool saved = false;
    {
        const SavePause pause(m_savePause);
        saved = TaskManager::saveTaskTemp(m_task, true);
    }
    if (!saved)
        return;
    EntityTask *record = m_task.task();
    if (record && !record->isDeleted()) {
        statusChanged();
        setPreviewMode();
    } else {
        closeIfDeleted();
    }
}

void TaskDetailViewController::changeCheckBoxDone(bool on)
{
    m_statusUpdate = true;
    m_task.changeStatusType(on ? 3 : 0, !m_editing);
    EntityTask *record = m_task.task();
    if (record && record->isDeleted()) {
        m_statusUpdate = false;
        closeIfDeleted();
        return;
    }
    // In preview mode the copy shows what was stored; in edit mode the box
    // sets the copy's status, which Done saves.
    if (!m_editing && record)
        m_task.setStatus(record->optionalInteger(EntityTask::Attr::status)
                             ? std::optional<int>(int(record->status()))
                             : std::nullopt);
    const bool done = m_task.status() == 3;
    // The pop-up and its preview follow the copy's status.
    m_popups->fillStatus();
    m_popups->select(TaskRow::Status, done ? 3 : 0);
    previewLabel(TaskRow::Status)->setText(m_task.statusString());
    if (m_checkBoxDone->isChecked() != done)
        m_checkBoxDone->setChecked(done);
    m_statusUpdate = false;
    statusChanged();
}

void TaskDetailViewController::clickButtonBack()
{
    DetailPanelStack *s = stack();
    m_leavingByBack = true;
    if (s)
        s->popDetail(this, g_backMs);
    else
        clearController();
}

void TaskDetailViewController::clearController()
{
    m_repeat->close();
    m_labelLocationContent->hiddenPopover();
    if (m_leavingByBack && delegate)
        DetailViewControllerDelegate::tell(delegate);
    delegate = nullptr;
    m_leavingByBack = false;
}

void TaskDetailViewController::reload()
{
    if (closeIfDeleted(), !m_task.task() || m_task.task()->isDeleted())
        return;
    if (m_editing)
        return;
    {
        const SavePause pause(m_savePause);
        m_task.setTaskValues();
    }
    setPreviewMode();
}

void TaskDetailViewController::closeIfDeleted()
{
    EntityTask *record = m_task.task();
    if (!record || !record->isDeleted())
        return;
    if (DetailPanelStack *s = stack())
        s->removeAllDetailFromTasks({record});
}

void TaskDetailViewController::clickButtonDelete(TaskRow kind)
{
    switch (kind) {
    case TaskRow::Status:
        m_popups->select(TaskRow::Status, 0);
        m_task.changeStatusType(0, false);
        previewLabel(TaskRow::Status)->setText(m_task.statusString());
        m_checkBoxDone->setChecked(false);
        m_popups->fillStatus();
        break;
    case TaskRow::StartDate:
        m_task.setStartDate(QDateTime());
        applyFill();
        break;
    case TaskRow::SecondAlert:
        m_task.setSecondAlert(QDateTime());
        applyFill();
        break;
    case TaskRow::Project:
        m_popups->select(TaskRow::Project, 0);
        m_task.setProject(nullptr);
        for (TaskRow r : {TaskRow::StartDate, TaskRow::EndDate}) {
            datePicker(r)->setMinDate(QDateTime());
            datePicker(r)->setMaxDate(QDateTime());
        }
        m_popups->fillProject();
        break;
    case TaskRow::Priority:
        m_popups->select(TaskRow::Priority, 0);
        m_task.setPriority(3);
        m_popups->fillPriority();
        break;
    case TaskRow::Location:
        m_labelLocationContent->setText(QString(""));
        m_labelLocationPreview->setText(m_labelLocationContent->text());
        m_task.setLocation(nullptr);
        m_labelLocationContent->setLocation(m_task.location());
        changeTitleFrame();
        break;
    case TaskRow::EndDate:
        m_task.setDueDate(QDateTime());
        if (m_task.isToDo())
            m_task.setStartDate(QDateTime());
        applyFill();
        break;
    case TaskRow::Details:
        m_textFieldDetails->setPlainText(QString(""));
        m_task.setDetails(QString());
        break;
    case TaskRow::Category:
        m_popups->resetCategory();
        break;
    case TaskRow::Alert:
        m_task.setAlert(QDateTime());
        if (m_task.secondAlert().isValid()) {
            m_task.setAlert(m_task.secondAlert());
            datePicker(TaskRow::Alert)->setDateValue(m_task.alert());
            m_task.setSecondAlert(QDateTime());
        }
        applyFill();
        break;
    case TaskRow::Contacts:
        m_task.setDelegateToUser(nullptr);
        m_popups->fillDelegate();
        break;
    case TaskRow::Company:
        m_task.setCompany(nullptr);
        m_popups->fillCompany();
        break;
    case TaskRow::Repeat:
        m_task.setRepeat(QString(""));
        m_popups->select(TaskRow::Repeat, 0);
        m_popups->fillRepeat();
        break;
    case TaskRow::EndRepeat:
        m_task.setEndRepeat(QDateTime());
        break;
    default:
        break;
    }
}

void TaskDetailViewController::clickButtonDelegateToUser()
{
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
    if (url.isValid())
        Workspace::openUrl(url);
}

void TaskDetailViewController::openLocation()
{
    if (EntityLocation *location = m_task.location(); location && !location->title().isEmpty())
        Functional::openLocationWithEntityLocation(location);
}

// ---------------------------------------------------------------- location field

void TaskDetailViewController::labelLocationClickButtonDone(LocationPopup *popup, EntityLocation *location)
{
    m_task.setLocation(location);
    popup->setActiveTable(true);
    popup->setText(location ? location->title() : QString(""));
    m_labelLocationPreview->setText(popup->text());
    popup->hiddenPopover();
    popup->setLocation(m_task.location());
    changeTitleFrame();
}

void TaskDetailViewController::labelLocationClickButtonClose(LocationPopup *) {}

void TaskDetailViewController::labelLocationDidDeleteLocation(LocationPopup *popup)
{
    // The record is gone from the store: the copy must not keep it.
    m_task.setLocation(nullptr);
    m_labelLocationPreview->setText(popup->text());
    changeTitleFrame();
}

// ---------------------------------------------------------------- rules

void TaskDetailViewController::observe(QMTask::Field field)
{
    using F = QMTask::Field;
    if (m_statusUpdate)
        return;
    const bool someday = m_task.isDueSomeDay();
    switch (field) {
    case F::Type: {
        if (m_savePause)
            break;
        rowLabel(TaskRow::EndDate)
            ->setText(m_task.isEmailCall() ? QMLocalized("Start Date") : QMLocalized("Due Date"));
        datePicker(TaskRow::EndDate)->setShowCheckBox(m_task.isToDo());
        setRowHeight(TaskRow::StartDate, m_task.isEmailCall() || someday ? 0 : 40);
        if (m_editing)
            datePicker(TaskRow::StartDate)->setVisible(!m_task.isEmailCall());
        m_task.setStartDate(QDateTime());
        m_task.setDueDate(QDateTime());
        QPointer<TaskDetailViewController> self(this);
        QTimer::singleShot(100, this, [self] {
            if (!self || !self->m_editing)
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
        if (m_task.repeat().isEmpty()) {
            m_task.setEndRepeat(QDateTime());
            m_popups->select(TaskRow::Repeat, 0);
        }
        setRowHeight(TaskRow::EndRepeat, m_task.repeat().isEmpty() ? 0 : 40);
        break;
    case F::StartDate: {
        if (m_savePause)
            break;
        datePicker(TaskRow::StartDate)->setDateValue(m_task.startDate());
        datePicker(TaskRow::EndDate)->setDateValue(m_task.dueDate());
        if (!m_task.startDate().isValid()) {
            m_task.setAlert(QDateTime());
            m_task.setSecondAlert(QDateTime());
            m_task.setRepeat(QString(""));
        }
        m_task.setDueSomeDay(false);
        if (m_task.isAppointment() && m_task.startDate().isValid() && !m_task.dueDate().isValid() &&
            isVisible() && !datePicker(TaskRow::EndDate)->isShowingPopover())
            datePicker(TaskRow::EndDate)->showDatePicker();
        datePicker(TaskRow::StartDate)->setShowClock(!m_task.isToDo());
        if (!m_task.isEmailCall()) {
            const bool access = CalendarEvent::hasAccesToCalendar();
            setRowHeight(TaskRow::Repeat,
                         access && (m_task.startDate().isValid() || !m_task.repeat().isEmpty()) ? 40 : 0);
            setRowHeight(TaskRow::Alert, m_task.startDate().isValid() || m_task.alert().isValid() ? 40 : 0);
        }
        refreshDatePreviews();
        break;
    }
    case F::DueDate: {
        if (m_savePause)
            break;
        datePicker(TaskRow::EndDate)->setDateValue(m_task.dueDate());
        if (m_task.isEmailCall() && !m_task.dueDate().isValid()) {
            m_task.setAlert(QDateTime());
            m_task.setSecondAlert(QDateTime());
            m_task.setRepeat(QString(""));
        }
        datePicker(TaskRow::EndDate)->setShowClock(!m_task.isToDo());
        m_task.setDueSomeDay(false);
        if (m_task.isEmailCall()) {
            const bool access = CalendarEvent::hasAccesToCalendar();
            setRowHeight(TaskRow::Repeat,
                         access && (m_task.dueDate().isValid() || !m_task.repeat().isEmpty()) ? 40 : 0);
            setRowHeight(TaskRow::Alert, m_task.dueDate().isValid() || m_task.alert().isValid() ? 40 : 0);
        }
        refreshDatePreviews();
        break;
    }
    case F::Alert:
        datePicker(TaskRow::Alert)->setDateValue(m_task.alert());
        setRowHeight(TaskRow::SecondAlert, m_task.alert().isValid() ? 40 : 0);
        if (m_editing)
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
        setRowHeight(TaskRow::StartDate, m_task.isEmailCall() || someday ? 0 : 40);
        if (!m_task.alert().isValid() && !m_editing)
            setRowHeight(TaskRow::Alert, 0);
        else
            setRowHeight(TaskRow::Alert, someday ? 0 : 40);
        if (!m_task.secondAlert().isValid() && !m_editing)
            setRowHeight(TaskRow::SecondAlert, 0);
        else
            setRowHeight(TaskRow::SecondAlert, someday ? 0 : (m_task.alert().isValid() ? 40 : 0));
        refreshDatePreviews();
        break;
    }
    case F::DelegateToUser: {
        if (m_savePause)
            break;
        EntityContacts *delegate = m_task.delegateToUser();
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
    const QString text = m_textFieldTitle->toPlainText();
    const QString location = m_task.location() ? m_task.location()->title() : QString();
    const double calendarHeight =
        m_labelCalendarPreview->isVisibleTo(this) ? m_labelCalendarPreview->sizeHint().height() : 0;
    setRowHeight(TaskRow::Title, TaskDetailLayout::titleRowHeight(
                                     m_editing, text.isEmpty() ? m_textFieldTitle->placeholderText() : text,
                                     m_textFieldTitle->font(), r->width(), location,
                                     m_labelLocationPreview->font(), calendarHeight));
}

void TaskDetailViewController::changeDetailFrame()
{
    RowItemView *r = row(TaskRow::Details);
    const QString text = m_textFieldDetails->toPlainText();
    setRowHeight(TaskRow::Details, TaskDetailLayout::detailsRowHeight(
                                       m_editing, !m_task.details().isEmpty(),
                                       text.isEmpty() ? m_textFieldDetails->placeholderText() : text,
                                       m_textFieldDetails->font(), r->width()));
}

// ---------------------------------------------------------------- date fields

void TaskDetailViewController::datePickerMouseDown(DatePicker *field)
{
    m_task.datePickerMouseDown(field, m_editing);
}

void TaskDetailViewController::datePickerWillShowPopover(DatePicker *field)
{
    m_task.datePickerWillShowPopover(field);
}

void TaskDetailViewController::datePickerClickButtonDone(DatePicker *field, const QDateTime &,
                                                         const QDateTime &newDate, int)
{
    m_task.datePickerClickButtonDone(field, newDate);
    refreshDatePreviews();
}

void TaskDetailViewController::datePickerClickButtonClose(DatePicker *field)
{
    m_task.datePickerClickButtonClose(field);
}

void TaskDetailViewController::datePickerChangeStateCheckBox(QCheckBox *, DatePicker *field)
{
    m_task.datePickerChangeStateCheck(field);
    refreshDatePreviews();
}

void TaskDetailViewController::datePickerDidHide(DatePicker *)
{
    datePicker(TaskRow::Alert)->setDateValue(m_task.alert());
    datePicker(TaskRow::SecondAlert)->setDateValue(m_task.secondAlert());
    datePicker(TaskRow::StartDate)->setDateValue(m_task.startDate());
    datePicker(TaskRow::EndDate)->setDateValue(m_task.dueDate());
    datePicker(TaskRow::EndRepeat)->setDateValue(m_task.endRepeat());
    refreshDatePreviews();
}

// ---------------------------------------------------------------- events

void TaskDetailViewController::showEvent(QShowEvent *event)
{
    DetailPanel::showEvent(event);
    NotificationCenter::defaultCenter().removeObserver(this, QStringLiteral("iCloudChange"));
    NotificationCenter::defaultCenter().observe(QStringLiteral("iCloudChange"), this,
                                                [this](const Notification &) { reload(); });
    setIsActive(true);
    m_statusUpdate = false;
    changeTitleFrame();
    changeDetailFrame();
}

void TaskDetailViewController::hideEvent(QHideEvent *event)
{
    NotificationCenter::defaultCenter().removeObserver(this, QStringLiteral("iCloudChange"));
    DetailPanel::hideEvent(event);
}

void TaskDetailViewController::mousePressEvent(QMouseEvent *event)
{
    DetailPanel::mousePressEvent(event);
    if (QWidget *focus = focusWidget())
        focus->clearFocus();
    for (TaskRow r : {TaskRow::StartDate, TaskRow::EndDate, TaskRow::Alert, TaskRow::SecondAlert})
        if (datePicker(r)->isShowingPopover())
            datePicker(r)->hiddenDatePickerPopover();
}

void TaskDetailViewController::updateDeleteButtons()
{
    if (!m_editing)
        return;
    for (auto &[kind, button] : m_deleteButtons)
        Functional::visibledButtonDelete(button);
}

bool TaskDetailViewController::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
        updateDeleteButtons();
        break;
    case QEvent::Resize:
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
    return DetailPanel::eventFilter(watched, event);
}
