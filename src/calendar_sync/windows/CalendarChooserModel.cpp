/*
 * Keeps the chooser's rows as one flat list, in which an entry is a header's text or a calendar,
 * and beside it the chosen calendars as copies of their own, matched by identifier. load() fills
 * both lists, and data() answers the delegate from them and from CalendarEvent. toggle() and
 * setDefault() store their change first and then announce it for the whole list, so the view asks
 * again for what it shows.
 */
#include "calendar_sync/windows/CalendarChooserModel.h"

#include "calendar_sync/CalendarReadErrors.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <algorithm>

CalendarChooserModel::CalendarChooserModel(QObject *parent) : QAbstractListModel(parent) {}

// Without access both lists stay empty; the window takes a row count of 0 as its sign to show the
// empty state.
void CalendarChooserModel::load()
{
    beginResetModel();
    m_data.clear();
    m_selected.clear();
    if (CalendarEvent::hasAccesToCalendar())
        CalendarEvent::sortingAndGroupingByTitleForData(m_data, m_selected, false);
    endResetModel();
}

int CalendarChooserModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_data.size());
}

bool CalendarChooserModel::isHeader(int row) const
{
    return row >= 0 && row < int(m_data.size()) && std::holds_alternative<QString>(m_data[size_t(row)]);
}

// Null for a header and for a row out of range. The pointer leads into m_data, so it holds only
// until the next load().
const SystemCalendar *CalendarChooserModel::calendarAt(int row) const
{
    if (row < 0 || row >= int(m_data.size()))
        return nullptr;
    return std::get_if<SystemCalendar>(&m_data[size_t(row)]);
}

bool CalendarChooserModel::isChosen(const SystemCalendar &calendar) const
{
    return std::any_of(m_selected.begin(), m_selected.end(),
                       [&](const SystemCalendar &c) { return c.identifier == calendar.identifier; });
}

QVariant CalendarChooserModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    if (!index.isValid() || row >= int(m_data.size()))
        return {};
    // A header answers two roles; the others give an invalid value, which reads as false where a
    // bool is asked for.
    if (const auto *header = std::get_if<QString>(&m_data[size_t(row)])) {
        if (role == Qt::DisplayRole)
            return *header;
        if (role == IsHeaderRole)
            return true;
        return {};
    }
    const SystemCalendar &c = std::get<SystemCalendar>(m_data[size_t(row)]);
    switch (role) {
    case Qt::DisplayRole:
        return CalendarEvent::localizedTitleCalendar(c);
    case IsHeaderRole:
        return false;
    case ChosenRole:
        return isChosen(c);
    case ColorRole: {
        QColor color = CalendarEvent::getColorOfCalendar(c);
        // The dot is drawn opaque, whatever alpha the calendar's colour carries.
        color.setAlphaF(1.0);
        return color;
    }
    case DefaultRole: {
        // The default is ringed whether it is chosen or not: a writable
        // calendar's text resolves only while it is chosen.
        if (!c.allowsContentModifications || !CalendarEvent::isRepresentable(c))
            return false;
        const QString def = CalendarEvent::defaultCalendarText();
        // The empty text is ruled out first, so that having no default never matches a calendar.
        return !def.isEmpty() && def == CalendarEvent::identifierOfCalendar(c);
    }
    case EnabledRole:
        return CalendarEvent::isRepresentable(c);
    case ReadErrorsRole:
        return CalendarReadErrors::summary(c);
    default:
        return {};
    }
}

bool CalendarChooserModel::toggle(int row)
{
    const SystemCalendar *c = calendarAt(row);
    // A calendar whose text would not read back is never stored as chosen.
    if (!c || !CalendarEvent::isRepresentable(*c))
        return false;
    Log::trace(QStringLiteral("%@"), c->identifier);
    const auto found = std::find_if(m_selected.begin(), m_selected.end(),
                                    [&](const SystemCalendar &s) { return s.identifier == c->identifier; });
    // A newly chosen calendar goes to the end and an unchosen one leaves the others in their
    // order; the list is stored in that order.
    if (found == m_selected.end())
        m_selected.push_back(*c);
    else
        m_selected.erase(found);
    savedChooseCalendars();
    refresh();
    return true;
}

// False for a header, a row out of range or a read-only calendar, with nothing stored; otherwise
// whether the default was saved.
bool CalendarChooserModel::setDefault(int row)
{
    const SystemCalendar *c = calendarAt(row);
    bool stored = false;
    if (c && c->allowsContentModifications)
        stored = CalendarEvent::saveDefaultCalendar(*c);
    refresh();
    return stored;
}

void CalendarChooserModel::savedChooseCalendars() const
{
    QStringList texts;
    for (const SystemCalendar &c : m_selected)
        texts << CalendarEvent::identifierOfCalendar(c);
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setValue(QStringLiteral("savedChooseCalendars"), CalendarEvent::joinIdentifierList(texts));
    defaults.synchronize();
}

void CalendarChooserModel::refresh()
{
    // An empty list has no first or last index to name. The whole range is announced because a new
    // default changes two rows: the one that gains the ring and the one that loses it.
    if (!m_data.empty())
        emit dataChanged(index(0), index(int(m_data.size()) - 1));
}
