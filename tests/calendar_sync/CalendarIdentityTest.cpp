/*
 * Checks how CalendarEvent names calendars in stored texts and finds them again, and how access,
 * the picker, the sync window and event lookup follow the settings and the store. A test fills the
 * store behind events, sets the chosen list with choose(), calls CalendarEvent's static methods,
 * then compares the result or the text left in UserDefaults. Settings, environment and
 * CalendarEvent's own state outlast a single call, so tables of cases set their inputs anew before
 * asking. After a test changes the authorization of a store already asked, it calls
 * forgetAuthorization() before asking again.
 */
#include "BridgeFixture.h"

#include "store/CloudDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace
{
// Separates the elements of the saved list of chosen calendars. A title holding it would read back
// as several elements.
const QString Omega = QString(QChar(0x03A9));
// Stands between title and identifier in the text of a read-only calendar, as in
// "Holidays[<±>]hol". A writable calendar's text is its bare title.
const QString Mark = QStringLiteral("[<±>]");
} // namespace

// Holds eight calendars picked to collide: two share a title, one is read-only, and two have
// titles that imitate the stored syntax.
class CalendarIdentityTest : public BridgeFixture
{
protected:
    void SetUp() override
    {
        BridgeFixture::SetUp();
        // Tests index these calendars by position: 0 is work-1, 1 home, 2 hol, 4 omega and 7
        // marked. Inserting one in between shifts those indexes, and adding one anywhere breaks
        // the size check of 8.
        addCalendar(QStringLiteral("work-1"), QStringLiteral("Work"));
        addCalendar(QStringLiteral("home"), QStringLiteral("Home"));
        addCalendar(QStringLiteral("hol"), QStringLiteral("Holidays"), false);
        // Repeats the title of work-1, so a lookup by title has two candidates while the chosen
        // list takes in both.
        addCalendar(QStringLiteral("work-2"), QStringLiteral("Work"));
        // This title equals the saved list of the calendars "A" and "B", which are added next so
        // that a wrong split has something to hit.
        addCalendar(QStringLiteral("omega"), QStringLiteral("A") + Omega + QStringLiteral("B"));
        addCalendar(QStringLiteral("a"), QStringLiteral("A"));
        addCalendar(QStringLiteral("b"), QStringLiteral("B"));
        // Writable, yet its title has the form of a read-only text whose identifier is "home", a
        // calendar that exists here.
        addCalendar(QStringLiteral("marked"), QStringLiteral("X") + Mark + QStringLiteral("home"));
    }
};

TEST_F(CalendarIdentityTest, IdentifierTextsNameWritableCalendarsByTitleAndReadOnlyOnesByIdentifier)
{
    const auto all = CalendarEvent::getAllCalendars();
    // Fatal on a mismatch, because the lines below index up to 7.
    ASSERT_EQ(all.size(), 8);
    EXPECT_EQ(CalendarEvent::identifierOfCalendar(all[0]), QStringLiteral("Work"));
    EXPECT_EQ(CalendarEvent::identifierOfCalendar(all[2]),
              QStringLiteral("Holidays") + Mark + QStringLiteral("hol"));
    EXPECT_TRUE(CalendarEvent::isRepresentable(all[0]));
    EXPECT_TRUE(CalendarEvent::isRepresentable(all[2]));
    // Written to the list, this title would split at the separator into "A" and "B" and select two
    // other calendars.
    EXPECT_FALSE(CalendarEvent::isRepresentable(all[4])); // "AΩB"
    // Read back, this would mean the title "X" with the identifier "home" instead of the calendar
    // "marked".
    EXPECT_FALSE(CalendarEvent::isRepresentable(all[7])); // "X[<±>]home"
}

