#pragma once

#include "uikit/rows/RowItemView.h"

#include <map>
#include <vector>

class DatePicker;
class QLabel;
class QMPopUpButton;
class QPushButton;

// An editor's rows and their controls, found by the editor's own row key.
// The editor registers what it builds; lookups of a row without that
// control give null.
template <class Key> class EditorRows
{
public:
    RowItemView *row(Key key) const { return find(m_rowByKind, key); }
    QLabel *label(Key key) const { return find(m_labels, key); }
    QMPopUpButton *popUp(Key key) const { return find(m_popUps, key); }
    DatePicker *datePicker(Key key) const { return find(m_pickers, key); }
    QPushButton *deleteButton(Key key) const { return find(m_deleteButtons, key); }

    // In stacking order.
    const std::vector<RowItemView *> &rows() const { return m_rows; }
    const std::map<Key, QLabel *> &labels() const { return m_labels; }
    const std::map<Key, QMPopUpButton *> &popUps() const { return m_popUps; }
    const std::map<Key, DatePicker *> &datePickers() const { return m_pickers; }
    const std::map<Key, QPushButton *> &deleteButtons() const { return m_deleteButtons; }

    void addRow(Key key, RowItemView *row)
    {
        m_rows.push_back(row);
        m_rowByKind[key] = row;
    }
    void addLabel(Key key, QLabel *label) { m_labels[key] = label; }
    void addPopUp(Key key, QMPopUpButton *popUp) { m_popUps[key] = popUp; }
    void addDatePicker(Key key, DatePicker *picker) { m_pickers[key] = picker; }
    void addDeleteButton(Key key, QPushButton *button) { m_deleteButtons[key] = button; }

    // Shows the row at the height (0 hides it); a row without a height
    // constraint keeps its own.
    void setRowHeight(Key key, double height) const
    {
        RowItemView *r = row(key);
        if (!r || !r->heightConstraint())
            return;
        r->heightConstraint()->setConstant(height);
        r->updateConstraint();
    }

private:
    template <class T> static T *find(const std::map<Key, T *> &map, Key key)
    {
        const auto it = map.find(key);
        return it == map.end() ? nullptr : it->second;
    }

    std::vector<RowItemView *> m_rows;
    std::map<Key, RowItemView *> m_rowByKind;
    std::map<Key, QLabel *> m_labels;
    std::map<Key, QMPopUpButton *> m_popUps;
    std::map<Key, DatePicker *> m_pickers;
    std::map<Key, QPushButton *> m_deleteButtons;
};
