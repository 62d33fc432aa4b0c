// Calendar identity for CalendarEvent: the calendar lists, identifier texts,
// the default and own calendars, display titles and the picker content.

#include "calendar_sync/CalendarEvent.h"

#include "calendar_sync/CalendarBridge.h"
#include "calendar_sync/CalendarRemovals.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/calendar/EventStore.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"

#include <QCoreApplication>
#include <QSet>
#include <algorithm>

namespace
{
// Turns calendars into the texts by which settings and tasks name them, and finds the calendars
// again from those texts. A writable calendar goes by its title alone; a read-only one adds a mark
// and its identifier. isRepresentable guards the stored choice and default, because a title
// holding the separator or the mark could not be read back. The chosen list drives most look-ups:
// getAllAccessCalendars matches the saved texts against the listed calendars, and the default is
// resolved through it. The own calendar is found by title, created on demand and freed of
// duplicates, and the picker content is grouped by source.
const QString &readOnlyMark()
{
    static const QString mark = QStringLiteral("[<±>]");
    return mark;
}

const QChar listSeparator = QChar(0x03A9); // Ω

const QString &chosenKey()
{
    static const QString key = QStringLiteral("savedChooseCalendars");
    return key;
}

const QString &defaultKey()
{
    static const QString key = QStringLiteral("defaultCalendar");
    return key;
}

QString ownTitle()
{
    return QString::fromUtf8(CalendarEvent::OwnCalendarTitle);
}

// Both tests are needed: a local source that happens to be titled iCloud does not count. The title
// is compared in lower case.
bool isCloudSource(const CalendarSource &source)
{
    return source.kind == CalendarSource::Kind::CalDAV && source.title.toLower() == QLatin1String("icloud");
}
} // namespace

// Empty parts are kept, so an empty text gives a list of one empty element, not an empty list.
QStringList CalendarEvent::splitIdentifierList(const QString &list)
{
    return list.split(listSeparator);
}

QString CalendarEvent::joinIdentifierList(const QStringList &texts)
{
    return texts.join(listSeparator);
}

// A read-only calendar titled Work with identifier abc becomes Work[<±>]abc, while a writable Work
// stays Work. Stored choices, the default and the tasks compare these texts exactly, so changing
// the form would orphan saved data.
QString CalendarEvent::identifierOfCalendar(const SystemCalendar &calendar)
{
    // A calendar that cannot be written for now keeps the name it has when
    // writable: it stays chosen and its tasks stay its own.
    if (calendar.allowsContentModifications || calendar.unwritableForNow)
        return calendar.title;
    return calendar.title + readOnlyMark() + calendar.identifier;
}

// Works from the recorded titles and the tasks' own texts without asking the event store, so the
// entries carry just a title and an identifier. Empty on sample data or when there is no store.
QList<SystemCalendar> CalendarEvent::calendarsNamedByTasks()
{
    ObjectStore *records = DBWorker::store();
    if (!records || DBWorker::isSample())
        return {};
    // The calendars the last activations recorded, by identifier.
    QList<SystemCalendar> out;
    QSet<QString> seen;
    const QVariantMap titles =
        UserDefaults::standard().dictionaryForKey(QStringLiteral("dictionaryCalendarsData"));
    for (auto it = titles.constBegin(); it != titles.constEnd(); ++it) {
        SystemCalendar c;
        c.identifier = it.key();
        c.title = it.value().toString();
        if (c.identifier.isEmpty() || c.title.isEmpty())
            continue;
        // Both forms are marked as seen, since the record does not say whether the calendar was
        // writable. A task naming it either way then adds no second entry.
        seen.insert(c.title);
        seen.insert(c.title + readOnlyMark() + c.identifier);
        out << c;
    }
    // Then the others the tasks name.
    for (EntityTask *t : records->all<EntityTask>()) {
        const QString &text = t->textRef(EntityTask::Attr::typeCalendarID);
        if (text.isEmpty() || t->isDeleted() || seen.contains(text))
            continue;
        seen.insert(text);
        SystemCalendar c;
        // Undoes identifierOfCalendar: Work[<±>]abc splits at the first mark into title Work and
        // identifier abc.
        const qsizetype mark = text.indexOf(readOnlyMark());
        if (mark >= 0) {
            c.title = text.left(mark);
            c.identifier = text.mid(mark + readOnlyMark().size());
        } else {
            // Its folder is not known: the title stands for it until listed.
            c.title = text;
            c.identifier = text;
        }
        out << c;
    }
    return out;
}