TEST_F(CalendarIdentityTest, ResolutionByChosenTitleOrReadOnlyIdentifier)
{
    struct Case {
        const char *chosen;
        QString text;
        const char *expected; // identifier, or "" for none
    };
    const QString holidays = QStringLiteral("Holidays") + Mark + QStringLiteral("hol");
    const Case cases[] = {
        {"", QString(), ""},
        {"Work", QStringLiteral("Work"), "work-1"}, // duplicate titles: the first chosen
        {"Home", QStringLiteral("Work"), ""},       // writable, not chosen
        {"Home", holidays, "hol"},                  // read-only, not chosen
        {"Work", holidays, "hol"},                  // read-only resolves chosen or not
        {"Home", QStringLiteral("Nothing") + Mark + QStringLiteral("gone"), ""},
        {"Home", QStringLiteral("Home"), "home"},
        // A writable title holding the mark reads as a read-only text: it
        // must not land on the writable calendar its tail names.
        {"Home", QStringLiteral("X") + Mark + QStringLiteral("home"), ""},
    };
    for (const Case &c : cases) {
        // Replaces the chosen list for this case, so no selection carries over from the case
        // before.
        choose(QString::fromUtf8(c.chosen));
        const auto found = CalendarEvent::calendarOfIdentifier(c.text);
        // An absent result turns into a null QString. Qt's equality does not tell null from empty,
        // so it matches the table's mark for none.
        EXPECT_EQ(found ? found->identifier : QString(), QString::fromUtf8(c.expected))
            << c.chosen << " / " << c.text.toStdString();
    }
}

TEST_F(CalendarIdentityTest, ChosenListsMatchWholeElementsInStoreOrder)
{
    struct Case {
        QString saved;
        QStringList expected;
    };
    // In the first case the list says Home before Work, but the answer follows the store: work-1,
    // home, work-2. Both "Work" calendars match here, whereas calendarOfIdentifier() settles on
    // one. "Hol" matches nothing because a prefix of "Holidays" is not a whole element.
    const Case cases[] = {
        {QStringLiteral("Home") + Omega + QStringLiteral("Work"), {"work-1", "home", "work-2"}},
        {QStringLiteral("Hol"), {}},
        {QStringLiteral("Holidays") + Mark + QStringLiteral("hol"), {"hol"}},
        // An older list holding "AΩB" names the calendars "A" and "B", never "AΩB".
        {QStringLiteral("A") + Omega + QStringLiteral("B"), {"a", "b"}},
        {QString(), {}},
    };
    for (const Case &c : cases) {
        choose(c.saved);
        EXPECT_EQ(identifiers(CalendarEvent::getAllAccessCalendars()), c.expected) << c.saved.toStdString();
    }
    UserDefaults::standard().remove(QStringLiteral("savedChooseCalendars"));
    EXPECT_TRUE(CalendarEvent::getAllAccessCalendars().isEmpty());
    // Reading a missing list must not create the key, unlike a missing default calendar, which
    // getDefaultAccessCalendar() fills in and stores.
    EXPECT_FALSE(UserDefaults::standard().contains(QStringLiteral("savedChooseCalendars")));
}

TEST_F(CalendarIdentityTest, TextsThatDoNotReadBackAreNeverStored)
{
    const auto all = CalendarEvent::getAllCalendars();
    // Passes two calendars whose titles do not read back among two that do. The bad ones, all[4]
    // and all[7], are dropped and the others are still saved, so one such title does not refuse
    // the whole list.
    CalendarEvent::saveChosenCalendars({all[4], all[1], all[7], all[2]});
    EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("savedChooseCalendars")),
              QStringLiteral("Home") + Omega + QStringLiteral("Holidays") + Mark + QStringLiteral("hol"));
    // A single default has nothing to fall back on, so the save reports false and leaves the key
    // absent.
    EXPECT_FALSE(CalendarEvent::saveDefaultCalendar(all[4]));
    EXPECT_FALSE(UserDefaults::standard().contains(QStringLiteral("defaultCalendar")));
    EXPECT_TRUE(CalendarEvent::saveDefaultCalendar(all[1]));
    EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("defaultCalendar")),
              QStringLiteral("Home"));
}

