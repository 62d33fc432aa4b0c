/*
 * Builds the date popover's content and keeps its two ways of choosing a date in step: a text
 * entry and a calendar with a clock. While linked, a change in one picker is passed to the other,
 * and a guard flag stops the echo. The typed date is kept as it is; a clamped copy goes to the
 * calendar and is what chosenDateTime() returns. Each change of the entry or of a bound runs the
 * range check, which swaps the title for a message and marks the entry. Positions are set by hand,
 * so layoutContent() has to run again after the shown parts or button titles change.
 */
#include "uikit/controls/DatePickerController.h"

#include "platform/Localization.h"
#include "uikit/fields/DateTimeEntry.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QIcon>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace
{

// Style sheets take colours as text, so the channels are written out: an opaque QColor(208, 2, 27)
// becomes "rgba(208,2,27,1)".
QString rgba(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

// Widgets read their text colour from different palette roles: labels use WindowText, entries Text
// and buttons ButtonText. Setting all three lets one helper serve each kind, and
// TailLabel::paintEvent() relies on WindowText.
void setTextColor(QWidget *w, const QColor &color)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Text, color);
    pal.setColor(QPalette::ButtonText, color);
    w->setPalette(pal);
}

// The picker has a fixed size. With the clock its height is 176 + 30 + 6 = 212, without it 176;
// sizeHint() and setShowsTime() must go on using the same numbers.
constexpr int kCalendarWidth = 252;
constexpr int kCalendarHeight = 176;
constexpr int kClockHeight = 30;

} // namespace

// --- CalendarClockPicker --------------------------------------------------

namespace
{
// A thin chevron pointing left or right, drawn for 12 x 12 points.
QIcon monthArrow(bool left, const QColor &color)
{
    QIcon icon;
    for (qreal scale : {1.0, 2.0}) {
        // One pixmap for each screen scale: at 2.0 it has 24 x 24 pixels. The device pixel ratio
        // is set before painting starts, so the same 12-point coordinates fill both.
        QPixmap pixmap(QSize(12, 12) * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The two arrows mirror each other about x = 6: the tip at 3.5 becomes 8.5 and the back at
        // 8 becomes 4.
        const qreal tipX = left ? 3.5 : 8.5, backX = left ? 8 : 4;
        p.drawPolyline(QPolygonF{QPointF(backX, 2), QPointF(tipX, 6), QPointF(backX, 10)});
        icon.addPixmap(pixmap);
    }
    return icon;
}
} // namespace

CalendarClockPicker::CalendarClockPicker(QWidget *parent)
    : QWidget(parent), m_calendar(new QCalendarWidget(this)), m_clock(new DateTimeEntry(this))
{
    setObjectName(QStringLiteral("datePicker"));
    m_calendar->setObjectName(QStringLiteral("calendar"));
    m_clock->setObjectName(QStringLiteral("clock"));
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    m_calendar->setGridVisible(false);
    m_calendar->setFont(QMFont::SFUIDisplayRegular12());
    m_calendar->setFirstDayOfWeek(QLocale().firstDayOfWeek());
    const QColor accent = QMColor::controlButtonSelectText();
    m_calendar->setStyleSheet(
        QStringLiteral("QCalendarWidget QWidget#qt_calendar_navigationbar { background: white; }"
                       "QCalendarWidget QToolButton { color: %1; background: transparent; border: none;"
                       " font-weight: 500; padding: 2px 4px; }"
                       "QCalendarWidget QToolButton:hover { color: %2; }"
                       "QCalendarWidget QToolButton::menu-indicator { image: none; width: 0; }"
                       "QCalendarWidget QAbstractItemView { background: white; color: %1;"
                       " selection-background-color: %2; selection-color: white; outline: 0; }"
                       "QCalendarWidget QAbstractItemView:disabled { color: %3; }")
            .arg(rgba(QMColor::standartTextColor()), rgba(accent), rgba(QMColor::standartTextGrayColor())));
    // QCalendarWidget draws weekend days in red by default; this gives them the colour of the
    // other days.
    QTextCharFormat weekend;
    weekend.setForeground(QMColor::standartTextColor());
    m_calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
    m_calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
    QTextCharFormat header;
    header.setForeground(QMColor::standartTextGrayColor());
    header.setFont(QMFont::SFUIDisplayMedium10());
    m_calendar->setHeaderTextFormat(header);

    // The month arrows in the kit's drawing, not the platform style's.
    for (const char *name : {"qt_calendar_prevmonth", "qt_calendar_nextmonth"})
        if (auto *arrow = m_calendar->findChild<QToolButton *>(QLatin1String(name))) {
            // The buttons are found by the object names Qt gives them inside QCalendarWidget. If a
            // name is not found, the null check leaves that arrow in the platform's drawing.
            arrow->setIcon(monthArrow(QLatin1String(name) == QLatin1String("qt_calendar_prevmonth"),
                                      QMColor::standartTextColor()));
            arrow->setIconSize(QSize(12, 12));
        }

    m_clock->setFont(QMFont::SFUIDisplayRegular14());
    setTextColor(m_clock, QMColor::standartTextColor());
    m_clock->setDisplayFormat(QLocale().timeFormat(QLocale::ShortFormat));
    m_clock->setAlignment(Qt::AlignCenter);

    // Both signals end in emitChanged(), so a change of the day or of the time alone still reports
    // the complete date and time.
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, &CalendarClockPicker::emitChanged);
    connect(m_clock, &QDateTimeEdit::timeChanged, this, &CalendarClockPicker::emitChanged);
    setShowsTime(true);
}

