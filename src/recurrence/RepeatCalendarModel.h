#pragma once

#include "recurrence/RecurrenceFrequency.h"

#include <QList>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <functional>

// The logic of the repeat grid: which cells exist for a frequency, where
// they sit, which are selected, and what a press on a cell does. The grid
// view draws from it and forwards its mouse events.
//
// Cells are identified by their 1-based number: weekly 1 Monday ... 7 Sunday,
// monthly the day of the month, yearly the month.
class RepeatCalendarModel
{
public:
    RepeatCalendarModel() = default;

    // Takes the configuration of the frequency, clears the selection and
    // recreates the cells (even for the same frequency).
    void setTypeRepeatCalendar(RecurrenceFrequency frequency);
    RecurrenceFrequency typeRepeatCalendar() const { return m_type; }

    int itemsCount() const { return m_itemsCount; }
    int rowCount() const { return m_rowCount; }
    int columnCount() const { return m_columnCount; }
    QSizeF cellSize() const { return m_cellSize; }
    // The grid's size: its cells plus a 1-point margin on every side; 0 by 0
    // without cells.
    QSizeF gridSize() const;

    QString titleForNumber(int number) const;
    // Frame of a cell in the grid (flipped: y grows downwards).
    QRectF frameOfItem(int number) const;
    bool isLastRow(int number) const;
    bool isLastColumn(int number) const;

    // Marks cells selected without telling anyone. Weekly: 0-based positions
    // (0 Monday ... 6 Sunday); otherwise cell numbers. Positions outside the
    // grid are ignored.
    void selectItems(const QList<int> &items, RecurrenceFrequency frequency);
    bool isSelected(int number) const { return m_selected.contains(number); }
    // Selected cell numbers, ascending (weekly: Monday first).
    QList<int> selectedNumbers() const;

    // A press: down in a cell, drags in or out of it, release. Only the cell
    // where the press began can change, and only when released inside it.
    void mouseDown(int number);
    void mouseDragged(bool insideThePressedCell);
    void mouseUp();
    // The cell shows its pressed look while the button is down.
    bool isHighlighted(int number) const { return m_pressed == number; }

    // Selects or deselects a cell as a click does; the last selected cell
    // stays selected. Tells selectionChanged of every change.
    void toggleItem(int number);

    // Told of each change made by a click: cell number and new state.
    std::function<void(int number, bool selected)> selectionChanged;
    // Told whenever the look of the grid changes (cells, selection, press).
    std::function<void()> changed;

private:
    bool exists(int number) const { return number >= 1 && number <= m_itemsCount; }
    void notifyChanged() const;

    RecurrenceFrequency m_type = RecurrenceFrequency::Daily;
    int m_itemsCount = 0;
    int m_rowCount = 0;
    int m_columnCount = 0;
    QSizeF m_cellSize;
    QSet<int> m_selected;
    int m_pressed = 0;
    bool m_entered = false;
};
