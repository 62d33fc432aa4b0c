#include "tasks/TasksBlock.h"

#include "platform/Localization.h"
#include "platform/SafeFormat.h"
#include "shell/main_window/PanelFactories.h"
#include "store/EntityContacts.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "store/TaskValues.h"
#include "uikit/controls/PlainLabel.h"
#include "uikit/controls/QMInfoBadgeView.h"
#include "uikit/controls/QMPopUpAddTask.h"
#include "uikit/controls/QMProgressView.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"
#include "uikit/views/InfoCardPainting.h"
#include "uikit/views/TopMenuView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

TasksBlock::TasksBlock(ShellController *owner, bool showsPercent, QWidget *parent)
    : QMDetailInfoBlock(parent), m_owner(owner)
{
    setObjectName(QStringLiteral("taskBlockView"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 8);
    v->setSpacing(6);
    // The bar is the card's top, with its rounded corners; the card is drawn
    // below it.
    m_topView = new TopMenuView(this);
    m_topView->setObjectName(QStringLiteral("taskBlockTopView"));
    m_topView->setBackroundColor(Qt::white);
    m_topView->setDrawBackground(true);
    v->addWidget(m_topView);
    auto *top = new QHBoxLayout(m_topView);
    top->setContentsMargins(20, 8, 16, 8);
    QLabel *header = PlainLabel::make(m_topView, QStringLiteral("taskHeaderView"),
                                      QMFont::SFUIDisplayLight20(), QMColor::standartTextColor());
    header->setText(QMLocalized("Tasks"));
    top->addWidget(header);
    top->addSpacing(10);
    m_badge = new QMInfoBadgeView(m_topView);
    m_badge->setObjectName(QStringLiteral("taskBundleView"));
    top->addWidget(m_badge, 0, Qt::AlignVCenter);
    if (showsPercent) {
        top->addSpacing(8);
        m_percent = PlainLabel::make(m_topView, QStringLiteral("procentComplite"),
                                     QMFont::SFUIDisplayRegular12(), QColor(243, 132, 98));
        top->addWidget(m_percent, 0, Qt::AlignVCenter);
    }
    top->addStretch(1);
    m_popUpAddTask = new QMPopUpAddTask(m_topView);
    m_popUpAddTask->setObjectName(QStringLiteral("popUpAddTask"));
    m_popUpAddTask->setTitle(QMLocalized("Add Task"));
    m_popUpAddTask->setActionSelectedIndex([this](int index) { addTask(index); });
    top->addWidget(m_popUpAddTask, 0, Qt::AlignVCenter);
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

TasksBlock::~TasksBlock() = default;

void TasksBlock::showTasks(const std::vector<EntityTask *> &tasks, bool showProject)
{
    m_table->setOwner(m_owner);
    m_table->setMainView(m_owner);
    m_table->setDelegateTable(this);
    m_table->setShowProject(showProject);
    m_table->setTasks(tasks);
    m_table->setFixedHeight(m_table->rowsHeight());
    const qint64 all = qint64(tasks.size());
    qint64 done = 0;
    for (EntityTask *t : tasks)
        if (t->status() == TaskStatusDone)
            ++done;
    m_progress->setAllTasksCount(all);
    m_progress->setCompletedTasksCount(done);
    m_progress->update();
    m_badge->setTaskOpen(all - done, done);
    m_badge->sizeToFit();
    m_badge->update();
    if (m_percent) {
        const qint64 percent = all == 0 ? 0 : qint64(std::trunc(double(done) / double(all) * 100.0));
        m_percent->setText(SafeFormat::format(QStringLiteral("(%@ %%)"), {QString::number(percent)}));
    }
}

void TasksBlock::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The card's top border lies under the bar's bottom line.
    const qreal barBottom = m_topView ? m_topView->geometry().bottom() : 0;
    InfoCardPainting::paint(p, QRectF(rect()).adjusted(0, barBottom, 0, 0), kCorners, true, true);
}

void TasksBlock::taskTableReloadMe(TasksTableView *)
{
    if (m_reload)
        m_reload();
}

void TasksBlock::addTask(int index)
{
    if (!m_record || m_record->isDeleted())
        return;
    if (index == 0) {
        NewTaskPresets presets;
        presets.typeTask = TasksTableView::kListType;
        presets.contact = dynamic_cast<EntityContacts *>(m_record);
        presets.project = dynamic_cast<EntityProject *>(m_record);
        PanelFactories::openNewTaskWindow(m_windowNewTask, presets);
    } else if (index == 1) {
        AddCurrentTasksWindow::open(m_windowAddCurrentTasks, m_record);
    }
}
