#include "VdirSyncFixture.h"

#include "calendar_sync/CalendarReadErrors.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityProject.h"

#include <QFile>

// The calendar settings file (".system-calendar.json") that cannot be read
// for a moment (emptied, a typo, cut short by a writer, gone) is never taken
// for one without keys: the calendars it named stay, chosen, their tasks
// and what the user added to them are kept, and the user is told once.
namespace settings_file_test
{

namespace
{
enum class Layout {
    Sources, // a synced account: calendar "acct/work" under the source "acct"
    Plain,   // calendar folders right under the root
};

enum class Bad { Emptied, TrailingComma, CutShort, Removed };

struct SettingsCase {
    const char *name;
    Layout layout;
    Bad bad;
};

const SettingsCase settingsCases[] = {
    {"SourcesEmptied", Layout::Sources, Bad::Emptied},
    {"SourcesTrailingComma", Layout::Sources, Bad::TrailingComma},
    {"SourcesCutShort", Layout::Sources, Bad::CutShort},
    {"SourcesRemoved", Layout::Sources, Bad::Removed},
    {"PlainEmptied", Layout::Plain, Bad::Emptied},
    {"PlainTrailingComma", Layout::Plain, Bad::TrailingComma},
    {"PlainCutShort", Layout::Plain, Bad::CutShort},
    {"PlainRemoved", Layout::Plain, Bad::Removed},
};

// Two events of the user's own (organizer among "ownAddresses", so their
// tasks can be edited) on 12 and 13 March 2026.
QByteArray eventFile(const QByteArray &uid, const QByteArray &title, const QByteArray &day)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
           "\r\nSUMMARY:" + title + "\r\nDTSTART:202603" + day + "T090000Z\r\nDTEND:202603" + day +
           "T100000Z\r\nORGANIZER:mailto:me@example.org\r\nATTENDEE:mailto:ann@example.org\r\n"
           "END:VEVENT\r\nEND:VCALENDAR\r\n";
}
} // namespace

class SettingsFileTest : public VdirSyncFixture, public ::testing::WithParamInterface<SettingsCase>
{
protected:
    void SetUp() override
    {
        VdirSyncFixture::SetUp();
        CalendarReadErrors::deletionsHeldBack = [this](const QString &message) { told << message; };
    }
    void TearDown() override
    {
        CalendarReadErrors::deletionsHeldBack = nullptr;
        VdirSyncFixture::TearDown();
    }
    // The calendar "Work" in the layout, its events and the settings file.
    void lay(Layout layout)
    {
        QString folder = QStringLiteral("work");
        if (layout == Layout::Sources) {
            ASSERT_TRUE(QDir(root + QStringLiteral("/work")).removeRecursively());
            QDir().mkpath(root + QStringLiteral("/acct/work"));
            folder = QStringLiteral("acct/work");
            good = R"({"sources": [{"path": "acct", "title": "Work Account", "kind": "caldav"}],)"
                   R"( "ownAddresses": ["me@example.org"]})";
        } else {
            good = R"({"defaultCalendar": "work", "ownAddresses": ["me@example.org"]})";
        }
        write(folder + QStringLiteral("/displayname"), "Work");
        write(folder + QStringLiteral("/plan.ics"), eventFile("plan", "Plan", "12"));
        write(folder + QStringLiteral("/review.ics"), eventFile("review", "Review", "13"));
        write(SystemCalendarSettings::fileName(), good);
    }
    void spoil(Bad bad)
    {
        const QString name = SystemCalendarSettings::fileName();
        switch (bad) {
        case Bad::Emptied:
            write(name, QByteArray());
            break;
        case Bad::TrailingComma:
            write(name, QByteArray(good).insert(good.lastIndexOf('}'), ", "));
            break;
        case Bad::CutShort:
            write(name, good.left(good.size() / 2));
            break;
        case Bad::Removed:
            ASSERT_TRUE(QFile::remove(root + QLatin1Char('/') + name));
            break;
        }
    }
    // An activation as the app makes it: access asked afresh, the calendars
    // read, renamed and removed ones reconciled, then the inbound sync.
    void activate()
    {
        CalendarEvent::forgetAuthorization();
        if (CalendarEvent::hasAccesToAppleCalendar()) {
            CalendarEvent::refreshSourcesIfNecessary();
            CalendarEvent::handleChangedCalendars();
        }
        CalendarEvent::syncCalendarToAppWithTask(nullptr);
        ASSERT_TRUE(DBWorker::saveContext().ok());
    }
    // The user's own additions to both tasks.
    void addToTasks()
    {
        auto *project = store()->create<EntityProject>();
        project->setTitle(QStringLiteral("Launch"));
        auto *company = store()->create<EntityCompany>();
        company->setTitle(QStringLiteral("Acme"));
        auto *ann = store()->create<EntityContacts>();
        ann->setFirstName(QStringLiteral("Ann"));
        for (const char *title : {"Plan", "Review"}) {
            const auto tasks = tasksTitled(QString::fromLatin1(title));
            ASSERT_EQ(tasks.size(), 1u) << title;
            tasks.front()->setProject(project);
            tasks.front()->setCompany(company);
            tasks.front()->setDelegateToUser(ann);
        }
        ASSERT_TRUE(DBWorker::saveContext().ok());
    }
    // Everything as before the file went bad.
    void expectKept(const char *when)
    {
        SCOPED_TRACE(when);
        QStringList chosen;
        for (const SystemCalendar &c : CalendarEvent::getAllAccessCalendars())
            chosen << c.title;
        EXPECT_EQ(chosen, QStringList{QStringLiteral("Work")});
        EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("savedChooseCalendars")),
                  QStringLiteral("Work"));
        for (const char *title : {"Plan", "Review"}) {
            SCOPED_TRACE(title);
            const auto tasks = tasksTitled(QString::fromLatin1(title));
            ASSERT_EQ(tasks.size(), 1u);
            EntityTask *t = tasks.front();
            EXPECT_EQ(t->calendarTitle(), QStringLiteral("Work"));
            EXPECT_TRUE(t->allowsContentModifications());
            ASSERT_NE(t->project(), nullptr);
            EXPECT_EQ(t->project()->title(), QStringLiteral("Launch"));
            ASSERT_NE(t->company(), nullptr);
            EXPECT_EQ(t->company()->title(), QStringLiteral("Acme"));
            ASSERT_NE(t->delegateToUser(), nullptr);
            EXPECT_EQ(t->delegateToUser()->firstName(), QStringLiteral("Ann"));
        }
    }

    QByteArray good;
    QStringList told;
};

