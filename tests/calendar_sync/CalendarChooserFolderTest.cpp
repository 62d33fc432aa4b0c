/*
 * Checks the calendar chooser against real folders on disk, under the root that the base fixture
 * provides. The tests change the folders or the settings file first and then construct a fresh
 * controller, since what it lists and says is settled for that opening. Rows are read back through
 * the model, and the explanation for an empty list through the controller's two labels, which are
 * null when there are calendars to show.
 */
#include "VdirSyncFixture.h"

#include "calendar_sync/windows/CalendarChooserModel.h"
#include "calendar_sync/windows/CalendarsAppleWindowController.h"

#include <QLabel>

// The chooser over a real calendar folder: it lists the folders as they
// are when it opens, and without any it says why and where calendars are
// looked for.
class CalendarChooserFolderTest : public VdirSyncFixture
{
protected:
    // Skips header rows, so the result holds calendar titles in row order.
    static QStringList titles(const CalendarsAppleWindowController &w)
    {
        QStringList out;
        for (int i = 0; i < w.model()->rowCount(); ++i)
            if (!w.model()->isHeader(i))
                out << w.model()->index(i).data().toString();
        return out;
    }
    // A failed ASSERT leaves just this helper, not the test, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop there too.
    void addFolder(const QString &name, const QByteArray &title)
    {
        ASSERT_TRUE(QDir().mkpath(root + QLatin1Char('/') + name));
        write(name + QStringLiteral("/displayname"), title);
    }
};

TEST_F(CalendarChooserFolderTest, CalendarsMadeWhileTheSheetIsClosedAreListedWhenItOpens)
{
    {
        // The inner scope destroys this controller before the folders are made, so the second one
        // has to find them by itself.
        CalendarsAppleWindowController w;
        EXPECT_EQ(titles(w), QStringList{QStringLiteral("Work")});
    }
    // Made while the app stays in front: no activation reads the folder.
    ASSERT_NO_FATAL_FAILURE(addFolder(QStringLiteral("travel"), "Travel"));
    ASSERT_NO_FATAL_FAILURE(addFolder(QStringLiteral("family"), "Family"));
    CalendarsAppleWindowController w;
    // Travel was made before Family, yet Family is expected first: the rows do not follow the
    // order of creation.
    EXPECT_EQ(titles(w),
              (QStringList{QStringLiteral("Family"), QStringLiteral("Travel"), QStringLiteral("Work")}));
    EXPECT_EQ(w.noAccessLabel(), nullptr);
}

TEST_F(CalendarChooserFolderTest, WithoutCalendarsTheSheetSaysWhyAndWhereTheyAreLookedFor)
{
    ASSERT_TRUE(QDir(root + QStringLiteral("/work")).removeRecursively());
    const struct {
        const char *name;
        QByteArray settings; // .system-calendar.json; empty: none
        const char *said;
        const char *detail;
    } cases[] = {
        {"access, no calendar folder yet", {}, "No calendars yet", "Quillmate looks for calendars in “"},
        {"access refused", R"({"authorization": "denied"})", "No access to the system calendar",
         "Quillmate reads the system calendar from “"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what an earlier case wrote, so a case with empty settings really runs without the
        // file.
        QFile::remove(root + QStringLiteral("/.system-calendar.json"));
        if (!c.settings.isEmpty())
            ASSERT_NO_FATAL_FAILURE(write(QStringLiteral(".system-calendar.json"), c.settings));
        // The settings file may have just changed, so the remembered authorization is dropped
        // before the new sheet asks for it.
        CalendarEvent::forgetAuthorization();
        CalendarsAppleWindowController w;
        EXPECT_TRUE(titles(w).isEmpty());
        ASSERT_NE(w.noAccessLabel(), nullptr);
        EXPECT_EQ(w.noAccessLabel()->text(), QString::fromUtf8(c.said));
        ASSERT_NE(w.emptyDetailLabel(), nullptr);
        const QString detail = w.emptyDetailLabel()->text();
        EXPECT_TRUE(detail.startsWith(QString::fromUtf8(c.detail))) << detail.toStdString();
        // The closing quote is part of the pattern, so the quoted path has to end in /calendars.
        EXPECT_TRUE(detail.contains(QStringLiteral("/calendars”"))) << detail.toStdString();
        EXPECT_FALSE(detail.contains(QStringLiteral("Apple")));
    }

    // Folders made after an empty sheet: the next one lists them, and says
    // nothing of their absence.
    QFile::remove(root + QStringLiteral("/.system-calendar.json"));
    CalendarEvent::forgetAuthorization();
    ASSERT_NO_FATAL_FAILURE(addFolder(QStringLiteral("a"), "Alpha"));
    ASSERT_NO_FATAL_FAILURE(addFolder(QStringLiteral("b"), "Beta"));
    CalendarsAppleWindowController w;
    EXPECT_EQ(titles(w), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
    EXPECT_EQ(w.noAccessLabel(), nullptr);
    EXPECT_EQ(w.emptyDetailLabel(), nullptr);
}