// A title with the separator would split into two elements of the saved list, and one with the
// mark would be read as a read-only name. The identifier is checked only where it becomes part of
// the text.
bool CalendarEvent::isRepresentable(const SystemCalendar &calendar)
{
    auto clean = [](const QString &text) {
        return !text.contains(listSeparator) && !text.contains(readOnlyMark());
    };
    return clean(calendar.title) &&
           (calendar.allowsContentModifications || calendar.unwritableForNow || clean(calendar.identifier));
}

QList<SystemCalendar> CalendarEvent::getAllCalendars()
{
    if (!hasAccesToAppleCalendar())
        return {};
    const std::vector<SystemCalendar> all = bridge()->calendars();
    return QList<SystemCalendar>(all.begin(), all.end());
}

namespace
{
std::optional<CalendarSource> sourceOf(const std::vector<CalendarSource> &sources, const QString &identifier)
{
    for (const CalendarSource &s : sources)
        if (s.identifier == identifier)
            return s;
    return std::nullopt;
}
} // namespace

QList<SystemCalendar> CalendarEvent::getAllAccessCalendars()
{
    // Asked for each task of a delete of thousands: the same all along.
    if (CalendarRemovals *together = CalendarRemovals::current())
        return together->accessCalendars(&readAccessCalendars);
    return readAccessCalendars();
}

// The result follows the order of the listed calendars, not of the saved text. A saved name that
// matches no listed calendar is passed over here but stays in the settings.
QList<SystemCalendar> CalendarEvent::readAccessCalendars()
{
    UserDefaults &defaults = UserDefaults::standard();
    QString saved;
    // The presence of the key decides, not its content: a user who chose no calendar has an empty
    // text saved, and the first-use branch must not override that.
    if (defaults.contains(chosenKey())) {
        saved = defaults.stringForKey(chosenKey());
    } else if (QCoreApplication::applicationVersion() == QLatin1String("3.0") && isOurCalendar()) {
        // First use on the version that brought the own calendar: it is chosen and the default.
        if (const auto own = getCalendar(); own && isRepresentable(*own)) {
            saved = identifierOfCalendar(*own);
            defaults.setValue(chosenKey(), saved);
            defaults.setValue(defaultKey(), saved);
            defaults.synchronize();
        }
    }
    const QStringList elements = splitIdentifierList(saved);
    const QSet<QString> chosen(elements.begin(), elements.end());
    QList<SystemCalendar> out;
    for (const SystemCalendar &c : getAllCalendars()) {
        // A folder that cannot be written was once named as a read-only
        // calendar: a choice stored so still holds.
        const bool chosenAsReadOnly =
            c.unwritableForNow && chosen.contains(c.title + readOnlyMark() + c.identifier);
        if (isRepresentable(c) && (chosen.contains(identifierOfCalendar(c)) || chosenAsReadOnly))
            out << c;
    }
    return out;
}

// The texts are built afresh from the calendars, so a choice stored under the older read-only name
// comes out under the calendar's present one.
QStringList CalendarEvent::chosenIdentifierTexts()
{
    QStringList texts;
    for (const SystemCalendar &c : getAllAccessCalendars())
        texts << identifierOfCalendar(c);
    return texts;
}

// Replaces the whole saved choice. Calendars without a storable name are logged and left out, and
// an empty list still writes the key, which counts as a choice of none.
void CalendarEvent::saveChosenCalendars(const QList<SystemCalendar> &calendars)
{
    QStringList texts;
    for (const SystemCalendar &c : calendars) {
        if (isRepresentable(c))
            texts << identifierOfCalendar(c);
        else
            Log::line(QStringLiteral("calendar %@ cannot be stored as chosen"), c.title);
    }
    UserDefaults::standard().setValue(chosenKey(), joinIdentifierList(texts));
    UserDefaults::standard().synchronize();
}