TEST_F(CalendarIdentityTest, DefaultCalendarRules)
{
    // The store names its default by identifier, "home", while the setting written below holds the
    // calendar's text, "Home".
    events->defaultCalendar = QStringLiteral("home");
    // Missing: the system default, stored, even when not chosen.
    choose(QStringLiteral("Work"));
    auto def = CalendarEvent::getDefaultAccessCalendar();
    ASSERT_TRUE(def);
    EXPECT_EQ(def->identifier, QStringLiteral("home"));
    EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("defaultCalendar")),
              QStringLiteral("Home"));
    // Stored and not chosen: a writable one resolves nowhere.
    EXPECT_FALSE(CalendarEvent::getDefaultCalendar());
    // The same call returned Home a moment ago. That was the fallback for a missing key; now that
    // "Home" is stored, the stored text decides, and it fails because only "Work" is chosen.
    EXPECT_FALSE(CalendarEvent::getDefaultAccessCalendar());
    // A read-only default resolves, but is the access default only while chosen.
    UserDefaults::standard().setValue(QStringLiteral("defaultCalendar"),
                                      QStringLiteral("Holidays") + Mark + QStringLiteral("hol"));
    ASSERT_TRUE(CalendarEvent::getDefaultCalendar());
    EXPECT_EQ(CalendarEvent::getDefaultCalendar()->identifier, QStringLiteral("hol"));
    EXPECT_FALSE(CalendarEvent::getDefaultAccessCalendar());
    // The list splits at Ω first, giving "Work" and "Holidays[<±>]hol"; the second element is then
    // the full text of the read-only calendar.
    choose(QStringLiteral("Work") + Omega + QStringLiteral("Holidays") + Mark + QStringLiteral("hol"));
    ASSERT_TRUE(CalendarEvent::getDefaultAccessCalendar());
    EXPECT_EQ(CalendarEvent::getDefaultAccessCalendar()->identifier, QStringLiteral("hol"));
    // Without access there is none.
    UserDefaults::standard().setValue(QStringLiteral("isAccessToCalendar"), QStringLiteral("NO"));
    // The default and the chosen list still stand from the steps above, so the setting alone
    // accounts for the missing result.
    EXPECT_FALSE(CalendarEvent::getDefaultCalendar());
    EXPECT_FALSE(CalendarEvent::getDefaultAccessCalendar());
}

TEST_F(CalendarIdentityTest, DisplayTitlesAndColours)
{
    SystemCalendar writable;
    writable.title = QStringLiteral("Birthdays");
    EXPECT_EQ(CalendarEvent::localizedTitleCalendar(writable), QStringLiteral("Birthdays"));
    // A writable calendar's title is the user's own text and comes back unchanged, even where a
    // read-only one with the same title is translated.
    writable.title = QStringLiteral("birthdays");
    EXPECT_EQ(CalendarEvent::localizedTitleCalendar(writable), QStringLiteral("birthdays"));
    SystemCalendar readOnly;
    readOnly.allowsContentModifications = false;
    readOnly.title = QStringLiteral("birthdays");
    EXPECT_EQ(CalendarEvent::localizedTitleCalendar(readOnly), QStringLiteral("Birthdays"));
    readOnly.title = QStringLiteral("found in mail");
    EXPECT_EQ(CalendarEvent::localizedTitleCalendar(readOnly), QStringLiteral("Found in Mail"));
    readOnly.title = QStringLiteral("Team");
    EXPECT_EQ(CalendarEvent::localizedTitleCalendar(readOnly), QStringLiteral("Team"));

    // Known source titles are matched without regard to case: "SUBSCRIBED CALENDARS" is shown as
    // "Subscribed Calendars". An unknown one such as "Work account" passes through.
    struct Case {
        const char *title;
        const char *shown;
    } sources[] = {{"other", "Other calendar"},
                   {"SUBSCRIBED CALENDARS", "Subscribed Calendars"},
                   {"Work account", "Work account"}};
    for (const Case &c : sources)
        EXPECT_EQ(
            CalendarEvent::localizedTitleSource(CalendarSource{QString(), QString::fromLatin1(c.title)}),
            QString::fromLatin1(c.shown));

    const QColor color = CalendarEvent::getColorOfCalendar(CalendarEvent::getAllCalendars().first());
    EXPECT_EQ(color, QColor(10, 20, 30, 255));
}

