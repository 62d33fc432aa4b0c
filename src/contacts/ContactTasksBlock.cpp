#include "contacts/ContactTasksBlock.h"

#include "platform/Localization.h"
#include "shell/main_window/PanelFactories.h"
#include "store/DBWorker.h"
#include "store/EntityContacts.h"
#include "store/EntityTask.h"
#include "store/TaskValues.h"
#include "tasks/AddCurrentTasksWindow.h"
#include "uikit/controls/QMInfoBadgeView.h"
#include "uikit/controls/QMPopUpAddTask.h"
#include "uikit/controls/QMProgressView.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

ContactTasksBlock::ContactTasksBlock(ShellController *owner, QWidget *parent)
    : QMDetailInfoBlock(parent), m_owner(owner)
{
    setObjectName(QStringLiteral("taskBlockView"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 8, 0, 8);
    v->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(20, 0, 16, 0);
    m_header = new QLabel(QMLocalized("Tasks"), this);
    m_header->setObjectName(QStringLiteral("taskHeaderView"));
    m_header->setFont(QMFont::SFUIDisplayLight20());
    QPalette p = m_header->palette();
    p.setColor(QPalette::WindowText, QMColor::standartTextColor());
    m_header->setPalette(p);
    top->addWidget(m_header);
    top->addSpacing(10);
    m_badge = new QMInfoBadgeView(this);
    m_badge->setObjectName(QStringLiteral("taskBundleView"));
    top->addWidget(m_badge, 0, Qt::AlignVCenter);
    top->addStretch(1);
    m_popUpAddTask = new QMPopUpAddTask(this);
    m_popUpAddTask->setObjectName(QStringLiteral("popUpAddTask"));
    m_popUpAddTask->setTitle(QMLocalized("Add Task"));
    m_popUpAddTask->setActionSelectedIndex([this](int index) { addTask(index); });
    top->addWidget(m_popUpAddTask, 0, Qt::AlignVCenter);
    v->addLayout(top);
    m_progress = new QMProgressView(this);
    m_progress->setObjectName(QStringLiteral("taskBlockProgressView"));
    m_progress->setFixedHeight(4);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(20, 0, 16, 0);
    bar->addWidget(m_progress);
    v->addLayout(bar);
    m_table = new TasksTableView(this);
    m_table->setObjectName(QStringLiteral("tableViewTasks"));
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setFrameShape(QFrame::NoFrame);
    v->addWidget(m_table);
}

ContactTasksBlock::~ContactTasksBlock() = default;

std::vector<EntityTask *> ContactTasksBlock::sortedTasks(std::vector<EntityTask *> tasks)
{
    constexpr qint64 kNone = std::numeric_limits<qint64>::max();
    struct Keyed {
        EntityTask *task;
        qint64 date; // due date (open) or done time (done); kNone without
        QString title;
    };
    std::vector<Keyed> open, done;
    for (EntityTask *t : tasks) {
        if (!t || t->isDeleted())
            continue;
        const bool isDone = t->status() == TaskStatus::Done;
        const auto date = t->dateMSecs(isDone ? EntityTask::Attr::expirationDate : EntityTask::Attr::dueDate);
        (isDone ? done : open).push_back({t, date.value_or(kNone), isDone ? QString() : t->title()});
    }
    // Due date latest first (undated last), then title.
    std::stable_sort(open.begin(), open.end(), [](const Keyed &a, const Keyed &b) {
        if ((a.date == kNone) != (b.date == kNone))
            return b.date == kNone;
        if (a.date != b.date)
            return a.date > b.date;
        return a.title < b.title;
    });
    // Done time earliest first, undated last.
    std::stable_sort(done.begin(), done.end(),
                     [](const Keyed &a, const Keyed &b) { return a.date < b.date; });
    std::vector<EntityTask *> openTasks;
    openTasks.reserve(open.size());
    for (const Keyed &k : open)
        openTasks.push_back(k.task);
    // Then by due date earliest first, keeping the order of equals.
    std::vector<EntityTask *> out = DBWorker::dueDateWithSomedayArrayComparator(std::move(openTasks));
    for (const Keyed &k : done)
        out.push_back(k.task);
    return out;
}

void ContactTasksBlock::loadTasks()
{
    std::vector<EntityTask *> tasks;
    if (m_contact && !m_contact->isDeleted())
        tasks = m_contact->task().toVector();
    m_arrayTasks = sortedTasks(std::move(tasks));
    m_table->setOwner(m_owner);
    m_table->setMainView(m_owner);
    m_table->setDelegateTable(this);
    m_table->setShowProject(true);
    if (m_stack)
        m_table->setDetailStack(m_stack);
    m_table->setTasks(m_arrayTasks);
    m_table->setFixedHeight(m_table->rowsHeight());
    const qint64 all = qint64(m_arrayTasks.size());
    qint64 completed = 0;
    for (EntityTask *t : m_arrayTasks)
        if (t->status() == TaskStatus::Done)
            ++completed;
    m_progress->setAllTasksCount(all);
    m_progress->setCompletedTasksCount(completed);
    m_progress->update();
    m_badge->setTaskOpen(all - completed, completed);
    m_badge->sizeToFit();
    m_badge->update();
}

void ContactTasksBlock::taskTableReloadMe(TasksTableView *)
{
    loadTasks();
}

void ContactTasksBlock::addTask(int index)
{
    if (!m_contact || m_contact->isDeleted())
        return;
    if (index == 0) {
        NewTaskPresets presets;
        presets.typeTask = TasksTableView::kListType;
        presets.contact = m_contact;
        PanelFactories::openNewTaskWindow(m_windowNewTask, presets);
    } else if (index == 1) {
        AddCurrentTasksWindow::open(m_windowAddCurrentTasks, m_contact);
    }
}