// On false the former default stays as it was.
bool CalendarEvent::saveDefaultCalendar(const SystemCalendar &calendar)
{
    if (!isRepresentable(calendar)) {
        Log::line(QStringLiteral("calendar %@ cannot be stored as the default"), calendar.title);
        return false;
    }
    UserDefaults::standard().setValue(defaultKey(), identifierOfCalendar(calendar));
    UserDefaults::standard().synchronize();
    return true;
}

QList<SystemCalendar>
CalendarEvent::getAllModifiedCalendarsFromCalendars(const QList<SystemCalendar> &calendars)
{
    QList<SystemCalendar> out;
    // Only the present write permission counts, so a calendar that is unwritable for now is
    // dropped here although it keeps its writable name.
    for (const SystemCalendar &c : calendars)
        if (c.allowsContentModifications)
            out << c;
    return out;
}

// Searches the chosen calendars alone; where two share a title, the first listed wins.
std::optional<SystemCalendar> CalendarEvent::calendarOfTitle(const QString &title)
{
    // (A copy of the list a delete keeps: never detached.)
    const QList<SystemCalendar> calendars = getAllAccessCalendars();
    for (const SystemCalendar &c : calendars)
        if (c.title == title)
            return c;
    return std::nullopt;
}

// The two forms search different lists: a marked text looks through every listed calendar, chosen
// or not, a plain title only through the chosen ones. Callers that need a chosen calendar must
// check that themselves.
std::optional<SystemCalendar> CalendarEvent::calendarOfIdentifier(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const qsizetype mark = text.indexOf(readOnlyMark());
    if (mark >= 0) {
        // Only a read-only calendar is named this way: a writable title
        // holding the mark never leads to the calendar its tail names.
        const QString identifier = text.mid(mark + readOnlyMark().size());
        // The title before the mark is not compared, so a read-only calendar renamed since is
        // still found by its identifier.
        for (const SystemCalendar &c : getAllCalendars())
            if (c.identifier == identifier && !c.allowsContentModifications && isRepresentable(c))
                return c;
        return std::nullopt;
    }
    return calendarOfTitle(text);
}

bool CalendarEvent::calendarAccessOfCalendarTypeIdentifier(const QString &text)
{
    const auto calendar = calendarOfIdentifier(text);
    if (!calendar)
        return false;
    // Compared by identifier, because a marked text may have led to a read-only calendar that is
    // not chosen.
    for (const SystemCalendar &c : getAllAccessCalendars())
        if (c.identifier == calendar->identifier)
            return true;
    return false;
}

std::optional<SystemCalendar> CalendarEvent::setDefaultCalendarFromAppleCalendar()
{
    if (!hasAccesToAppleCalendar())
        return std::nullopt;
    const QString identifier = bridge()->defaultCalendarIdentifier();
    // The calendar is returned even if its name cannot be stored. The default key is then not
    // written, and the next request asks the system again.
    for (const SystemCalendar &c : getAllCalendars())
        if (!identifier.isEmpty() && c.identifier == identifier) {
            saveDefaultCalendar(c);
            return c;
        }
    return std::nullopt;
}

std::optional<SystemCalendar> CalendarEvent::getDefaultCalendar()
{
    if (!hasAccesToCalendar())
        return std::nullopt;
    // Once a default is stored, it is the only answer: if its calendar cannot be found the result
    // is empty, with no return to the system's default.
    if (UserDefaults::standard().contains(defaultKey()))
        return calendarOfIdentifier(UserDefaults::standard().stringForKey(defaultKey()));
    return setDefaultCalendarFromAppleCalendar();
}

QString CalendarEvent::defaultCalendarText()
{
    if (!hasAccesToCalendar())
        return QString();
    if (!UserDefaults::standard().contains(defaultKey()))
        setDefaultCalendarFromAppleCalendar();
    // The stored text is given as it stands, without checking that a calendar still answers to it.
    return UserDefaults::standard().stringForKey(defaultKey());
}