TEST_F(BridgeFixture, PickerGroupsBySourceTitleDescendingAndCalendarsAscending)
{
    // Appended to the fixture's sources, so the group "On This Computer" stays and takes the
    // calendars added without a source.
    events->sourceList
        << CalendarSource{QStringLiteral("ex"), QStringLiteral("Exchange"), CalendarSource::Kind::Exchange}
        << CalendarSource{QStringLiteral("ic"), QStringLiteral("iCloud"), CalendarSource::Kind::CalDAV}
        << CalendarSource{QStringLiteral("ot"), QStringLiteral("Other"), CalendarSource::Kind::Local};
    addCalendar(QStringLiteral("l2"), QStringLiteral("Zoo"));
    addCalendar(QStringLiteral("e1"), QStringLiteral("Meetings"), true, QStringLiteral("ex"));
    addCalendar(QStringLiteral("i1"), QStringLiteral("home"), true, QStringLiteral("ic"));
    addCalendar(QStringLiteral("l1"), QStringLiteral("Alpha"));
    addCalendar(QStringLiteral("i2"), QStringLiteral("Family"), false, QStringLiteral("ic"));
    addCalendar(QStringLiteral("o1"), QStringLiteral("Misc"), true, QStringLiteral("ot"));
    // Family is read-only and therefore needs its marked text; the bare title would not select it.
    choose(QStringLiteral("Zoo") + Omega + QStringLiteral("Family[<±>]i2") + Omega +
           QStringLiteral("Meetings"));

    std::vector<CalendarListEntry> data;
    std::vector<SystemCalendar> selected;
    // Flattens the mixed list into strings: a heading gets "# " in front and a calendar becomes
    // its identifier, so one comparison covers grouping and order.
    auto shownOf = [](const std::vector<CalendarListEntry> &entries) {
        QStringList out;
        for (const CalendarListEntry &e : entries)
            out << (std::holds_alternative<QString>(e) ? QStringLiteral("# ") + std::get<QString>(e)
                                                       : std::get<SystemCalendar>(e).identifier);
        return out;
    };
    // With false, unchosen calendars are listed too, and the chosen ones are also returned in
    // selected.
    CalendarEvent::sortingAndGroupingByTitleForData(data, selected, false);
    QStringList shown = shownOf(data);
    // "Other" sorts before "On This Computer" by its source title, not the shown one.
    EXPECT_EQ(shown, (QStringList{"# iCloud", "i2", "i1", "# Other calendar", "o1", "# On This Computer",
                                  "l1", "l2", "# Exchange", "e1"}));
    // Selected keeps the calendars' store order.
    EXPECT_EQ(identifiers(QList<SystemCalendar>(selected.begin(), selected.end())),
              (QStringList{"l2", "e1", "i2"}));

    // The editors' form: the writable chosen calendars only.
    data.clear();
    // Both outputs start empty, so nothing from the first call can pass for a result of the
    // second.
    selected.clear();
    CalendarEvent::sortingAndGroupingByTitleForData(data, selected, true);
    shown = shownOf(data);
    // Family is chosen but read-only, so it drops out, and the "iCloud" heading goes with it
    // because no calendar is left under it.
    EXPECT_EQ(shown, (QStringList{"# On This Computer", "l2", "# Exchange", "e1"}));
}