QSize CalendarClockPicker::sizeHint() const
{
    return {kCalendarWidth, kCalendarHeight + (m_showsTime ? kClockHeight + 6 : 0)};
}

void CalendarClockPicker::setShowsTime(bool shows)
{
    m_showsTime = shows;
    m_clock->setVisible(shows);
    // No layout manages the children, so they are placed here. The clock is centred under the
    // calendar: x = (252 - 110) / 2 = 71, y = 176 + 6 = 182, height 26.
    m_calendar->setGeometry(0, 0, kCalendarWidth, kCalendarHeight);
    m_clock->setGeometry((kCalendarWidth - 110) / 2, kCalendarHeight + 6, 110, kClockHeight - 4);
    updateGeometry();
}

QDateTime CalendarClockPicker::dateTime() const
{
    // Without a clock the time of the date given last is kept.
    return QDateTime(m_calendar->selectedDate(), m_clock->time());
}

void CalendarClockPicker::setDateTime(const QDateTime &dateTime)
{
    // An invalid date means "no date", which a calendar can't show, so the pickers stay as they
    // were.
    if (!dateTime.isValid())
        return;
    // Setting the day and then the time would emit twice, the first time with the new day and the
    // old time. The flag mutes both, so dateTimeChanged() reports only changes made outside this
    // method.
    m_settingValue = true;
    m_calendar->setSelectedDate(dateTime.date());
    // Seconds are dropped: 14:37:52 is held as 14:37:00, and that is what dateTime() reports
    // afterwards.
    m_clock->setTime(QTime(dateTime.time().hour(), dateTime.time().minute()));
    m_settingValue = false;
}

void CalendarClockPicker::setMinimumDateTime(const QDateTime &date)
{
    // QCalendarWidget ignores an invalid date, which would leave the previous bound in force, so
    // "unbounded" is passed as a very early day. Only the day counts here; the time of the bound
    // is checked by DatePickerController.
    m_calendar->setMinimumDate(date.isValid() ? date.date() : QDate(100, 1, 1));
}

void CalendarClockPicker::setMaximumDateTime(const QDateTime &date)
{
    m_calendar->setMaximumDate(date.isValid() ? date.date() : QDate(9999, 12, 31));
}

void CalendarClockPicker::emitChanged()
{
    if (!m_settingValue)
        emit dateTimeChanged(dateTime());
}

// --- TailLabel ------------------------------------------------------------

