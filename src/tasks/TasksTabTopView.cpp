#include "tasks/TasksTabTopView.h"

#include "platform/Localization.h"
#include "tasks/FilterButtonCancelView.h"
#include "tasks/TasksFilter.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace
{
constexpr int kButtonX = 20;
constexpr int kLabelGap = 4;
} // namespace

TasksTabTopView::TasksTabTopView(QWidget *parent, FilterButton *button) : FlippedView(parent)
{
    setObjectName(QStringLiteral("topView"));
    setFixedHeight(kHeight);
    if (button)
        button->setParent(this);
    setButtonFilter(button ? button : new TasksFilter(this));
    setLabelFilterDescription(new QLabel(this));
    setCancelFilterView(new FilterButtonCancelView(this));
}

TasksFilter *TasksTabTopView::buttonFilter() const
{
    return qobject_cast<TasksFilter *>(m_buttonFilter.data());
}

void TasksTabTopView::setButtonFilter(FilterButton *button)
{
    if (m_buttonFilter)
        m_buttonFilter->disconnect(this);
    m_buttonFilter = button;
    if (!button)
        return;
    connect(button, &FilterButton::stateChanged, this, &TasksTabTopView::updateLabel);
    connect(button, &FilterButton::enabledChanged, this, &TasksTabTopView::updateLabel);
    updateLabel();
    layoutBar();
}

void TasksTabTopView::setLabelFilterDescription(QLabel *label)
{
    if (m_labelFilterDescription)
        m_labelFilterDescription->removeEventFilter(this);
    m_labelFilterDescription = label;
    if (!label)
        return;
    label->setObjectName(QStringLiteral("labelFilterDescription"));
    label->setTextFormat(Qt::PlainText);
    label->setFont(QMFont::SFUIDisplayRegular14());
    label->setText(QMLocalized("Filtered"));
    label->setCursor(Qt::PointingHandCursor);
    label->installEventFilter(this);
    updateLabel();
    layoutBar();
}

void TasksTabTopView::setCancelFilterView(FilterButtonCancelView *view)
{
    m_cancelFilterView = view;
    layoutBar();
}

TasksTabTopView::LabelLook TasksTabTopView::labelLook(bool enabled, int state)
{
    if (!enabled)
        return {QMLocalized("Filter inactive, grouping is activated"), QColor(199, 200, 203)};
    if (state == 1)
        return {QMLocalized("Filtered"), QMColor::controlButtonSelectText()};
    return {QMLocalized("Filter"), QColor(130, 133, 140)};
}

void TasksTabTopView::updateLabel()
{
    if (!m_labelFilterDescription || !m_buttonFilter)
        return;
    const LabelLook look = labelLook(m_buttonFilter->isEnabled(), m_buttonFilter->state());
    m_labelFilterDescription->setText(look.text);
    QPalette palette = m_labelFilterDescription->palette();
    palette.setColor(QPalette::WindowText, look.color);
    m_labelFilterDescription->setPalette(palette);
    m_labelFilterDescription->adjustSize();
    layoutBar();
}

void TasksTabTopView::tapLabel()
{
    if (m_buttonFilter)
        m_buttonFilter->click();
}

bool TasksTabTopView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_labelFilterDescription && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        tapLabel();
        return true;
    }
    return FlippedView::eventFilter(watched, event);
}

void TasksTabTopView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor(251, 251, 251));
}

void TasksTabTopView::resizeEvent(QResizeEvent *event)
{
    FlippedView::resizeEvent(event);
    layoutBar();
}

int TasksTabTopView::filterControlsWidth() const
{
    int x = kButtonX;
    if (m_buttonFilter)
        x += m_buttonFilter->sizeHint().width() + kLabelGap;
    if (m_labelFilterDescription)
        x += m_labelFilterDescription->sizeHint().width();
    return x;
}

void TasksTabTopView::layoutBar()
{
    int x = kButtonX;
    if (m_buttonFilter) {
        const QSize size = m_buttonFilter->sizeHint();
        m_buttonFilter->setGeometry(x, (height() - size.height()) / 2, size.width(), size.height());
        x += size.width() + kLabelGap;
    }
    if (m_labelFilterDescription) {
        const QSize size = m_labelFilterDescription->sizeHint();
        m_labelFilterDescription->setGeometry(x, (height() - size.height()) / 2, size.width(), size.height());
    }
    if (m_cancelFilterView) {
        m_cancelFilterView->move(m_cancelFilterView->x(), (height() - m_cancelFilterView->height()) / 2);
        m_cancelFilterView->resize();
    }
}