TEST_F(BridgeFixture, RepeatingEditRefusalFollowsAccessAndCloud)
{
    // Lives until the test ends, so the folder exists on disk whenever a case points the variable
    // at it.
    QTemporaryDir cloud;
    // The cloud folder and the cloud source must be both present or both absent for editing to be
    // allowed. The denied case has both and is still refused, so access counts before that
    // comparison.
    struct Case {
        CalendarAuthorization authorization;
        bool cloud;
        bool cloudSource;
        const char *reason;
    } cases[] = {
        {CalendarAuthorization::Denied, true, true,
         "Editing Repeated tasks is not allowed because the app has no access to the system calendar!"},
        {CalendarAuthorization::Authorized, true, false,
         "Editing Repeated tasks is not allowed because the cloud folder (QUILLMATE_CLOUD_DIR) is there but the "
         "system calendar has no source titled “iCloud”!"},
        {CalendarAuthorization::Authorized, false, true,
         "Editing Repeated tasks is not allowed because the system calendar has a source titled “iCloud” but "
         "the cloud folder (QUILLMATE_CLOUD_DIR) is not there!"},
        {CalendarAuthorization::Authorized, true, true, ""},
        {CalendarAuthorization::Authorized, false, false, ""},
    };
    for (const Case &c : cases) {
        events->authorization = c.authorization;
        CalendarEvent::forgetAuthorization();
        events->sourceList.clear();
        // The title is in capitals to show that the source is recognised whatever its case.
        if (c.cloudSource)
            events->sourceList << CalendarSource{QStringLiteral("ic"), QStringLiteral("ICLOUD"),
                                                 CalendarSource::Kind::CalDAV};
        if (c.cloud)
            qputenv("QUILLMATE_CLOUD_DIR", QFile::encodeName(cloud.path()));
        else
            qunsetenv("QUILLMATE_CLOUD_DIR");
        // Works out the refusal from the state set above and keeps it; the two checks that follow
        // read the kept message, where an empty one means allowed.
        CalendarEvent::tryCreateMessageForBanEditingRepeatTask();
        EXPECT_EQ(CalendarEvent::repeatTaskRefusalMessage(), QString::fromUtf8(c.reason));
        EXPECT_EQ(CalendarEvent::isAccessChangeRepeatTaskWithMessage(true), QByteArray(c.reason).isEmpty());
        CalendarEvent::resetMessageForBanChangeRepeat();
        // Allowed now even in the refused cases, although nothing in the store or environment
        // changed: the answer rests on the kept message, which the reset cleared.
        EXPECT_TRUE(CalendarEvent::isAccessChangeRepeatTaskWithMessage(true));
    }
    // The environment belongs to the whole process, so a leftover value would point later tests at
    // a deleted folder.
    qunsetenv("QUILLMATE_CLOUD_DIR");
}

TEST_F(BridgeFixture, AccessStates)
{
    struct Case {
        CalendarAuthorization authorization;
        bool access;
    } cases[] = {{CalendarAuthorization::Authorized, true},
                 {CalendarAuthorization::Denied, false},
                 {CalendarAuthorization::Restricted, false}};
    for (const Case &c : cases) {
        events->authorization = c.authorization;
        CalendarEvent::forgetAuthorization();
        EXPECT_EQ(CalendarEvent::hasAccesToAppleCalendar(), c.access);
        EXPECT_EQ(CalendarEvent::hasAccesToCalendar(), c.access);
    }
    // None of these three states leads to a request, so the key that tracks one was not written.
    EXPECT_FALSE(UserDefaults::standard().contains(QStringLiteral("statusRequestAccessToCalendar")));

    // Switched off in the program: the system's grant still shows.
    events->authorization = CalendarAuthorization::Authorized;
    CalendarEvent::forgetAuthorization();
    UserDefaults::standard().setValue(QStringLiteral("isAccessToCalendar"), QStringLiteral("NO"));
    EXPECT_FALSE(CalendarEvent::hasAccesToCalendar());
    EXPECT_TRUE(CalendarEvent::hasAccesToAppleCalendar());
}

