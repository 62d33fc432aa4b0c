/*
 * Shows one task or project row, taking its texts, icon, date colour and done state from
 * HomeRows::weekEvent. setEvent fills the labels, then styles the title, then lays out; the order
 * matters because the layout measures with the fonts set before it. Selection only restyles the
 * title, and a resize only repeats the layout.
 */
#include "shell/home/WeekEventsCell.h"

#include "shell/DataConteiner.h"
#include "shell/home/HomeCellLayout.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "uikit/fields/Label.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

WeekEventsCell::WeekEventsCell(QWidget *parent)
    : HomeCell(parent), m_eventsImageView(new QLabel(this)), m_labelTitle(new Label(this)),
      m_labelDetail(new Label(this)), m_labelDate(new Label(this))
{
    m_eventsImageView->setObjectName(QStringLiteral("eventsImageView"));
    m_labelTitle->setObjectName(QStringLiteral("labelTitle"));
    m_labelDetail->setObjectName(QStringLiteral("labelDetail"));
    m_labelDate->setObjectName(QStringLiteral("labelDate"));
    for (QWidget *w : {static_cast<QWidget *>(m_eventsImageView), static_cast<QWidget *>(m_labelTitle),
                       static_cast<QWidget *>(m_labelDetail), static_cast<QWidget *>(m_labelDate)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_labelTitle->setWordWrap(true);
    m_labelTitle->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_labelDetail->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_labelDate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setFonts();
}

void WeekEventsCell::setFonts()
{
    m_labelTitle->setFont(QMFont::SFUIDisplayRegular14());
    m_labelTitle->setTextColor(QMColor::standartTextColor());
    m_labelDetail->setFont(QMFont::SFUIDisplayMedium12());
    m_labelDetail->setTextColor(QMColor::standartTextGrayColor());
    m_labelDate->setFont(QMFont::SFUIDisplayMedium12());
    m_labelDate->setTextColor(QMColor::standartTextGrayColor());
}

void WeekEventsCell::setBlueDate()
{
    m_labelDate->setTextColor(HomeRows::dateColor(HomeRows::DateStyle::Blue));
}

void WeekEventsCell::setRedDate()
{
    m_labelDate->setTextColor(HomeRows::dateColor(HomeRows::DateStyle::Red));
}

void WeekEventsCell::setEvent(const HomeRows::Row &row, const QDateTime &now)
{
    EntityTask *task = HomeRows::task(row);
    EntityProject *project = HomeRows::project(row);
    // Both kinds are kept as their common base Record; the task is taken first, and a row with
    // neither leaves this null.
    m_event = task ? static_cast<Record *>(task) : static_cast<Record *>(project);
    const HomeRows::WeekEvent e = HomeRows::weekEvent(row, now);
    // For a row with no record only the title and the done state are replaced below.
    if (m_event) {
        // The icon is set only for the all-day kinds, so the previous row's icon has to go first.
        m_eventsImageView->clear();
        // Puts the date back to grey, so that a blue or red from an earlier row does not stay on
        // one whose style is neither.
        setFonts();
        QPixmap image;
        if (e.icon == HomeRows::Icon::TodoAllDay)
            image = DataConteiner::shared().iconTodoAllday();
        else if (e.icon == HomeRows::Icon::ProjectAllDay)
            image = DataConteiner::shared().iconProjectAllday();
        if (!image.isNull())
            m_eventsImageView->setPixmap(image);
        m_labelDate->setText(e.dateText);
        if (e.dateStyle == HomeRows::DateStyle::Blue)
            setBlueDate();
        else if (e.dateStyle == HomeRows::DateStyle::Red)
            setRedDate();
        m_labelDetail->setText(e.detail);
    }
    m_done = e.done;
    m_title = e.title;
    m_labelTitle->setText(e.title);
    applyTitleStyle();
    layoutCell();
}

void WeekEventsCell::applyTitleStyle()
{
    // Starts from the plain font each time, so the strike-through also goes away when a done item
    // is followed by an open one.
    QFont font = QMFont::SFUIDisplayRegular14();
    font.setStrikeOut(m_done);
    m_labelTitle->setFont(font);
    // The strike-through takes the text's colour.
    m_labelTitle->setTextColor(m_selected ? QMColor::controlButtonSelectText()
                                          : QMColor::standartTextColor());
}

void WeekEventsCell::setSelected(bool selected)
{
    // The base call comes first because applyTitleStyle reads the selection state.
    HomeCell::setSelected(selected);
    applyTitleStyle();
}

void WeekEventsCell::layoutCell()
{
    const int W = width();
    const int H = height();
    const QRect date = HomeCellLayout::dateLabelFrame(m_labelDate->text(), m_labelDate->font(), W, H);
    m_labelDate->setGeometry(date);

    const QPixmap pm = m_eventsImageView->pixmap();
    // Without an icon this stays an empty rectangle at the date's left edge, so the title reaches
    // up to the date.
    QRect image(date.x(), 0, 0, 0);
    if (!pm.isNull()) {
        const QSize s = pm.deviceIndependentSize().toSize();
        // The widths are taken from right to left: with the date at x 200 and an icon of 16 by 16
        // in a height of 40, the icon sits at x 180, y 14, and the title gets a width of 175.
        image = QRect(date.x() - 4 - s.width(), (H - s.height()) / 2 + 2, s.width(), s.height());
    }
    m_eventsImageView->setGeometry(image);

    const int w = std::max(0, image.x() - 5);
    // Shortened from the whole title each time, so a cell that grows shows more of it again.
    m_labelTitle->setText(
        HomeCellLayout::elidedTitle(m_title, m_labelTitle->font(), std::max(0, image.x() - 4)));
    const int titleH =
        HomeCellLayout::titleHeight(m_labelTitle->text(), m_labelTitle->font(), std::max(0, image.x() - 4));
    const QString detail = m_labelDetail->text();
    if (detail.isEmpty()) {
        m_labelTitle->setGeometry(0, (H - titleH) / 2, w, titleH);
        m_labelDetail->setGeometry(0, 0, 0, 0);
    } else {
        const int detailH = HomeCellLayout::lineHeight(detail, m_labelDetail->font());
        // The two lines are centred together: heights 17 and 15 in an H of 50 give y 9, with the
        // detail at 26.
        const int y = (H - (titleH + detailH)) / 2;
        m_labelTitle->setGeometry(0, y, w, titleH);
        m_labelDetail->setGeometry(0, y + titleH, w, detailH);
    }
}

void WeekEventsCell::resizeEvent(QResizeEvent *)
{
    layoutCell();
}
