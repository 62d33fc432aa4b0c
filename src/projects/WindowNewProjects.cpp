#include "projects/WindowNewProjects.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/controls/PopUpViewController.h"
#include "uikit/popover/Popover.h"

#include "model/Functional.h"
#include "model/ProjectManager.h"
#include "model/QMDate.h"
#include "platform/Alert.h"
#include "platform/Localization.h"
#include "projects/ContactAvatar.h"
#include "projects/ProjectDates.h"
#include "shell/DataConteiner.h"
#include "shell/main_window/ScreenHost.h"
#include "store/DBWorker.h"
#include "store/EntityCategory.h"
#include "store/EntityContacts.h"
#include "uikit/rows/EditorTextField.h"
#include "task_editor/SavePause.h"
#include "task_editor/WindowNewTask.h"
#include "uikit/chrome/WindowButton.h"
#include "uikit/controls/DatePicker.h"
#include "uikit/controls/PopUpContact.h"
#include "uikit/controls/QMPopUpButton.h"
#include "uikit/controls/ToolBarWindows.h"
#include "uikit/fields/QMButton.h"
#include "uikit/rows/ItemListProject.h"
#include "uikit/rows/RowItemView.h"
#include "uikit/style/QMAlert.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace
{
using Row = WindowNewProjects::Row;

constexpr int kWindowWidth = 560;
constexpr int kWindowHeight = 620;
constexpr int kRowMaxWidth = 700;
// The Contact row: label at 50, 90 wide; lines and button 10 right of it.
constexpr int kContactX = 50 + 90 + 10;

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

const RowSpec kRows[] = {
    {Row::Title, 1, "Title", "rowTitle", 50, nullptr, nullptr, "textFieldTitle", nullptr},
    {Row::Category, 2, "Category", "rowCategory", 40, "Category", "labelCategory", "popUpButtonCategory",
     "buttonDeleteCategory"},
    {Row::Status, 3, "Status", "rowStatus", 40, "Status", "labelStatus", "popUpButtonStatus",
     "buttonDeleteStatus"},
    {Row::Priority, 4, "Priority", "rowPriority", 40, "Priority", "labelPriority", "popUpButtonPriority",
     "buttonDeletePriority"},
    {Row::StartDate, 5, "StartDate", "rowStartDate", 40, "Start Date", "labelStartDate", "datePickerStartDate",
     "buttonDeleteStartDate"},
    {Row::DueDate, 6, "DueDate", "rowDueDate", 40, "Due Date", "labelDueDate", "datePickerDueDate",
     "buttonDeleteDueDate"},
    {Row::Details, 7, "Details", "rowDetails", 40, "Details", "labelDetails", "textFieldDetails",
     "buttonDeleteDetails"},
    {Row::Contact, 8, "Contact", "rowContact", 40, "Linked", "labelContacts", nullptr, nullptr},
};

QLabel *greyLabel(const QString &text, const char *name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(QMFont::SFUIDisplayRegular14());
    QPalette lp = label->palette();
    lp.setColor(QPalette::WindowText, QMColor::standartTextGrayColor());
    label->setPalette(lp);
    label->setFixedWidth(90);
    return label;
}

QPushButton *deleteButtonIn(QWidget *parent, const char *name)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFlat(true);
    button->setIcon(QIcon(DataConteiner::shared().iconDelete()));
    button->setIconSize(QSize(14, 14));
    button->setFixedSize(14, 14);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    return button;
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

WindowNewProjects::WindowNewProjects(QWidget *parent) : GeneralWindow(parent)
{
    setObjectName(QStringLiteral("windowNewProjects"));
    setAttribute(Qt::WA_DeleteOnClose);
    setTitleToolBar(QMLocalized("NewProject"));
    resize(kWindowWidth, kWindowHeight);
    QWidget *content = setUpTitleBar();
    // The title bar's close button asks first; other closes do not.
    if (WindowButton *close = standardWindowButton(0)) {
        close->setObjectName(QStringLiteral("buttonClose"));
        disconnect(close, &QAbstractButton::clicked, this, nullptr);
        connect(close, &QAbstractButton::clicked, this, &WindowNewProjects::clickButtonClose);
    }

    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_scroll = new QScrollArea(content);
    m_scroll->setObjectName(QStringLiteral("scrollViewMain"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_scroll, 1);
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(20, 10, 20, 14);
    bottom->addStretch(1);
    m_buttonSave = new QMButton(QMLocalized("Save"), content);
    m_buttonSave->setObjectName(QStringLiteral("buttonSave"));
    m_buttonSave->setFont(QMFont::SFUIDisplayRegular14());
    connect(m_buttonSave, &QPushButton::clicked, this, &WindowNewProjects::clickButtonSave);
    bottom->addWidget(m_buttonSave);
    layout->addLayout(bottom);

    initRows();
    for (const auto &[kind, button] : m_deleteButtons)
        button->hide();
    startEntityProjectValue();
    rowContactsAddViews();
    updateSaveButton();
    m_textFieldTitle->setFocus();

    // Every mouse move in the window shows the delete buttons near it.
    qApp->installEventFilter(this);
}

WindowNewProjects::~WindowNewProjects()
{
    qApp->removeEventFilter(this);
    for (auto &line : m_contactItemViews)
        line->removeFromSuperview();
}

QMPopUpButton *WindowNewProjects::popUp(Row row) const
{
    const auto it = m_popUps.find(row);
    return it == m_popUps.end() ? nullptr : it->second;
}

DatePicker *WindowNewProjects::datePicker(Row row) const
{
    const auto it = m_pickers.find(row);
    return it == m_pickers.end() ? nullptr : it->second;
}

QPushButton *WindowNewProjects::deleteButton(Row row) const
{
    const auto it = m_deleteButtons.find(row);
    return it == m_deleteButtons.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- rows

void WindowNewProjects::initRows()
{
    m_documentViewScroll = new QWidget;
    m_documentViewScroll->setObjectName(QStringLiteral("documentViewScroll"));
    auto *stack = new QVBoxLayout(m_documentViewScroll);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    m_scroll->setWidget(m_documentViewScroll);

    for (const RowSpec &spec : kRows) {
        // The Contact row follows its content: no height constraint.
        RowItemView *row = spec.kind == Row::Contact
                               ? new RowItemView(m_documentViewScroll)
                               : new RowItemView(spec.tag, QString::fromLatin1(spec.stringTag), spec.height,
                                                 m_documentViewScroll);
        if (spec.kind == Row::Contact) {
            row->setTagView(spec.tag);
            row->setStringTag(QString::fromLatin1(spec.stringTag));
            row->setMinHeigt(spec.height);
            row->setDrawLine(false);
        }
        row->setObjectName(QString::fromLatin1(spec.outlet));
        row->setMaximumWidth(kRowMaxWidth);
        row->setLineIndent(QSizeF(20, 20));
        stack->addWidget(row);
        m_rows.push_back(row);
        m_rowByKind[spec.kind] = row;

        if (spec.kind == Row::Title) {
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(50, 16, 50, 16);
            m_textFieldTitle = EditorTextField::make(row, "textFieldTitle", QMLocalized("Title"));
            h->addWidget(m_textFieldTitle, 1);
            connect(m_textFieldTitle, &QPlainTextEdit::textChanged, this, [this] {
                const QString text = m_textFieldTitle->toPlainText();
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

        QLabel *label = greyLabel(QMLocalized(spec.label), spec.labelName, row);
        QPushButton *button = deleteButtonIn(row, spec.deleteName);
        const Row kind = spec.kind;
        connect(button, &QPushButton::clicked, this, [this, kind] { clickButtonDelete(kind); });
        m_deleteButtons[kind] = button;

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
        bool isPopUp = false;
        if (kind == Row::StartDate || kind == Row::DueDate) {
            auto *picker = new DatePicker(row);
            picker->setShowClock(false);
            picker->setDatePickerElements(DatePicker::ElementsDate);
            picker->setTypePicker(kind == Row::StartDate ? DatePicker::StartDate : DatePicker::DueDate);
            picker->setDelegatePicker(this);
            picker->setDateValue(QDateTime());
            picker->setMinimumWidth(120);
            m_pickers[kind] = picker;
            view = picker;
        } else {
            auto *popUp = new QMPopUpButton(row);
            popUp->setItemFont(QMFont::SFUIDisplayRegular14());
            popUp->setTitleFont(QMFont::SFUIDisplayRegular14());
            popUp->setActionSelectedIndex([this, kind](int index) { changePopUp(kind, index); });
            m_popUps[kind] = popUp;
            view = popUp;
            isPopUp = true;
        }
        view->setObjectName(QString::fromLatin1(spec.controlName));
        view->setFixedHeight(24);
        if (isPopUp)
            view->setMinimumWidth(50);
        h->setContentsMargins(50, 8, 0, 8);
        h->addWidget(label, 0, Qt::AlignVCenter);
        h->addSpacing(isPopUp ? 5 : 10);
        h->addWidget(view, 0, Qt::AlignVCenter);
        h->addSpacing(10);
        h->addWidget(button, 0, Qt::AlignVCenter);
        h->addStretch(1);
        h->addSpacing(50);
    }
    stack->addStretch(1);
}

void WindowNewProjects::setRowHeight(Row kind, double height)
{
    RowItemView *r = row(kind);
    if (!r || !r->heightConstraint())
        return;
    r->heightConstraint()->setConstant(height);
    r->updateConstraint();
}

void WindowNewProjects::updateTitleHeight()
{
    const QString text = m_textFieldTitle->toPlainText();
    setRowHeight(Row::Title, WindowNewTask::titleHeight(text.isEmpty() ? m_textFieldTitle->placeholderText() : text,
                                                        m_textFieldTitle->font(), m_textFieldTitle->width()));
}

void WindowNewProjects::updateDetailHeight()
{
    const QString text = m_textFieldDetails->toPlainText();
    setRowHeight(Row::Details,
                 WindowNewTask::detailHeight(text.isEmpty() ? m_textFieldDetails->placeholderText() : text,
                                             m_textFieldDetails->font(), m_textFieldDetails->width()));
}

void WindowNewProjects::updateSaveButton()
{
    const bool enabled = !m_textFieldTitle->toPlainText().isEmpty();
    m_buttonSave->setEnabled(enabled);
    m_buttonSave->setTitleColor(enabled ? QMColor::standartTextColor() : QMColor::rgb255(176, 181, 192));
    m_buttonSave->adjustSize();
}

void WindowNewProjects::applyPopUps()
{
    m_popUps.at(Row::Category)->setContent(m_popups.category());
    m_popUps.at(Row::Status)->setContent(m_popups.status());
    m_popUps.at(Row::Priority)->setContent(m_popups.priority());
    for (const auto &[kind, button] : m_popUps)
        button->updateGeometry();
}

void WindowNewProjects::showDates()
{
    m_pickers.at(Row::StartDate)->setDateValue(m_project.startDate());
    m_pickers.at(Row::DueDate)->setDateValue(m_project.dueDate());
}

// ---------------------------------------------------------------- defaults

void WindowNewProjects::startEntityProjectValue()
{
    m_project = QMProject();
    m_project.setStatus(TaskStatus::Open);
    m_project.setPriority(TaskPriority::None);
    m_project.setStage(0);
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
        return;
    }
    applyPopUps();
}

void WindowNewProjects::clickButtonDelete(Row kind)
{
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
    if (m_textFieldTitle->toPlainText().isEmpty()) {
        m_textFieldTitle->setFocus();
        return;
    }
    m_project.setTitle(m_project.title().trimmed());
    bool saved = false;
    {
        const SavePause pause(m_savePause);
        saved = ProjectManager::saveProjectTemp(m_project);
    }
    if (saved)
        close();
}

void WindowNewProjects::clickButtonClose()
{
    // Escape or closing the alert answers Cancel, never "Don't Save".
    const int answer = Alert::run(QMAlert::alertDontSave());
    if (answer == 1000)
        clickButtonSave();
    else if (answer == 1002)
        close();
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

void WindowNewProjects::datePickerClickButtonDone(DatePicker *field, const QDateTime &, const QDateTime &newDate,
                                                  int)
{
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
    for (DatePicker *picker : {m_pickers.at(Row::StartDate), m_pickers.at(Row::DueDate)}) {
        picker->setMinDate(QDateTime());
        picker->setMaxDate(QDateTime());
    }
    showDates();
}

// ---------------------------------------------------------------- contacts

void WindowNewProjects::toPopUpMouseDown(QMPopUp *popUp)
{
    QList<QVariant> ids;
    for (EntityContacts *c : m_project.delegateToUser().value_or(std::vector<EntityContacts *>()))
        ids << QVariant(DBWorker::getIdFromObject(c));
    popUp->setSelectedItems(ids);
}

void WindowNewProjects::toPopUpSelected(QMPopUp *popUp, const QList<QVariant> &selected)
{
    popUp->closePopover();
    std::vector<EntityContacts *> contacts;
    for (const QVariant &id : selected)
        if (auto *c = DBWorker::getObjectFromId<EntityContacts>(id.toString()))
            contacts.push_back(c);
    m_project.setDelegateToUser(contacts);
    rowContactsAddViews();
}

void WindowNewProjects::deleteContactItem(int index)
{
    if (index < 0 || index >= int(m_arrayContacts.size()))
        return;
    EntityContacts *gone = m_arrayContacts[size_t(index)];
    std::vector<EntityContacts *> contacts = m_project.delegateToUser().value_or(std::vector<EntityContacts *>());
    std::erase(contacts, gone);
    m_project.setDelegateToUser(contacts);
    m_popUpContacts->setSelectedAll(false);
    rowContactsAddViews();
}

void WindowNewProjects::rowContactsAddViews()
{
    RowItemView *row = m_rowByKind.at(Row::Contact);
    m_arrayContacts = m_project.sortedContacts();
    for (auto &line : m_contactItemViews)
        line->removeFromSuperview();
    m_contactItemViews.clear();
    for (size_t i = 0; i < m_arrayContacts.size(); ++i) {
        EntityContacts *contact = m_arrayContacts[i];
        auto line = std::make_unique<ItemListProject>(0);
        line->labelTitle()->setText(contact->fullName());
        line->imageViewAvatar()->setImage(ContactAvatar::photo(contact));
        line->buttonGoToItemDetail()->hide();
        line->buttonDelete()->hide();
        const int index = int(i);
        // Queued: the rebuild deletes the line whose button is still clicking.
        connect(
            line->buttonDelete(), &QAbstractButton::clicked, this, [this, index] { deleteContactItem(index); },
            Qt::QueuedConnection);
        line->addFromSuperview(row);
        m_contactItemViews.push_back(std::move(line));
    }
    m_popUpContacts->raise();
    m_popUpContacts->sizeToFitMax(231);
    layoutContactRow();
}

void WindowNewProjects::layoutContactRow()
{
    RowItemView *row = m_rowByKind.at(Row::Contact);
    const int width = row->width();
    int y = 13;
    int lastDivider = -1;
    for (auto &line : m_contactItemViews) {
        QWidget *name = line->labelTitle();
        const int nameX = kContactX + 30 + 18;
        const int available = std::max(20, width - 26 - 14 - 10 - nameX);
        const int nameWidth = std::min(name->sizeHint().width(), available);
        const int nameHeight = name->heightForWidth(nameWidth) > 0 ? name->heightForWidth(nameWidth)
                                                                   : name->sizeHint().height();
        name->setGeometry(nameX, y, nameWidth, nameHeight);
        const int centre = y + nameHeight / 2;
        line->imageViewAvatar()->setGeometry(kContactX, centre - 15, 30, 30);
        line->buttonDelete()->setGeometry(nameX + nameWidth + 10, centre - 7, 14, 14);
        lastDivider = y + nameHeight + 10;
        line->seperator()->setGeometry(kContactX, lastDivider, std::max(0, width - kContactX), 1);
        y = lastDivider + 1 + 13;
    }
    const int buttonY = lastDivider < 0 ? 4 : lastDivider + 1 + 5;
    m_popUpContacts->move(kContactX, buttonY);
    const int height = buttonY + 30 + (lastDivider < 0 ? 6 : 5);
    if (row->height() != height || row->minimumHeight() != height) {
        row->setFixedHeight(height);
        row->updateConstraint();
    }
}

// ---------------------------------------------------------------- events

void WindowNewProjects::updateDeleteButtons()
{
    for (const auto &[kind, button] : m_deleteButtons)
        Functional::visibledButtonDelete(button);
    for (auto &line : m_contactItemViews)
        Functional::visibledButtonDelete(line->buttonDelete());
}

void WindowNewProjects::showEvent(QShowEvent *event)
{
    GeneralWindow::showEvent(event);
    updateTitleHeight();
    updateDetailHeight();
    layoutContactRow();
}

void WindowNewProjects::mousePressEvent(QMouseEvent *event)
{
    GeneralWindow::mousePressEvent(event);
    // A click on an empty part ends editing.
    if (QWidget *focus = QApplication::focusWidget(); focus && focus->window() == this)
        focus->clearFocus();
}

bool WindowNewProjects::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->window() == this)
            updateDeleteButtons();
    } else if (event->type() == QEvent::Resize) {
        if (watched == m_textFieldTitle)
            updateTitleHeight();
        else if (watched == m_textFieldDetails)
            updateDetailHeight();
        else if (watched == m_rowByKind.at(Row::Contact))
            layoutContactRow();
    } else if (event->type() == QEvent::KeyPress &&
               (watched == m_textFieldTitle || watched == m_textFieldDetails)) {
        // Return inserts a line break; it never ends editing or saves.
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            static_cast<QPlainTextEdit *>(watched)->insertPlainText(QStringLiteral("\n"));
            return true;
        }
    }
    return GeneralWindow::eventFilter(watched, event);
}
