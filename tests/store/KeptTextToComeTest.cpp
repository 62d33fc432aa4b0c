#include "platform/objectstore/KeptTextToCome.h"
#include "StoreFixture.h"
#include "platform/objectstore/ObjectStoreTestAccess.h"
#include "platform/objectstore/StoreWillSave.h"
#include "store/EntityNote.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sqlite3.h>
#include <stdexcept>
#include <thread>

// A text kept with the records that is still being made on a thread apart:
// whoever reads it gets it whole, wherever it was made; a save writes it
// with its change, or neither; the last one set wins.
namespace kept_text_to_come_test
{
// Opened once, waited for by any number.
class Gate
{
public:
    void open()
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_open = true;
        m_changed.notify_all();
    }
    void wait()
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_changed.wait(hold, [this] { return m_open; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
};

// A text made by a function that tells when it begins, waits at its gate,
// and may throw the first times it runs.
struct Maker {
    explicit Maker(QByteArray made, int throws = 0) : text(std::move(made)), throwsLeft(throws) {}
    KeptTextToCome start()
    {
        return KeptTextToCome::making([this] {
            ++runs;
            begun.open();
            through.wait();
            if (throwsLeft-- > 0) {
                tried.open();
                throw std::runtime_error("no room");
            }
            madeHere = std::this_thread::get_id() == testThread;
            made = true;
            return text;
        });
    }
    const QByteArray text;
    const std::thread::id testThread = std::this_thread::get_id();
    Gate begun, through, tried;
    std::atomic<int> runs{0}, throwsLeft;
    std::atomic<bool> made{false}, madeHere{false};
};

// Lets the maker through once a save of the store has begun (its upkeep runs).
class ThroughAtTheSave
{
public:
    ThroughAtTheSave(ObjectStore *store, Maker &maker)
        : m_store(store),
          m_token(StoreWillSave::observe(store, [&maker](const DidSaveInfo &) { maker.through.open(); }))
    {
    }
    ~ThroughAtTheSave() { StoreWillSave::remove(m_store, m_token); }
    ThroughAtTheSave(const ThroughAtTheSave &) = delete;
    ThroughAtTheSave &operator=(const ThroughAtTheSave &) = delete;

private:
    ObjectStore *m_store;
    int m_token;
};

QByteArray largeText(const char *tag)
{
    QByteArray out;
    while (out.size() < 512 * 1024)
        out += QByteArray("BEGIN:VEVENT\r\nUID:") + tag + QByteArray::number(out.size()) +
               "\r\nSUMMARY:Réunion 🗓\r\nEND:VEVENT\r\n";
    return out;
}

TEST(KeptTextToComeTest, EveryReaderGetsTheTextWholeWhereverItIsMade)
{
    enum class Where { MadeAlready, OnItsThread, BehindABusyThread, ThrownThere };
    const struct {
        const char *name;
        Where where;
        int runs;
        bool madeHere;
    } cases[] = {
        {"made already", Where::MadeAlready, 0, false},
        {"made on its thread", Where::OnItsThread, 1, false},
        {"its thread busy: made by its reader", Where::BehindABusyThread, 1, true},
        {"thrown on its thread: made again by its reader", Where::ThrownThere, 2, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray expected = largeText(c.name);
        Maker maker(expected, c.where == Where::ThrownThere ? 1 : 0);
        // The makers' thread held by another text meanwhile.
        Maker busy("busy");
        std::optional<KeptTextToCome> other;
        if (c.where == Where::BehindABusyThread) {
            other = busy.start();
            busy.begun.wait();
        }
        const KeptTextToCome text = c.where == Where::MadeAlready ? KeptTextToCome(expected) : maker.start();
        if (c.where == Where::OnItsThread) {
            maker.begun.wait();
            EXPECT_FALSE(text.isMade());
        }
        maker.through.open();
        if (c.where == Where::ThrownThere)
            maker.tried.wait();
        EXPECT_EQ(text.text(), expected);
        EXPECT_TRUE(text.isMade());
        const KeptTextToCome copy = text;
        EXPECT_EQ(copy.text().constData(), text.text().constData()) << "copies share one making";
        EXPECT_EQ(maker.runs, c.runs);
        EXPECT_EQ(maker.madeHere, c.madeHere);
        busy.through.open();
        if (other) {
            EXPECT_EQ(other->text(), "busy");
        }
    }
}

// A reader's own failure is its to hear, and the next reader tries again.
TEST(KeptTextToComeTest, WhatTheMakingThrowsIsThrownToItsReaderUntilItIsMade)
{
    Maker busy("busy");
    const KeptTextToCome other = busy.start();
    busy.begun.wait();
    Maker maker("made", 2);
    maker.through.open();
    const KeptTextToCome text = maker.start();
    EXPECT_THROW(text.text(), std::runtime_error);
    EXPECT_THROW(text.text(), std::runtime_error);
    EXPECT_FALSE(text.isMade());
    EXPECT_EQ(text.text(), "made");
    EXPECT_EQ(maker.runs, 3);
    busy.through.open();
    other.text();
}

TEST(KeptTextToComeTest, LetGoLeavesNoThreadOnIt)
{
    // Not begun yet: never made.
    {
        Maker busy("busy");
        const KeptTextToCome other = busy.start();
        busy.begun.wait();
        Maker maker("never");
        maker.through.open();
        const KeptTextToCome text = maker.start();
        text.letGo();
        busy.through.open();
        other.text();
        // A text the makers' thread takes up after the one let go of.
        Maker after("after");
        after.through.open();
        EXPECT_EQ(after.start().text(), "after");
        EXPECT_EQ(maker.runs, 0);
    }
    // Being made: let go of once made.
    {
        Maker maker("made");
        const KeptTextToCome text = maker.start();
        maker.begun.wait();
        std::thread opener([&maker] { maker.through.open(); });
        text.letGo();
        EXPECT_TRUE(maker.made);
        opener.join();
    }
}

class KeptTextToComeStoreTest : public StoreFixture
{
protected:
    void refuse(const char *trigger)
    {
        ASSERT_EQ(sqlite3_exec(ObjectStoreTestAccess::handle(*store()), trigger, nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    // The file and its log as the last save left them (copied in).
    std::pair<QByteArray, QByteArray> onDisk()
    {
        EXPECT_EQ(sqlite3_exec(ObjectStoreTestAccess::handle(*store()), "PRAGMA wal_checkpoint(TRUNCATE)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        return {fileBytes(store()->path()), fileBytes(store()->path() + QStringLiteral("-wal"))};
    }
    EntityNote *noteTitled(const QString &title)
    {
        for (EntityNote *n : store()->all<EntityNote>())
            if (n->title() == title)
                return n;
        return nullptr;
    }
};

TEST_F(KeptTextToComeStoreTest, TheLastTextSetIsReadBeforeAndAfterTheSaveAndAtTheNextLaunch)
{
    const QByteArray saved = "as saved", first = largeText("first"), second = largeText("second");
    enum Set { Plain, Coming, Emptied };
    const struct {
        const char *name;
        std::vector<std::pair<Set, QByteArray>> sets;
        QByteArray last;
    } cases[] = {
        {"in the making", {{Coming, first}}, first},
        {"one in the making, then another", {{Coming, first}, {Coming, second}}, second},
        {"one in the making, then a plain one", {{Coming, first}, {Plain, second}}, second},
        {"a plain one, then one in the making", {{Plain, first}, {Coming, second}}, second},
        {"one in the making, then removed", {{Coming, first}, {Emptied, {}}}, {}},
        {"one in the making that is the saved text", {{Coming, saved}}, saved},
    };
    const QString name = QStringLiteral("plan:1");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        store()->setKeptUtf8(name, saved);
        ASSERT_TRUE(store()->save().ok());
        std::vector<std::unique_ptr<Maker>> makers;
        for (const auto &[how, text] : c.sets) {
            if (how == Coming) {
                makers.push_back(std::make_unique<Maker>(text));
                makers.back()->through.open();
                store()->setKeptUtf8(name, makers.back()->start());
            } else {
                store()->setKeptUtf8(name, text);
            }
        }
        EXPECT_EQ(store()->keptUtf8(name), c.last);
        EXPECT_EQ(store()->keptTextNames(QStringLiteral("plan:")),
                  c.last.isEmpty() ? QStringList() : QStringList{name});
        ASSERT_TRUE(store()->save().ok());
        EXPECT_EQ(store()->keptUtf8(name), c.last);
        restart();
        EXPECT_EQ(store()->keptUtf8(name), c.last);
        EXPECT_EQ(store()->keptTextNames(QStringLiteral("plan:")),
                  c.last.isEmpty() ? QStringList() : QStringList{name});
    }
}

// Still being made when the save begins (let through by the save's own
// upkeep): written in the change's transaction, waited for where it is
// written. A save refused after it was set writes neither; the next one
// writes both.
TEST_F(KeptTextToComeStoreTest, ATextInTheMakingIsWrittenWithItsChangeOrNeither)
{
    const struct {
        const char *name;
        const char *trigger; // nullptr: accepted
    } cases[] = {
        {"accepted", nullptr},
        {"the change's row refused",
         "CREATE TRIGGER boom BEFORE INSERT ON \"EntityNote\" BEGIN SELECT RAISE(ABORT, 'refused'); END"},
        {"the text's row refused",
         "CREATE TRIGGER boom BEFORE INSERT ON qm_meta WHEN NEW.key = 'kept:plan:1' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END"},
    };
    const QString name = QStringLiteral("plan:1");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString title = QString::fromUtf8(c.name);
        const QByteArray expected = largeText(c.name);
        Maker maker(expected);
        {
            const ThroughAtTheSave through(store(), maker);
            if (c.trigger)
                refuse(c.trigger);
            const auto before = onDisk();
            store()->create<EntityNote>()->setTitle(title);
            store()->setKeptUtf8(name, maker.start());
            // (Waited for, it would hold this thread for good.)
            EXPECT_TRUE(store()->keptTextNames(QStringLiteral("other:")).isEmpty());
            if (c.trigger) {
                ASSERT_TRUE(store()->save().failed());
                EXPECT_TRUE(onDisk() == before) << "neither written";
                EXPECT_EQ(store()->keptUtf8(name), expected) << "pending still";
                ASSERT_NE(noteTitled(title), nullptr);
                refuse("DROP TRIGGER boom");
            }
            ASSERT_TRUE(store()->save().ok());
            EXPECT_EQ(maker.runs, 1);
        }
        restart();
        EXPECT_NE(noteTitled(title), nullptr);
        EXPECT_EQ(store()->keptUtf8(name), expected);
    }
}

// A store closed with a text still to be made (never saved): its thread
// left on nothing, and nothing of it at the next launch.
TEST_F(KeptTextToComeStoreTest, AStoreClosedLetsGoOfItsTextsInTheMaking)
{
    Maker busy("busy");
    const KeptTextToCome other = busy.start();
    busy.begun.wait();
    Maker maker(largeText("closed"));
    maker.through.open();
    store()->setKeptUtf8(QStringLiteral("plan:1"), maker.start());
    restart();
    busy.through.open();
    other.text();
    EXPECT_EQ(maker.runs, 0);
    EXPECT_TRUE(store()->keptUtf8(QStringLiteral("plan:1")).isEmpty());
}
} // namespace kept_text_to_come_test
