// A screen following saves: once per turn of the loop after ordinary saves,
// once at the end for the saves of a run (a calendar pass's), caught up when
// shown again if hidden meanwhile; what the reloads read made ahead of them.

#include "uikit/views/SaveFollower.h"
#include "platform/NotificationCenter.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <vector>

namespace
{
const QString kSaved = QStringLiteral("SaveFollowerTestSaved");

class SaveFollowerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        screen = std::make_unique<QWidget>();
        follower = new SaveFollower(screen.get(), kSaved, [this] { ++reloads; });
        screen->show();
        QApplication::processEvents();
        SaveFollower::savesInRun = [this] { return inRun; };
    }
    void TearDown() override { SaveFollower::savesInRun = nullptr; }

    void save() { NotificationCenter::defaultCenter().post(kSaved); }
    // Several turns of the loop: whatever was scheduled has run.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    std::unique_ptr<QWidget> screen;
    SaveFollower *follower = nullptr;
    bool inRun = false;
    int reloads = 0;
};

TEST_F(SaveFollowerTest, SavesOutsideARunReloadOnceAfterTheTurn)
{
    save();
    save();
    save();
    EXPECT_EQ(reloads, 0);
    settle();
    EXPECT_EQ(reloads, 1);
    EXPECT_FALSE(follower->owesReload());
}

TEST_F(SaveFollowerTest, ARunsSavesWaitForItsEndAndReloadOnce)
{
    inRun = true;
    for (int i = 0; i < 20; ++i) {
        save();
        settle();
    }
    EXPECT_EQ(reloads, 0);
    EXPECT_TRUE(follower->owesReload());
    inRun = false;
    SaveFollower::runOver();
    EXPECT_EQ(reloads, 0); // after the turn, not inside the pass's step
    settle();
    EXPECT_EQ(reloads, 1);
    // A second end of a run with nothing saved since reloads nothing.
    SaveFollower::runOver();
    settle();
    EXPECT_EQ(reloads, 1);
}

TEST_F(SaveFollowerTest, AnOrdinarySaveDuringARunShowsEverythingAndTheEndAddsNothing)
{
    inRun = true;
    save();
    settle();
    inRun = false;
    save(); // the user's own save while the pass runs
    settle();
    EXPECT_EQ(reloads, 1);
    SaveFollower::runOver();
    settle();
    EXPECT_EQ(reloads, 1);
}

TEST_F(SaveFollowerTest, AScreenThatReloadedByItselfIsNotReloadedAtTheRunsEnd)
{
    inRun = true;
    save();
    follower->reloaded();
    inRun = false;
    SaveFollower::runOver();
    settle();
    EXPECT_EQ(reloads, 0);
}

TEST_F(SaveFollowerTest, AHiddenScreenCatchesUpWhenShownAfterARun)
{
    screen->hide();
    inRun = true;
    save();
    inRun = false;
    SaveFollower::runOver();
    settle();
    EXPECT_EQ(reloads, 0);
    EXPECT_TRUE(follower->owesReload());
    screen->show();
    settle();
    EXPECT_EQ(reloads, 1);
    EXPECT_FALSE(follower->owesReload());
}
} // namespace

namespace
{
// The screen's own notification after a save, its reload deferred: one
// reload after the turn for both, counted as the screen's own.
TEST_F(SaveFollowerTest, ASoonReloadJoinsTheTurnsSavesInOneReloadAfterIt)
{
    save();
    follower->reloadSoon();
    follower->reloadSoon();
    EXPECT_EQ(reloads, 0); // not inside the save's event
    settle();
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(follower->reloads(), 0);
    // A later save alone is the follower's again.
    save();
    settle();
    EXPECT_EQ(reloads, 2);
    EXPECT_EQ(follower->reloads(), 1);
}
} // namespace

namespace
{
// The screen's own notification for a save that a run (a series rebuilt in
// steps) is about to change again: nothing until the run is over, whatever
// is saved meanwhile; then one reload after the turn, counted as its own.
TEST_F(SaveFollowerTest, AReloadAfterTheRunWaitsForItsEndThroughEverySave)
{
    save();
    follower->reloadAfterRun();
    settle();
    EXPECT_EQ(reloads, 0);
    save(); // the run's saves, and an ordinary one, wait with it
    inRun = true;
    save();
    inRun = false;
    settle();
    EXPECT_EQ(reloads, 0);
    EXPECT_TRUE(follower->owesReload());
    SaveFollower::runOver();
    EXPECT_EQ(reloads, 0);
    settle();
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(follower->reloads(), 0);
    EXPECT_FALSE(follower->owesReload());
    // Ordinary saves are followed again at once.
    save();
    settle();
    EXPECT_EQ(reloads, 2);
}

// The screen reloading by itself before the run's end (shown again, its
// own notification) ends the wait: the end adds nothing.
TEST_F(SaveFollowerTest, AReloadAfterTheRunIsDroppedWhenTheScreenReloadedByItself)
{
    follower->reloadAfterRun();
    follower->reloaded();
    save();
    settle();
    EXPECT_EQ(reloads, 1);
    SaveFollower::runOver();
    settle();
    EXPECT_EQ(reloads, 1);
}
} // namespace

namespace
{
// What the reloads read is made ahead of them, a step each, in order; and
// only when some screen reloads at the run's end.
TEST_F(SaveFollowerTest, StepsAheadRunBeforeTheRunsReloadsAndOnlyForThem)
{
    std::vector<QString> done;
    SaveFollower reloadsToo(screen.get(), kSaved, [&done] { done.push_back(QStringLiteral("reload")); });
    const auto ahead = [&done] {
        return std::vector<std::function<void()>>{[&done] { done.push_back(QStringLiteral("first")); },
                                                   [&done] { done.push_back(QStringLiteral("second")); }};
    };
    const auto settleLonger = [] {
        for (int i = 0; i < 12; ++i)
            QApplication::processEvents();
    };
    inRun = true;
    save();
    inRun = false;
    SaveFollower::runOver(ahead());
    EXPECT_TRUE(done.empty()); // not inside the pass's step
    QApplication::processEvents();
    EXPECT_LE(done.size(), size_t(1)); // one a step
    settleLonger();
    EXPECT_EQ(done, (std::vector<QString>{QStringLiteral("first"), QStringLiteral("second"),
                                          QStringLiteral("reload")}));
    EXPECT_EQ(reloads, 1);
    // Nothing owed: nothing made ahead.
    done.clear();
    SaveFollower::runOver(ahead());
    settleLonger();
    EXPECT_TRUE(done.empty());
}
} // namespace