void TailLabel::paintEvent(QPaintEvent *)
{
    // The cut is worked out at each paint from the current width, so text() keeps the full string.
    // QLabel's own painting is replaced, so markup in the text would be drawn literally.
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    const QRect r = contentsRect();
    p.drawText(r, int(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
}

// --- DatePickerController -------------------------------------------------

DatePickerController::DatePickerController(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("datePickerController"));
    // Children in this order: text entry, title, calendar, Cancel, Done, check box.
    m_datePickerText = new DateTimeEntry(this);
    m_datePickerText->setObjectName(QStringLiteral("datePickerText"));
    m_datePickerText->setFont(QMFont::SFUIDisplayRegular14());
    setTextColor(m_datePickerText, QMColor::standartTextColor());
    m_datePickerText->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_datePickerText->setAlignment(Qt::AlignCenter);
    m_datePickerText->setStyleSheet(
        QStringLiteral("QDateTimeEdit { background: white; border: 1px solid %1; border-radius: 5px;"
                       " padding: 0 6px; color: %2; }"
                       "QDateTimeEdit:focus { border: 1px solid %3; }"
                       "QDateTimeEdit:disabled { color: %4; }")
            .arg(rgba(QMColor::controlBorderColor()), rgba(QMColor::standartTextColor()),
                 rgba(QMColor::controlButtonSelectText()), rgba(QMColor::standartTextGrayColor())));

    auto *title = new TailLabel(this);
    m_titlePopover = title;
    m_titlePopover->setObjectName(QStringLiteral("titlePopover"));
    m_titlePopover->setAlignment(Qt::AlignCenter);
    m_titlePopover->setFont(QMFont::SFUIDisplayMedium12());
    setTextColor(m_titlePopover, QMColor::standartTextColor());

    m_datePicker = new CalendarClockPicker(this);

    m_buttonCancel = new QPushButton(this);
    m_buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
    setButtonTitleFor(m_buttonCancel, QMLocalized("Cancel"));
    m_buttonDone = new QPushButton(this);
    m_buttonDone->setObjectName(QStringLiteral("buttonDone"));
    setButtonTitleFor(m_buttonDone, QMLocalized("Done"));

    m_checkBox = new QCheckBox(this);
    m_checkBox->setObjectName(QStringLiteral("checkBox"));
    m_checkBox->setFont(QMFont::SFUIDisplayRegular12());
    setTextColor(m_checkBox, QMColor::standartTextColor());
    // The box sits to the right of its title.
    m_checkBox->setLayoutDirection(Qt::RightToLeft);

    m_labelRange = new TailLabel(this);
    m_labelRange->setObjectName(QStringLiteral("labelRange"));
    m_labelRange->setAlignment(Qt::AlignCenter);
    m_labelRange->setFont(QMFont::SFUIDisplayMedium12());
    setTextColor(m_labelRange, QColor(208, 2, 27));
    m_labelRange->hide();
    m_rangeMark = new QFrame(this);
    m_rangeMark->setObjectName(QStringLiteral("rangeMark"));
    // The mark lies over the text entry; clicks must pass through it to reach the entry.
    m_rangeMark->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_rangeMark->setStyleSheet(QStringLiteral("QFrame#rangeMark { border: 2px solid rgb(208, 2, 27);"
                                              " border-radius: 5px; background: transparent; }"));
    m_rangeMark->hide();

    // While linked, each picker follows the other.
    connect(m_datePicker, &CalendarClockPicker::dateTimeChanged, this, [this](const QDateTime &d) {
        if (!m_linked || m_following)
            return;
        // Setting the entry emits its dateTimeChanged() at once. The flag keeps that handler from
        // sending the date back to the calendar.
        m_following = true;
        m_datePickerText->setDateTime(d);
        m_following = false;
        // The calendar is bounded by whole days, so its clock can still leave the range: with a
        // minimum of 10 May 10:00, choosing 09:00 on that day gets marked.
        checkRange();
    });
    connect(m_datePickerText, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &d) {
        // Done before the link test, so the mark also follows the entry while the pickers are
        // unlinked, as in setPickersDate().
        checkRange();
        if (!m_linked || m_following)
            return;
        m_following = true;
        // Only the calendar gets the clamped date. Writing it back to the entry would change the
        // text while the user is still typing.
        m_datePicker->setDateTime(clamped(d));
        m_following = false;
    });
}

QDateTime DatePickerController::clamped(const QDateTime &date) const
{
    if (!date.isValid())
        return date;
    // An invalid bound sets no limit. With bounds of 10 and 20 May, 3 May gives 10 May and 25 May
    // gives 20 May. The minimum is tested first, so it wins if the bounds ever cross.
    if (m_minimum.isValid() && date < m_minimum)
        return m_minimum;
    if (m_maximum.isValid() && date > m_maximum)
        return m_maximum;
    return date;
}

QDateTime DatePickerController::chosenDateTime() const
{
    return clamped(m_datePickerText->dateTime());
}

void DatePickerController::checkRange()
{
    const QDateTime typed = m_datePickerText->dateTime();
    const QDateTime allowed = clamped(typed);
    const bool out = typed.isValid() && allowed != typed;
    // The message is renewed before the early return below, because a date can jump from under the
    // minimum to over the maximum while "out" stays true.
    if (out) {
        // In the entry's own format (four-digit years, the clock when shown).
        const QString day = QLocale().toString(allowed, m_datePickerText->displayFormat());
        m_labelRange->setText(allowed == m_minimum ? QMLocalized("Earliest: %1").arg(day)
                                                   : QMLocalized("Latest: %1").arg(day));
    }
    // From here on only a switch between inside and outside matters; the widgets already show the
    // right state otherwise.
    if (out == m_outOfRange)
        return;
    m_outOfRange = out;
    m_labelRange->setVisible(out);
    m_titlePopover->setVisible(!out);
    // A red border over the entry while the typed date is refused; the entry
    // itself is not restyled, which would end the typing in it.
    m_datePickerText->setProperty("outOfRange", out);
    m_rangeMark->setGeometry(m_datePickerText->geometry());
    m_rangeMark->setVisible(out);
    m_rangeMark->raise();
}

