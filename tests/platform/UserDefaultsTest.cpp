/*
 * Checks that settings keep their values and types through a save and a reload, and that the file
 * behind them survives failed and interrupted writes. The tests share the single
 * UserDefaults::standard() store: they set values, call synchronize() to write them and reload()
 * before reading back. The later tests also look at the file directly, by its identity or its
 * bytes, to tell whether a write took place.
 */
#include "platform/UserDefaults.h"
#include "support/FullDisk.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Clears the shared store on both sides of each test, so that keys left by one cannot satisfy or
// spoil the checks of another.
class UserDefaultsTest : public ::testing::Test
{
protected:
    void SetUp() override { UserDefaults::standard().clear(); }
    void TearDown() override { UserDefaults::standard().clear(); }
};

TEST_F(UserDefaultsTest, MissingIsToldApartFromZero)
{
    UserDefaults &d = UserDefaults::standard();
    EXPECT_FALSE(d.contains("valueSwitchDatabase"));
    EXPECT_FALSE(d.value("valueSwitchDatabase").isValid());
    d.setValue("valueSwitchDatabase", 0);
    d.synchronize();
    d.reload();
    EXPECT_TRUE(d.contains("valueSwitchDatabase"));
    // The stored 0 must come back as an int, since integerForKey() also gives 0 for an absent key
    // and could not tell the two apart.
    EXPECT_EQ(d.value("valueSwitchDatabase").typeId(), QMetaType::Int);
    EXPECT_EQ(d.integerForKey("valueSwitchDatabase"), 0);
    d.remove("valueSwitchDatabase");
    EXPECT_FALSE(d.contains("valueSwitchDatabase"));
}

TEST_F(UserDefaultsTest, NestedFilterDictionariesSurviveARestart)
{
    const QDateTime from(QDate(2026, 5, 3), QTime(8, 30));
    // Mixes a bool, a date and non-ASCII text inside maps within a list, so that each has to
    // survive nesting as well as storage.
    QVariantMap period{{"Key", "Period"}, {"Enabled", true}, {"From", from}, {"To", "±#"}};
    QVariantMap project{
        {"Key", "Project"},
        {"Enabled", false},
        {"Value", QVariantList{"quillmate://a/EntityProject/p1", "quillmate://a/EntityProject/p2"}}};
    QVariantMap inbox{{"Enabled", true}, {"Array", QVariantList{period, project}}};
    QVariantMap filters{{"Inbox", inbox},
                        {"Today", QVariantMap{{"Enabled", false}, {"Array", QVariantList{}}}}};

    UserDefaults &d = UserDefaults::standard();
    d.setValue("TaskFilters", filters);
    d.synchronize();
    d.reload();

    const QVariantMap back = d.dictionaryForKey("TaskFilters");
    EXPECT_EQ(back, filters);
    const QVariantList entries = back.value("Inbox").toMap().value("Array").toList();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.at(0).toMap().value("From").typeId(), QMetaType::QDateTime);
    EXPECT_EQ(entries.at(0).toMap().value("From").toDateTime(), from);
    EXPECT_EQ(entries.at(0).toMap().value("To").toString(), QStringLiteral("±#"));
    // Checked apart from the equality above, because QVariant compares numeric types by value: a
    // false that came back as the int 0 would still be equal.
    EXPECT_EQ(entries.at(1).toMap().value("Enabled").typeId(), QMetaType::Bool);
}

TEST_F(UserDefaultsTest, TypedAccessors)
{
    UserDefaults &d = UserDefaults::standard();
    // Kept as text, yet read as false by boolForKey(); stringForKey() still returns the original
    // NO.
    d.setValue("isAccessToCalendar", "NO");
    d.setValue("CalendarState", 2);
    d.setValue("FirstRun", QDateTime(QDate(2026, 1, 1), QTime(9, 0)));
    d.synchronize();
    d.reload();
    EXPECT_FALSE(d.boolForKey("isAccessToCalendar"));
    EXPECT_EQ(d.stringForKey("isAccessToCalendar"), QStringLiteral("NO"));
    EXPECT_EQ(d.integerForKey("CalendarState"), 2);
    EXPECT_EQ(d.dateForKey("FirstRun"), QDateTime(QDate(2026, 1, 1), QTime(9, 0)));
    // A number is not turned into a date: the 2 stored here gives an invalid QDateTime.
    EXPECT_FALSE(d.dateForKey("CalendarState").isValid());
    EXPECT_EQ(d.integerForKey("absent"), 0);
}

