/*
 * Fits a title, a project name and a due date into one cell, and does so again whenever the title,
 * the date or the cell's size changes. setTitle and setDate store the full values and then call
 * layoutCell, which works out the shown text from them rather than from what the labels hold after
 * shortening. The project's text is read from its label during the layout, so it has to be set
 * before one of those calls.
 */
#include "shell/home/OverdueCell.h"

#include "shell/home/HomeCellLayout.h"
#include "shell/home/OverdueCheckBox.h"
#include "uikit/fields/Label.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QPaintEvent>
#include <QPainter>

namespace
{
// Mouse events pass through these labels to the cell behind, so a click on a text acts like a
// click beside it.
Label *cellLabel(QWidget *parent, const char *name, const QFont &font, const QColor &color)
{
    auto *label = new Label(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    label->setTextColor(color);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}
} // namespace

OverdueCell::OverdueCell(QWidget *parent)
    : HomeCell(parent), m_checkBoxStatus(new OverdueCheckBox(this)),
      m_labelTitleTask(
          cellLabel(this, "labelTitleTask", QMFont::SFUIDisplayRegular14(), QMColor::standartTextColor())),
      m_labelTitleProject(cellLabel(this, "labelTitleProject", QMFont::SFUIDisplayMedium12(),
                                    QMColor::standartTextGrayColor())),
      m_labelDate(
          cellLabel(this, "labelDate", QMFont::SFUIDisplayMedium12(), QMColor::standartTextGrayColor()))
{
    m_checkBoxStatus->setObjectName(QStringLiteral("checkBoxStatus"));
    m_labelTitleTask->setWordWrap(true);
    m_labelTitleTask->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_labelTitleProject->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_labelDate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void OverdueCell::setSelected(bool selected)
{
    HomeCell::setSelected(selected);
    // Without a task the title keeps the colour it has.
    if (!m_event)
        return;
    // The table keeps the shared task selection: a cell comes and goes with
    // scrolling while its row stays selected.
    m_labelTitleTask->setTextColor(selected ? QMColor::controlButtonSelectText()
                                            : QMColor::standartTextColor());
}

void OverdueCell::setTitle(const QString &title)
{
    m_title = title;
    m_labelTitleTask->setText(title);
    layoutCell();
}

void OverdueCell::setDate(const HomeRows::DateParts &date)
{
    m_date = date;
    m_labelDate->setText(date.joined());
    layoutCell();
}

void OverdueCell::layoutCell()
{
    const int W = width();
    const int H = height();
    m_checkBoxStatus->setGeometry(0, 0, 35, H);
    QRect date = HomeCellLayout::dateLabelFrame(m_labelDate->text(), m_labelDate->font(), W, H);
    // A timed date is measured as one line first, because the label may still hold the two lines
    // of a narrower layout and would otherwise stay broken after the cell widens.
    if (!m_date.time.isEmpty()) {
        const QString oneLine = m_date.joined();
        date = HomeCellLayout::dateLabelFrame(oneLine, m_labelDate->font(), W, H);
        QString shown = oneLine;
        // The title starts at 45, so the date breaks once its left edge lies below 155: at 154 the
        // title would get 109, while at 155 it gets exactly 110 and the date stays on one line.
        if (date.x() - 45 < MinTitleWidth) {
            shown = m_date.date + QLatin1Char('\n') + m_date.time;
            date = HomeCellLayout::dateLabelFrame(shown, m_labelDate->font(), W, H);
        }
        m_labelDate->setText(shown);
    }
    m_labelDate->setGeometry(date);

    const int x = 35 + 10;
    const int w = std::max(0, date.x() - 35 - 10);
    if (!m_title.isEmpty())
        m_labelTitleTask->setText(HomeCellLayout::elidedTitle(m_title, m_labelTitleTask->font(), w));
    const int titleH = HomeCellLayout::titleHeight(m_labelTitleTask->text(), m_labelTitleTask->font(), w);
    const QString project = m_labelTitleProject->text();
    if (project.isEmpty()) {
        m_labelTitleTask->setGeometry(x, (H - titleH) / 2, w, titleH);
        m_labelTitleProject->setGeometry(0, 0, 0, 0);
    } else {
        const int projectH = HomeCellLayout::lineHeight(project, m_labelTitleProject->font());
        // Title and project are centred as one block: with H 50 and heights 17 and 15, y is 9 and
        // the project starts at 26.
        const int y = (H - (titleH + projectH)) / 2;
        m_labelTitleTask->setGeometry(x, y, w, titleH);
        m_labelTitleProject->setGeometry(x, y + titleH, w, projectH);
    }
}

void OverdueCell::resizeEvent(QResizeEvent *)
{
    layoutCell();
}

void OverdueCell::paintEvent(QPaintEvent *event)
{
    // The line between the check box and the texts.
    QPainter p(this);
    p.fillRect(QRect(35, event->rect().y(), 1, event->rect().height()), QMColor::divider());
}
