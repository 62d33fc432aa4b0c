/*
 * Keeps the state of a grid of numbered cells: its shape for a frequency, the selected cells and
 * the press in progress. Setting the frequency has to come first, because until then the grid has
 * no cells and every number is refused. A press runs from mouseDown through mouseDragged to
 * mouseUp, which toggles the cell if the pointer is still inside. Toggling reports to
 * selectionChanged, whereas selecting from code only asks for a redraw through changed.
 */
#include "recurrence/RepeatCalendarModel.h"

#include <QDate>
#include <QLocale>
#include <algorithm>

namespace
{
struct Configuration {
    int items;
    int rows;
    int columns;
    QSizeF cell;
};

Configuration configurationFor(RecurrenceFrequency frequency)
{
    switch (frequency) {
    case RecurrenceFrequency::Weekly:
        return {7, 1, 7, QSizeF(36, 30)};
    case RecurrenceFrequency::Monthly:
        // Five rows of seven leave 35 places for 31 cells, so the last row holds just 29 to 31.
        return {31, 5, 7, QSizeF(36, 35)};
    case RecurrenceFrequency::Yearly:
        return {12, 3, 4, QSizeF(36, 35)};
    default:
        return {0, 0, 0, QSizeF(0, 0)};
    }
}

// First letter of each word upper case, the others lower case.
QString capitalisedWords(const QString &text)
{
    QString result = text.toLower();
    bool wordStart = true;
    for (QChar &c : result) {
        if (c.isLetter()) {
            if (wordStart)
                c = c.toUpper();
            wordStart = false;
        } else {
            // A digit or punctuation mark does not start a new word, so "1st" keeps its small "s".
            wordStart = c.isSpace();
        }
    }
    return result;
}
} // namespace

void RepeatCalendarModel::setTypeRepeatCalendar(RecurrenceFrequency frequency)
{
    const Configuration c = configurationFor(frequency);
    m_type = frequency;
    m_itemsCount = c.items;
    m_rowCount = c.rows;
    m_columnCount = c.columns;
    m_cellSize = c.cell;
    // A number means a different thing under another frequency, so the old selection cannot carry
    // over. Clearing the press makes a release that comes after the change toggle nothing.
    m_selected.clear();
    m_pressed = 0;
    m_entered = false;
    notifyChanged();
}

QSizeF RepeatCalendarModel::gridSize() const
{
    const qreal width = m_cellSize.width() * m_columnCount;
    const qreal height = m_cellSize.height() * m_rowCount;
    // The margin is added only when there are cells: a weekly grid is 7 * 36 + 2 = 254 wide and 32
    // high.
    return QSizeF(width != 0 ? width + 2 : 0, height != 0 ? height + 2 : 0);
}

QString RepeatCalendarModel::titleForNumber(int number) const
{
    if (!exists(number))
        return QString();
    switch (m_type) {
    case RecurrenceFrequency::Weekly: {
        static const char *const codes[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
        return QLatin1String(codes[number - 1]);
    }
    case RecurrenceFrequency::Monthly:
        return QString::number(number);
    case RecurrenceFrequency::Yearly:
        // Only the month of this date is shown; day 1 exists in every month.
        return capitalisedWords(QLocale().toString(QDate(2001, number, 1), u"MMM"));
    default:
        return QString();
    }
}

QRectF RepeatCalendarModel::frameOfItem(int number) const
{
    if (!exists(number) || m_columnCount <= 0)
        return QRectF();
    // Day 10 gives row 9 / 7 = 1 and column 9 % 7 = 2, so its frame starts at (73, 36).
    const int row = (number - 1) / m_columnCount;
    const int column = (number - 1) % m_columnCount;
    return QRectF(QPointF(1 + column * m_cellSize.width(), 1 + row * m_cellSize.height()), m_cellSize);
}

bool RepeatCalendarModel::isLastRow(int number) const
{
    return exists(number) && m_columnCount > 0 && (number - 1) / m_columnCount == m_rowCount - 1;
}

bool RepeatCalendarModel::isLastColumn(int number) const
{
    return exists(number) && m_columnCount > 0 && (number - 1) % m_columnCount == m_columnCount - 1;
}

void RepeatCalendarModel::selectItems(const QList<int> &items, RecurrenceFrequency frequency)
{
    for (int item : items) {
        // Adds to the current selection and does not clear it; setTypeRepeatCalendar does that.
        // Weekly positions count from 0, cells from 1.
        const int number = frequency == RecurrenceFrequency::Weekly ? item + 1 : item;
        if (exists(number))
            m_selected.insert(number);
    }
    notifyChanged();
}

QList<int> RepeatCalendarModel::selectedNumbers() const
{
    QList<int> numbers(m_selected.begin(), m_selected.end());
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

void RepeatCalendarModel::mouseDown(int number)
{
    if (!exists(number))
        return;
    m_pressed = number;
    m_entered = true;
    notifyChanged();
}

void RepeatCalendarModel::mouseDragged(bool insideThePressedCell)
{
    // Drags without a press, or without crossing the cell's edge, cause no redraw.
    if (m_pressed == 0 || insideThePressedCell == m_entered)
        return;
    m_entered = insideThePressedCell;
    notifyChanged();
}

void RepeatCalendarModel::mouseUp()
{
    // The press is copied and cleared before the toggle, so the callbacks already see the cell
    // released.
    const int pressed = m_pressed;
    const bool entered = m_entered;
    m_pressed = 0;
    m_entered = false;
    notifyChanged();
    if (pressed != 0 && entered)
        toggleItem(pressed);
}

void RepeatCalendarModel::toggleItem(int number)
{
    if (!exists(number))
        return;
    if (m_selected.contains(number)) {
        if (m_selected.size() < 2)
            return; // the last selected cell stays selected
        m_selected.remove(number);
        notifyChanged();
        if (selectionChanged)
            selectionChanged(number, false);
    } else {
        // The set changes before selectionChanged is called, because RepeatPickerModel may build a
        // whole rule from the selection inside that callback.
        m_selected.insert(number);
        notifyChanged();
        if (selectionChanged)
            selectionChanged(number, true);
    }
}

void RepeatCalendarModel::notifyChanged() const
{
    if (changed)
        changed();
}
