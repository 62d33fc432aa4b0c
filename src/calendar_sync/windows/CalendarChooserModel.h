#pragma once

#include "calendar_sync/CalendarEvent.h"

#include <QAbstractListModel>
#include <vector>

// The chooser's rows: source headers and calendars, with the chosen set and
// the default calendar. The table shows it; the window acts on it.
class CalendarChooserModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        IsHeaderRole = Qt::UserRole + 1,
        ChosenRole,
        ColorRole,
        DefaultRole,
        EnabledRole,
        // The calendar's read errors in a few words (empty: none).
        ReadErrorsRole,
    };

    explicit CalendarChooserModel(QObject *parent = nullptr);

    // Reads the rows and the stored choice (none without access).
    void load();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    bool isHeader(int row) const;
    const SystemCalendar *calendarAt(int row) const;
    bool isChosen(const SystemCalendar &calendar) const;
    const std::vector<CalendarListEntry> &rows() const { return m_data; }
    const std::vector<SystemCalendar> &chosen() const { return m_selected; }

    // A calendar row joins or leaves the chosen set, which is stored at once.
    // Headers and calendars whose text cannot be stored do nothing.
    bool toggle(int row);
    // Stores the row's writable calendar as the default for new tasks.
    bool setDefault(int row);
    // Stores the chosen set under "savedChooseCalendars", in its order.
    void savedChooseCalendars() const;
    // Redraws every row.
    void refresh();

private:
    std::vector<CalendarListEntry> m_data;
    std::vector<SystemCalendar> m_selected;
};
