// A store switch on the main window: nothing of the other store stays on show.
#include "ShellFixture.h"

#include "shell/main_window/DetailPanel.h"
#include "shell/main_window/OutlineViewExtended.h"
#include "shell/sample/SampleStore.h"
#include "store/EntityContactGroup.h"

#include <QPointer>

namespace
{

// Takes the place of a real list and counts how often it is told to clear itself; the count lives
// outside, so it can still be read once the list is gone.
class CountingList : public TabsViewController
{
public:
    CountingList(QWidget *parent, int *cleared) : TabsViewController(parent), m_cleared(cleared) {}
    void clearController() override { ++*m_cleared; }

private:
    int *m_cleared;
};

// Titles in sidebar order; rows that carry no group are passed over.
QStringList groupRows(MainWindowController *w)
{
    QStringList out;
    QTreeWidgetItemIterator it(w->outlineViewListItem());
    for (; *it; ++it)
        if (EntityContactGroup *g = OutlineViewExtended::sidebarItem(*it).group)
            out << g->title();
    return out;
}

} // namespace

class StoreSwitchTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The lambda copies t because it runs when a list is asked for, after the loop's temporary
        // titles are gone.
        for (const QString &t : {QStringLiteral("Home"), QStringLiteral("Inbox")})
            ListRegistry::registerList(t, [this, t](QWidget *parent, EntityContactGroup *) {
                auto *list = new CountingList(parent, &cleared[t]);
                list->setObjectName(t);
                return list;
            });
    }
    void TearDown() override
    {
        // The window goes before the base fixture is torn down; if it is gone already, the
        // QPointer is null and the delete does nothing.
        delete window.data();
        ShellFixture::TearDown();
    }

    QPointer<MainWindowController> window;
    QHash<QString, int> cleared;
};

TEST_F(StoreSwitchTest, TheListAndPanelsOnShowGoAndHomeIsSelectedAgain)
{
    auto *mine = store()->create<EntityContactGroup>();
    mine->setTitle(QStringLiteral("My group"));
    mine->setUseGeneralFilter(false);
    ASSERT_TRUE(store()->save().ok());

    window = new MainWindowController;
    window->show();
    QApplication::processEvents();
    ASSERT_TRUE(window->selectSidebarItem({QStringLiteral("Inbox")}));
    QPointer<TabsViewController> inbox = window->listOnShow();
    ASSERT_TRUE(inbox);
    QPointer<DetailPanel> panel = new DetailPanel(window);
    window->showDetail(panel, inbox);
    // Makes sure there is a panel to lose; otherwise the empty check after the switch would prove
    // nothing.
    ASSERT_EQ(window->detailStack().detailViewControllersArray().size(), 1u);
    EXPECT_EQ(groupRows(window), QStringList{QStringLiteral("My group")});

    // The sample store becomes active, as the Sample tile makes it.
    StoreStacks::switchTo(StoreStacks::Sample);
    ASSERT_TRUE(SampleStore::restoreDatabase());
    window->changeDataBase();

    EXPECT_EQ(cleared.value(QStringLiteral("Inbox")), 1);
    EXPECT_TRUE(window->detailStack().detailViewControllersArray().empty());
    // inbox turns null once its list is deleted: this then asks that some list is on show, and
    // otherwise that it is a different one.
    EXPECT_NE(window->listOnShow(), inbox.data());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->listTitle() == QLatin1String("Home"); }, 2000));
    EXPECT_EQ(window->selectItem().title, QStringLiteral("Home"));
    const QStringList groups = groupRows(window);
    EXPECT_FALSE(groups.contains(QStringLiteral("My group")));
    EXPECT_TRUE(groups.contains(QStringLiteral("Web Team")));

    // Home again from Home: still a fresh list.
    QPointer<TabsViewController> home = window->listOnShow();
    // Home may have been cleared before this point, so the check below counts from here: 1 now
    // must become 2.
    const int homeCleared = cleared.value(QStringLiteral("Home"));
    window->changeDataBase();
    EXPECT_EQ(cleared.value(QStringLiteral("Home")), homeCleared + 1);
    // The null test matters while the old list still lives: a moment with no list at all would
    // differ from it and end the wait too early.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return window->listOnShow() && window->listOnShow() != home.data(); }, 2000));
    EXPECT_EQ(window->listTitle(), QStringLiteral("Home"));
}
