#include "StoreFixture.h"

#include "store/DBWorker.h"
#include "store/EntityTask.h"
#include "store/TaskByEvent.h"
#include "store/TaskByEventIndex.h"
#include "store/TaskValues.h"

#include <random>

// The sync's index answers every question as the plain look-up does: tasks
// crowded into a few minutes, sharing titles, links and calendars, some Done,
// some never modified, some with equal modification dates, and events asked
// with and without a link, repeating or not, before and after claims.
TEST_F(StoreFixture, TaskByEventIndexAnswersAsThePlainLookUp)
{
    ASSERT_NE(store(), nullptr);
    const QDateTime base(QDate(2026, 4, 14), QTime(9, 0));
    const QStringList titles{QStringLiteral("Standup"), QStringLiteral("Review"), QString()};
    const QStringList links{QString(), QStringLiteral("uid-a"), QStringLiteral("uid-b")};
    const QStringList calendars{QString(), QStringLiteral("Work"), QStringLiteral("Home")};
    std::mt19937 rng(5);
    auto pick = [&](const QStringList &from) { return from.at(int(rng() % from.size())); };
    std::vector<EntityTask *> made;
    for (int i = 0; i < 400; ++i) {
        auto *t = store()->create<EntityTask>();
        t->setTitle(pick(titles));
        t->setCalendarID(pick(links));
        t->setTypeCalendarID(pick(calendars));
        t->setType(taskTypeFromNumber(int(rng() % 3)));
        t->setStatus(rng() % 5 == 0 ? TaskStatus::Done : TaskStatus::Open);
        // Starts and dues on a 30-second grid over a few minutes.
        const QDateTime start = base.addSecs(30 * qint64(rng() % 8));
        if (rng() % 4)
            t->setStartDate(start);
        if (rng() % 8)
            t->setDueDate(start.addSecs(3600 + 30 * qint64(rng() % 6)));
        if (rng() % 6)
            t->setLastModificationDate(base.addSecs(-60 * qint64(rng() % 4)));
        made.push_back(t);
    }
    QSet<const EntityTask *> claimed;
    int found = 0;
    for (int round = 0; round < 3; ++round) {
        const TaskByEventIndex index(store());
        for (int s = 0; s < 8; ++s)
            for (int d = 0; d < 6; ++d)
                for (const QString &title : titles)
                    for (const QString &link : links)
                        for (const QString &calendar : calendars)
                            for (bool repeating : {false, true}) {
                                const QDateTime start = base.addSecs(30 * s);
                                const CalendarEventInfo e{title, link, start, start.addSecs(3600 + 30 * d),
                                                          repeating};
                                EntityTask *plain = TaskByEvent::find(e, &claimed, calendar);
                                ASSERT_EQ(index.find(e, claimed, calendar), plain)
                                    << title.toStdString() << " " << link.toStdString() << " "
                                    << calendar.toStdString() << " " << s << " " << d << " " << repeating;
                                found += plain != nullptr;
                            }
        // Later rounds ask with a third of the tasks claimed, as a pass goes on.
        for (EntityTask *t : made)
            if (rng() % 3 == 0)
                claimed.insert(t);
    }
    EXPECT_GT(found, 100); // the table asked questions that have answers
}