std::optional<SystemCalendar> CalendarEvent::getDefaultAccessCalendar()
{
    if (!hasAccesToCalendar())
        return std::nullopt;
    if (!UserDefaults::standard().contains(defaultKey()))
        return setDefaultCalendarFromAppleCalendar();
    const auto calendar = calendarOfIdentifier(UserDefaults::standard().stringForKey(defaultKey()));
    if (!calendar)
        return std::nullopt;
    // A stored default may name a read-only calendar outside the choice; such a default gives
    // nothing here, though getDefaultCalendar returns it.
    for (const SystemCalendar &c : getAllAccessCalendars())
        if (c.identifier == calendar->identifier)
            return calendar;
    return std::nullopt;
}

// ---------------------------------------------------------------- own calendar

std::optional<SystemCalendar> CalendarEvent::getCalendar()
{
    if (!hasAccesToCalendar())
        return std::nullopt;
    const std::shared_ptr<EventStore> store = eventStore();
    // An existing calendar is looked for by title in all sources before anything is created,
    // otherwise each call would add another one.
    for (const SystemCalendar &c : store->calendars())
        if (c.title == ownTitle())
            return c;
    std::optional<CalendarSource> source;
    for (const CalendarSource &s : store->sources())
        if (!source && isCloudSource(s))
            source = s;
    // A second pass, so that the order of the sources does not matter: with a local source listed
    // before iCloud, iCloud is still taken. Local is used only when the first pass found nothing.
    for (const CalendarSource &s : store->sources())
        if (!source && s.kind == CalendarSource::Kind::Local)
            source = s;
    if (!source)
        return std::nullopt;
    QString error;
    const auto made = store->createCalendar(source->identifier, ownTitle(), &error);
    if (made)
        Log::trace(QStringLiteral("Calendar saved!"));
    else
        Log::line(QStringLiteral("creating calendar %@: %@"), ownTitle(), error);
    return made;
}

// More than a question: when several calendars bear the own title, they are merged into the first
// listed before it answers true.
bool CalendarEvent::isOurCalendar()
{
    if (!hasAccesToAppleCalendar())
        return false;
    QList<SystemCalendar> own;
    for (const SystemCalendar &c : eventStore()->calendars())
        if (c.title == ownTitle())
            own << c;
    if (own.isEmpty())
        return false;
    if (own.size() > 1)
        removeDuplicateCalendars(own);
    return true;
}

void CalendarEvent::removeDuplicateCalendars(QList<SystemCalendar> &calendars)
{
    if (calendars.isEmpty())
        return;
    // The survivor is taken out of the caller's list, which leaves exactly the calendars to be
    // emptied and removed.
    const SystemCalendar kept = calendars.takeFirst();
    const std::shared_ptr<EventStore> store = eventStore();
    // Every file of each duplicate moves, whatever its dates: a calendar is
    // removed only once it is empty, so no event is ever lost here.
    for (const SystemCalendar &other : std::as_const(calendars)) {
        QSet<QString> moved;
        for (Event event : store->storedEvents(other.identifier)) {
            // Several stored events can share one file, such as a series and its changed
            // instances. The file moves once, and a failed move is not tried again for its other
            // events.
            if (moved.contains(event.fileName))
                continue;
            moved.insert(event.fileName);
            QString error;
            if (!store->moveEvent(event, kept.identifier, false, &error))
                Log::line(QStringLiteral("moving event %@ to %@: %@"), event.title, kept.title, error);
        }
    }
    QString error;
    // All moves are committed together, and before the removals below, which count on the files
    // having left.
    if (!store->commit(&error))
        Log::line(QStringLiteral("moving events to %@: %@"), kept.title, error);
    for (const SystemCalendar &other : std::as_const(calendars)) {
        QString removeError;
        if (!store->removeCalendar(other.identifier, &removeError))
            Log::line(QStringLiteral("removing calendar %@: %@"), other.title, removeError);
    }
}