void DatePickerController::setButtonTitleFor(QPushButton *button, const QString &text)
{
    button->setFlat(true);
    button->setCheckable(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(QMFont::SFUIDisplayRegular11());
    button->setText(text);
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; color: %1;"
                       " padding: 0 8px; }"
                       "QPushButton:pressed { color: %2; }")
            .arg(rgba(QMColor::standartTextColor()), rgba(QMColor::controlButtonSelectText())));
}

void DatePickerController::setPickersDate(const QDateTime &date)
{
    if (!date.isValid())
        return;
    // Unlinked while both are set, so the entry's change is not passed on to the calendar. The
    // former state is put back rather than true, so pickers that were unlinked stay so.
    const bool linked = m_linked;
    m_linked = false;
    m_datePicker->setDateTime(date);
    m_datePickerText->setDateTime(date);
    m_linked = linked;
}

void DatePickerController::setPickersElements(unsigned elements)
{
    // 236 is DatePicker::ElementsDateTime; any other value, ElementsDate included, hides the
    // clock.
    const bool withTime = elements == 236;
    m_datePicker->setShowsTime(withTime);
    const QLocale locale;
    // "M/d/yy" becomes "M/d/yyyy". A format that already has "yyyy" must be skipped, since
    // replacing each "yy" pair would turn it into eight letters.
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // Four-digit years read better than two in an entry the user types in.
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    if (withTime)
        format += QLatin1Char(' ') + locale.timeFormat(QLocale::ShortFormat);
    m_datePickerText->setDisplayFormat(format);
}

void DatePickerController::setPickersMinimum(const QDateTime &date)
{
    // Only the calendar is bounded: a text entry bounded by Qt turns a typed
    // date past its bound into another one, digit by digit.
    m_minimum = date;
    // The bound is stored first because a tighter limit can move the calendar's selected day, and
    // the handlers that then run compare against m_minimum.
    m_datePicker->setMinimumDateTime(date);
    // The entry's date has not changed, so no signal would renew the mark; it has to be checked
    // against the new bound here.
    checkRange();
}

void DatePickerController::setPickersMaximum(const QDateTime &date)
{
    m_maximum = date;
    m_datePicker->setMaximumDateTime(date);
    checkRange();
}

void DatePickerController::setPickersEnabled(bool enabled)
{
    // The buttons and the check box stay usable, so the popover can still be answered while no
    // date can be picked.
    m_datePicker->setEnabled(enabled);
    m_datePickerText->setEnabled(enabled);
}

QSize DatePickerController::layoutContent(bool showCheckBox)
{
    const QSize calendar = m_datePicker->sizeHint();
    const int w = std::max(180, calendar.width() + 20);

    const int cancelWidth = m_buttonCancel->sizeHint().width();
    m_buttonCancel->setGeometry(2, 5, cancelWidth, 20);
    const int doneWidth = m_buttonDone->sizeHint().width();
    m_buttonDone->setGeometry(w - doneWidth - 2, 5, doneWidth, 20);

    // QRect::right() is the last pixel inside, hence the + 1. With Cancel 50 wide, it ends at 52
    // and the title starts at 54; with Done at x = 226 the title gets 226 - 52 - 4 = 170, a gap of
    // 2 on each side.
    const int titleLeft = m_buttonCancel->geometry().right() + 1 + 2;
    const int titleWidth = m_buttonDone->x() - (m_buttonCancel->geometry().right() + 1) - 4;
    // With 40 or less left, the title is given no size at all rather than a scrap of text.
    if (titleWidth <= 40)
        m_titlePopover->setGeometry(titleLeft, 5, 0, 0);
    else
        m_titlePopover->setGeometry(titleLeft, 5, titleWidth, 20);
    m_labelRange->setGeometry(titleLeft, 5, std::max(titleWidth, 0), 20);
    m_rangeMark->setGeometry(m_datePickerText->geometry());

    const int textTop = 25;
    m_datePickerText->setGeometry(10, textTop, w - 20, 30);
    m_datePicker->setGeometry((w - calendar.width()) / 2, textTop + 30 + 10, calendar.width(),
                              calendar.height());
    const int calendarBottom = m_datePicker->y() + calendar.height();
    m_checkBox->setGeometry(10, calendarBottom, w - 20, showCheckBox ? 30 : 0);
    m_checkBox->setVisible(showCheckBox);
    // With clock and check box the height is 25 + 30 + 10 + 212 + 30 + 5 = 312; with neither it is
    // 246. The width is 252 + 20 = 272.
    const QSize size(w, calendarBottom + (showCheckBox ? 30 : 0) + 5);
    resize(size);
    return size;
}