TEST_F(UserDefaultsTest, AnEqualValueIsNotWrittenAgain)
{
    const QString file = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/Quillmate/Quillmate.conf");
    // Inode and modification time in nanoseconds: replacing the file by a rename changes the
    // first, rewriting it in place changes the second. A time of 3 s and 5 ns becomes 3000000005.
    auto identity = [&] {
        struct stat st {
        };
        ::stat(QFile::encodeName(file).constData(), &st);
        return std::pair<quint64, qint64>(st.st_ino,
                                          qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
    };
    UserDefaults &d = UserDefaults::standard();
    const QVariantMap titles{{"cal-1", "Home"}, {"cal-2", "Work"}};
    d.setValue("dictionaryCalendarsData", titles);
    d.setValue("sumStatuses", "2");
    d.synchronize();
    const auto written = identity();
    d.setValue("dictionaryCalendarsData", titles);
    d.setValue("sumStatuses", "2");
    d.synchronize();
    EXPECT_EQ(identity(), written);

    // A value of another type or content is written.
    d.setValue("sumStatuses", 2);
    // The text 2 and the number 2 count as different values, so this one has to reach the file.
    d.synchronize();
    EXPECT_NE(identity(), written);
    d.reload();
    EXPECT_EQ(d.value("sumStatuses").typeId(), QMetaType::Int);
    EXPECT_EQ(d.dictionaryForKey("dictionaryCalendarsData"), titles);
}

// The settings file is written whole or not at all: a write the disk
// refuses leaves the file as it was, is told once and is written once the
// disk takes it; a write killed at any of its steps leaves every setting
// the file held (the new one too once it was renamed in place).
TEST_F(UserDefaultsTest, ARefusedOrKilledWriteKeepsEverySetting)
{
    const QString file = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/Quillmate/Quillmate.conf");
    const auto bytes = [&file] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    UserDefaults &d = UserDefaults::standard();
    // More than the full disk below lets a file hold.
    for (int i = 0; i < 40; ++i)
        d.setValue(QStringLiteral("Key%1").arg(i), QStringLiteral("value %1 ").arg(i).repeated(8));
    d.setValue("dictionaryCalendarsData", QVariantMap{{"cal-1", "Home"}});
    ASSERT_TRUE(d.synchronize());
    // Reloads first, so it judges what the file holds. Any unsaved change must therefore be
    // written before this is called.
    const auto everyKeyKept = [&d] {
        d.reload();
        for (int i = 0; i < 40; ++i)
            if (d.stringForKey(QStringLiteral("Key%1").arg(i)) !=
                QStringLiteral("value %1 ").arg(i).repeated(8))
                return false;
        return d.dictionaryForKey("dictionaryCalendarsData") == QVariantMap{{"cal-1", "Home"}};
    };

    // The callback refers to this local list, so it is set back to null before the test ends.
    QStringList told;
    UserDefaults::writeFailed = [&told](const QString &message) { told << message; };
    const QByteArray before = bytes();
    {
        // The 40 values alone take 10 x 64 + 30 x 72 = 2800 characters, far above this limit of
        // 512, so the write cannot fit. The limit ends with the block, which lets the later
        // synchronize() succeed.
        FullDisk full(512);
        d.setValue("DeliveredReminders", QVariantList{"r1", "r2"});
        EXPECT_FALSE(d.synchronize());
        EXPECT_EQ(bytes(), before);
        EXPECT_FALSE(d.synchronize()); // tried again: not told again
        EXPECT_EQ(bytes(), before);
    }
    EXPECT_EQ(told.size(), 1);
    // EXPECT_EQ does not stop the test, so the list is checked for being empty before its first
    // entry is read.
    EXPECT_TRUE(!told.isEmpty() && told[0].contains(QStringLiteral("Quillmate.conf")))
        << qPrintable(told.join(""));
    EXPECT_EQ(d.arrayForKey("DeliveredReminders"), (QVariantList{"r1", "r2"})); // kept in memory meanwhile
    // The refused value is still pending and goes out now without being set again.
    EXPECT_TRUE(d.synchronize());
    EXPECT_TRUE(everyKeyKept());
    EXPECT_EQ(d.arrayForKey("DeliveredReminders"), (QVariantList{"r1", "r2"}));
    UserDefaults::writeFailed = nullptr;

    for (const UserDefaults::Step step : {UserDefaults::Step::Written, UserDefaults::Step::Checked,
                                          UserDefaults::Step::Synced, UserDefaults::Step::Renamed}) {
        SCOPED_TRACE(int(step));
        // The child works on its own copy of memory and shares only the file with the parent, so
        // whatever the parent finds after a reload was put there by the interrupted write.
        const pid_t child = ::fork();
        if (child == 0) {
            // SIGKILL cannot be caught, so the child gets no chance to finish or tidy up after the
            // chosen step.
            UserDefaults::stepHook() = [step](UserDefaults::Step reached) {
                if (reached == step)
                    ::kill(::getpid(), SIGKILL);
            };
            d.setValue("Killed", int(step));
            d.synchronize();
            // Reached only if the hook never fired; the normal exit then fails the WIFSIGNALED
            // check. Unlike exit(), it runs no exit handlers or static destructors inherited from
            // the test process.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_TRUE(everyKeyKept());
        // Relies on the reload made by everyKeyKept() just above. The new key shows up only after
        // Renamed; a kill at Written, Checked or Synced leaves the old file in place.
        EXPECT_EQ(d.contains("Killed"), step == UserDefaults::Step::Renamed);
        // Takes the key out of the file again, so that the next round does not find one left by
        // this round.
        d.remove("Killed");
        ASSERT_TRUE(d.synchronize());
    }
}