TEST_P(SettingsFileTest, ABadMomentOfTheSettingsFileKeepsTheCalendarsAndTheirTasks)
{
    const SettingsCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(lay(c.layout));
    ASSERT_NO_FATAL_FAILURE(activate());
    ASSERT_NO_FATAL_FAILURE(addToTasks());
    ASSERT_NO_FATAL_FAILURE(expectKept("before"));

    ASSERT_NO_FATAL_FAILURE(spoil(c.bad));
    for (int activation = 0; activation < 2; ++activation) {
        ASSERT_NO_FATAL_FAILURE(activate());
        expectKept("while it cannot be read");
    }
    EXPECT_EQ(told, QStringList{QStringLiteral("The calendar settings “%1/.system-calendar.json” cannot be "
                                               "read: the calendars are kept as they were.")
                                    .arg(root)});

    write(SystemCalendarSettings::fileName(), good);
    for (int activation = 0; activation < 2; ++activation) {
        ASSERT_NO_FATAL_FAILURE(activate());
        expectKept("once it is right again");
    }
    EXPECT_EQ(told.size(), 1) << told.join(QLatin1Char('\n')).toStdString();
}

// A launch that finds the file unreadable takes the last run's reading; a
// store with none remembered keeps the calendars the last run listed, as
// for a root that cannot be listed. Told once, nothing lost either way.
TEST_F(SettingsFileTest, ALaunchWithTheFileUnreadableKeepsTheCalendars)
{
    for (const bool remembered : {true, false}) {
        SCOPED_TRACE(remembered ? "the last reading remembered" : "no reading remembered");
        told.clear();
        StoreStacks::closeAll();
        CalendarEvent::reset();
        QDir(FileManager::appFolderURL()).removeRecursively();
        UserDefaults::standard().clear();
        choose(QStringLiteral("Work"));
        QDir(root).removeRecursively();
        QDir().mkpath(root + QStringLiteral("/work"));
        ASSERT_NO_FATAL_FAILURE(lay(Layout::Sources));
        ASSERT_NO_FATAL_FAILURE(activate());
        ASSERT_NO_FATAL_FAILURE(addToTasks());

        StoreStacks::closeAll();
        CalendarEvent::reset();
        if (!remembered)
            UserDefaults::standard().remove(QStringLiteral("calendarSettingsRead"));
        ASSERT_NO_FATAL_FAILURE(spoil(Bad::TrailingComma));
        ASSERT_NE(store(), nullptr);
        for (int activation = 0; activation < 2; ++activation) {
            ASSERT_NO_FATAL_FAILURE(activate());
            expectKept("while it cannot be read");
        }
        EXPECT_EQ(told.size(), 1) << told.join(QLatin1Char('\n')).toStdString();

        write(SystemCalendarSettings::fileName(), good);
        ASSERT_NO_FATAL_FAILURE(activate());
        expectKept("once it is right again");
        EXPECT_EQ(told.size(), 1) << told.join(QLatin1Char('\n')).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, SettingsFileTest, ::testing::ValuesIn(settingsCases),
                         [](const ::testing::TestParamInfo<SettingsCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace settings_file_test