TEST_F(BridgeFixture, AnAccessRequestIsAnsweredAfterTheCallAndReplacesTheStore)
{
    events->authorization = CalendarAuthorization::NotDetermined;
    // Fetched before the count is taken, so a store made by this very call is already included in
    // made.
    const std::shared_ptr<EventStore> before = CalendarEvent::eventStore();
    const int made = storesMade;
    // The answer comes through the event loop, so this first check can only say no and record the
    // request as "start".
    EXPECT_FALSE(CalendarEvent::hasAccesToAppleCalendar());
    EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("statusRequestAccessToCalendar")),
              QStringLiteral("start"));
    // A second check while the request is open asks nothing more.
    EXPECT_FALSE(CalendarEvent::hasAccesToAppleCalendar());
    // Delivers the pending answer; until this runs, the status stays at "start".
    QCoreApplication::processEvents();
    EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("statusRequestAccessToCalendar")),
              QStringLiteral("end"));
    // One new store after two checks also shows that the second check started no request of its
    // own.
    EXPECT_EQ(storesMade, made + 1);
    EXPECT_TRUE(CalendarEvent::hasAccesToAppleCalendar());
    EXPECT_TRUE(before); // the previous holder keeps its store

    // A refusal leaves the store and answers NO.
    events->authorization = CalendarAuthorization::NotDetermined;
    events->requestGrants = false;
    CalendarEvent::forgetAuthorization();
    EXPECT_FALSE(CalendarEvent::hasAccesToAppleCalendar());
    QCoreApplication::processEvents();
    // Still the count from the grant above: the refused request made no store.
    EXPECT_EQ(storesMade, made + 1);
    EXPECT_FALSE(CalendarEvent::hasAccesToAppleCalendar());
}

TEST_F(BridgeFixture, SyncWindowRunsInCalendarDays)
{
    // Counted from 11 March 2026, the periods end on 12 June 2026, 13 September 2026 and 11 March
    // 2027. The start, 8 February, lies 31 days back whatever the period.
    struct Case {
        int period;
        QDate last;
    } cases[] = {{0, QDate(2026, 3, 11).addDays(93)},
                 {1, QDate(2026, 3, 11).addDays(186)},
                 {2, QDate(2026, 3, 11).addDays(365)}};
    // Berlin leaves winter time inside the window: still whole local days.
    for (const Case &c : cases) {
        // Fatal on failure, since the checks below would otherwise measure the previous period.
        ASSERT_TRUE(CloudDefaults::shared().setValue(QStringLiteral("SyncPeriodType"), c.period));
        EXPECT_EQ(CalendarEvent::syncWindowStart(), QDateTime(QDate(2026, 2, 8), QTime(0, 0)));
        // Clocks go forward on 29 March, so adding 93 times 24 hours to midnight would land at
        // 01:00. Counting in dates keeps the end at 23:59:59 local time.
        EXPECT_EQ(CalendarEvent::syncWindowEnd(), QDateTime(c.last, QTime(23, 59, 59))) << c.period;
    }
}

TEST_F(BridgeFixture, EventExistsAnswersFromEveryCalendarAndYesWhileOneIsUnreadable)
{
    addCalendar(QStringLiteral("c1"), QStringLiteral("One"));
    addCalendar(QStringLiteral("c2"), QStringLiteral("Two"));
    Event e;
    e.uid = QStringLiteral("uid-1");
    e.calendarIdentifier = QStringLiteral("c2");
    e.start = QDateTime(QDate(2030, 1, 1), QTime(9, 0));
    e.end = e.start.addSecs(3600);
    events->eventList << e;
    EXPECT_TRUE(CalendarEvent::eventExists(QStringLiteral("uid-1"))); // far outside the window, not chosen
    EXPECT_FALSE(CalendarEvent::eventExists(QStringLiteral("uid-2")));
    // Marks c1 as unreadable. It might hold uid-2, so its absence can no longer be shown and the
    // answer turns from no to yes.
    events->calendarList[0].readErrors = true;
    EXPECT_TRUE(CalendarEvent::eventExists(QStringLiteral("uid-2")));
}
