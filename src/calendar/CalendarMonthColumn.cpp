/*
 * Keeps the text, size and place of a day cell's two labels, and finds cells by date, index or
 * point. Every setter that changes the frame or a text ends in placeLabels(), so the label frames
 * stay right whichever of them runs last. The look-ups skip null entries and return pointers
 * borrowed from the caller's list.
 */
#include "calendar/CalendarMonthColumn.h"

#include "platform/Localization.h"
#include "platform/SafeFormat.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QFontMetricsF>
#include <QLocale>
#include <cmath>

QSizeF CalendarMonthColumn::fittedSize(const QString &text, const QFont &font)
{
    // A label's text sits two points in from either side.
    const QFontMetricsF metrics(font);
    return {std::ceil(metrics.horizontalAdvance(text)) + 4, std::ceil(metrics.height())};
}

QFont CalendarMonthColumn::moreFont()
{
    return QMFont::SFUIDisplayRegular10();
}

QColor CalendarMonthColumn::moreColor()
{
    return QMColor::standartTextGrayColor();
}

void CalendarMonthColumn::setFrame(const QRectF &frame)
{
    m_frame = frame;
    placeLabels();
}

// Works from the stored sizes alone, so it measures no text. In a cell 100 wide, a day number 25
// wide starts at 100 - 25 - 9 = 66 and ends 9 short of the right edge.
void CalendarMonthColumn::placeLabels()
{
    const double w = m_frame.width();
    const double h = m_frame.height();
    m_dayNumberFrame = QRectF(w - m_dayNumberSize.width() - kLabelIndent, kDayNumberTop,
                              m_dayNumberSize.width(), m_dayNumberSize.height());
    // The label ends one point above the cell's bottom; the width stops at 0 in a cell narrower
    // than the indent.
    m_moreFrame = QRectF(kLabelIndent, h - m_moreSize.height() - 1, std::max(0.0, w - kLabelIndent),
                         m_moreSize.height());
}

void CalendarMonthColumn::setDayNumber(const QDateTime &day)
{
    const QDate d = day.toLocalTime().date();
    const QLocale locale;
    m_dayNumberText =
        d.day() == 1 ? locale.toString(d, QStringLiteral("MMM d")) : locale.toString(d, QStringLiteral("d"));
    // Measured with dayNumberFont as it is now; a font set later needs another call.
    m_dayNumberSize = fittedSize(m_dayNumberText, dayNumberFont);
    placeLabels();
}

void CalendarMonthColumn::labelMoreEventHidden()
{
    m_moreVisible = numberOfHiddenRows >= 1;
    if (!m_moreVisible) {
        m_moreText.clear();
        // The height is kept without a text, so the frame still sits at the bottom edge.
        m_moreSize = QSizeF(0, std::ceil(QFontMetricsF(moreFont()).height()));
    } else {
        m_moreText =
            SafeFormat::fill(QStringLiteral("%ld %@"), qlonglong(numberOfHiddenRows), QMLocalized("more"));
        m_moreSize = fittedSize(m_moreText, moreFont());
    }
    placeLabels();
}

CalendarMonthColumn *CalendarMonthColumn::getColumnWithDate(const QDateTime &date,
                                                            const std::vector<CalendarMonthColumn *> &cells)
{
    if (!date.isValid())
        return nullptr;
    const QDate day = date.toLocalTime().date();
    for (CalendarMonthColumn *cell : cells)
        if (cell && cell->date.toLocalTime().date() == day)
            return cell;
    return nullptr;
}

CalendarMonthColumn *CalendarMonthColumn::getColumn(int column,
                                                    const std::vector<CalendarMonthColumn *> &cells)
{
    for (CalendarMonthColumn *cell : cells)
        if (cell && cell->column == column)
            return cell;
    return nullptr;
}

CalendarMonthColumn *CalendarMonthColumn::columnWithPoint(const QPointF &point,
                                                          const std::vector<CalendarMonthColumn *> &cells)
{
    for (CalendarMonthColumn *cell : cells) {
        if (!cell)
            continue;
        const QRectF f = cell->frame();
        // Right and bottom edges are excluded, so a point on the border of two cells belongs to
        // the later one only.
        if (point.x() >= f.left() && point.x() < f.right() && point.y() >= f.top() && point.y() < f.bottom())
            return cell;
    }
    return nullptr;
}

int CalendarMonthColumn::getColumnNumberWithDate(const QDateTime &date, const QDateTime &rowStart)
{
    if (!date.isValid() || !rowStart.isValid())
        return -1;
    // For a row starting on the 3rd, the 9th gives 6, while the 10th (7) and the 2nd (-1) both
    // give -1.
    const qint64 days = rowStart.toLocalTime().date().daysTo(date.toLocalTime().date());
    return days >= 0 && days <= 6 ? int(days) : -1;
}