std::optional<CalendarInfo> CalendarEvent::ownCalendarInfo()
{
    // Asking for the information can create the calendar, since getCalendar does so when none
    // exists.
    const auto own = getCalendar();
    if (!own)
        return std::nullopt;
    const QColor color = getColorOfCalendar(*own);
    CalendarInfo info;
    info.title = own->title;
    info.identifierText = identifierOfCalendar(*own);
    info.red = color.redF();
    info.green = color.greenF();
    info.blue = color.blueF();
    info.alpha = color.alphaF();
    info.allowsContentModifications = own->allowsContentModifications;
    return info;
}

// ---------------------------------------------------------------- titles and colours

QColor CalendarEvent::getColorOfCalendar(const SystemCalendar &calendar)
{
    QColor color = calendar.color;
    // Whatever transparency the calendar's colour has is dropped; tasks and ownCalendarInfo get an
    // opaque one.
    color.setAlphaF(1.0);
    return color;
}

QString CalendarEvent::localizedTitleCalendar(const SystemCalendar &calendar)
{
    // A writable calendar may be the user's own Birthdays, so its title is shown untouched. Only
    // unwritable ones are matched against the system's names, in any letter case.
    if (calendar.allowsContentModifications)
        return calendar.title;
    const QString upper = calendar.title.toUpper();
    for (const char *key : {"Birthdays", "Found in Mail", "Contacts"})
        if (upper == QString::fromLatin1(key).toUpper())
            return QMLocalized(key);
    return calendar.title;
}

QString CalendarEvent::localizedTitleSource(const CalendarSource &source)
{
    if (source.title.compare(QLatin1String("Other"), Qt::CaseInsensitive) == 0)
        return QMLocalized("Other calendar");
    if (source.title.compare(QLatin1String("Subscribed Calendars"), Qt::CaseInsensitive) == 0)
        return QMLocalized("Subscribed Calendars");
    return source.title;
}

int CalendarEvent::getSourceType()
{
    for (const CalendarSource &s : bridge()->sources())
        if (isCloudSource(s))
            return 2;
    return 0;
}

// Appends to data a flat list in which each source title is followed by its calendars, and to
// selected the chosen ones in listing order, not in display order. Neither vector is cleared
// first.
void CalendarEvent::sortingAndGroupingByTitleForData(std::vector<CalendarListEntry> &data,
                                                     std::vector<SystemCalendar> &selected,
                                                     bool onlyAccessModified)
{
    const QStringList elements = splitIdentifierList(UserDefaults::standard().stringForKey(chosenKey()));
    const QSet<QString> chosen(elements.begin(), elements.end());
    const QList<SystemCalendar> calendars =
        onlyAccessModified ? getAllModifiedCalendarsFromCalendars(getAllAccessCalendars())
                           : getAllCalendars();
    const std::vector<CalendarSource> sources = bridge()->sources();

    struct Group {
        QString sourceTitle;
        std::optional<CalendarSource> source;
        std::vector<SystemCalendar> calendars;
    };
    std::vector<Group> groups;
    for (const SystemCalendar &c : calendars) {
        // A source gone since the last refresh groups its calendars untitled.
        const auto source = sourceOf(sources, c.sourceIdentifier);
        const QString title = source ? source->title : QString();
        // Groups are keyed by title, so two sources of the same title share one group under the
        // first one's heading.
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const Group &g) { return g.sourceTitle == title; });
        if (group == groups.end()) {
            groups.push_back(Group{title, source, {}});
            // push_back may move the vector's storage, so the iterator is taken anew.
            group = groups.end() - 1;
        }
        group->calendars.push_back(c);
        if (isRepresentable(c) && chosen.contains(identifierOfCalendar(c)))
            selected.push_back(c);
    }
    // Sources run in descending order of their raw titles, before translation: Other comes before
    // Home, and the untitled group comes last.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const Group &a, const Group &b) { return a.sourceTitle > b.sourceTitle; });
    for (Group &g : groups) {
        // Calendars run in ascending order by character code, so Zoo stands before art; equal
        // titles keep their listing order.
        std::stable_sort(g.calendars.begin(), g.calendars.end(),
                         [](const SystemCalendar &a, const SystemCalendar &b) { return a.title < b.title; });
        data.emplace_back(g.source ? localizedTitleSource(*g.source) : QString());
        for (const SystemCalendar &c : std::as_const(g.calendars))
            data.emplace_back(c);
    }
}
