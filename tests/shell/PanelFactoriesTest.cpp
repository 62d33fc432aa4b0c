/*
 * Checks how PanelFactories::showPanel() chooses between making a panel, bringing back one that
 * lies lower in the stack and doing nothing. The makers are shared by the whole process, so a test
 * installs them through installMakers() and TearDown() clears them again. Each maker ends in
 * make(), which counts the call and returns a FakeRecordPanel. showPanel() returns a panel only
 * when it has made one, so the tests read null together with the count and the top of the stack to
 * tell the other outcomes apart.
 */
#include "ShellFixture.h"

#include "shell/main_window/DetailPanel.h"
#include "shell/main_window/TabsViewController.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityNote.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"

namespace panel_factories_test
{

namespace
{
// A panel of any kind showing one record.
class FakeRecordPanel : public DetailPanel
{
public:
    explicit FakeRecordPanel(Record *record) : m_record(record) {}
    Record *shownRecord() const override { return m_record; }

private:
    // Not owned: the record belongs to the store and has to outlive the panel.
    Record *m_record;
};

// Supplies the kind() a tab controller needs, so that a real TabsViewController can be passed as
// the opener.
class Opener : public TabsViewController
{
public:
    using TabsViewController::TabsViewController;
    Kind kind() const override { return Kind::TaskList; }
};
} // namespace

class PanelFactoriesTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        area.resize(1000, 700);
        area.show();
        stack = std::make_unique<DetailPanelStack>(&area);
        opener = new Opener(&area);
    }
    void TearDown() override
    {
        // The panels and the stack go while area, the widget they were built on, still exists.
        stack->removeAllDetail();
        stack.reset();
        // The makers capture this fixture, so leaving them installed would let a later test call
        // into a destroyed object.
        PanelFactories::reset();
        ShellFixture::TearDown();
    }
    // Every kind's maker counts what it makes.
    void installMakers()
    {
        PanelFactories::taskPanel = [this](EntityTask *r) -> DetailPanel * { return make(r); };
        PanelFactories::projectPanel = [this](EntityProject *r) -> DetailPanel * { return make(r); };
        PanelFactories::contactPanel = [this](EntityContacts *r) -> DetailPanel * { return make(r); };
        PanelFactories::companyPanel = [this](EntityCompany *r) -> DetailPanel * { return make(r); };
        PanelFactories::notePanel = [this](EntityNote *r) -> DetailPanel * { return make(r); };
    }
    DetailPanel *make(Record *record)
    {
        ++made;
        return new FakeRecordPanel(record);
    }
    DetailPanel *top() const
    {
        // The last element of the array is the panel on top; an empty stack gives null.
        const auto panels = stack->detailViewControllersArray();
        return panels.empty() ? nullptr : panels.back();
    }
    std::vector<Record *> records()
    {
        // The returned order is task, project, contact, company, note. The tests depend on it,
        // both for the names in their traces and for taking index 0 as the task.
        auto *note = store()->create<EntityNote>();
        note->setTitle("Minutes");
        return {store()->create<EntityTask>(), store()->create<EntityProject>(),
                store()->create<EntityContacts>(), store()->create<EntityCompany>(), note};
    }

    QWidget area;
    std::unique_ptr<DetailPanelStack> stack;
    // Owned by area as its Qt parent, so it is never deleted here.
    Opener *opener = nullptr;
    int made = 0;
};

TEST_F(PanelFactoriesTest, EachKindOpensOnceComesBackFromBelowAndIsNotMadeTwice)
{
    installMakers();
    const std::vector<Record *> all = records();
    const char *kinds[] = {"task", "project", "contact", "company", "note"};
    for (size_t k = 0; k < all.size(); ++k) {
        SCOPED_TRACE(kinds[k]);
        Record *record = all[k];
        made = 0;
        // Absent: a new panel from the kind's maker, on top.
        DetailPanel *panel = PanelFactories::showPanel(stack.get(), record, opener);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(made, 1);
        EXPECT_EQ(top(), panel);
        EXPECT_EQ(PanelFactories::panelShowing(stack.get(), record), panel);
        // Only a task panel tells its opener when it goes.
        EXPECT_EQ(panel->delegate.data(), k == 0 ? static_cast<QObject *>(opener) : nullptr);
        // On top: nothing.
        EXPECT_EQ(PanelFactories::showPanel(stack.get(), record, opener), nullptr);
        EXPECT_EQ(made, 1);
        EXPECT_EQ(stack->detailViewControllersArray().size(), 1u);
        // Lower: brought back, no new one.
        DetailPanel *other = PanelFactories::showPanel(stack.get(), all[(k + 1) % all.size()], panel);
        // The other record is the next kind, wrapping at the end: for the note, k = 4, (4 + 1) % 5
        // = 0 picks the task.
        ASSERT_NE(other, nullptr);
        ASSERT_EQ(top(), other);
        EXPECT_EQ(PanelFactories::showPanel(stack.get(), record, other), nullptr);
        // Two panels were made, one for each record; the third call only moved the first one back
        // to the top.
        EXPECT_EQ(made, 2);
        EXPECT_EQ(top(), panel);
        // The stack has to be empty before the next round, whose record is the one just shown as
        // the other. If its panel stayed, showPanel() would find it and return null instead of
        // making one.
        stack->removeAllDetail();
        QApplication::processEvents();
    }
}

TEST_F(PanelFactoriesTest, AKindWithoutAMakerOpensNothing)
{
    // No makers are installed yet, so each record is refused although it is a valid one.
    const std::vector<Record *> all = records();
    for (Record *record : all) {
        EXPECT_FALSE(PanelFactories::canMakePanel(record));
        EXPECT_EQ(PanelFactories::showPanel(stack.get(), record, opener), nullptr);
    }
    EXPECT_TRUE(stack->detailViewControllersArray().empty());
    installMakers();
    for (Record *record : all)
        EXPECT_TRUE(PanelFactories::canMakePanel(record));
    // No stack or no record: nothing.
    EXPECT_EQ(PanelFactories::showPanel(nullptr, all[0], opener), nullptr);
    EXPECT_EQ(PanelFactories::showPanel(stack.get(), nullptr, opener), nullptr);
    // Still 0 after the makers were installed: canMakePanel() only asks whether a maker is there
    // and does not call it.
    EXPECT_EQ(made, 0);
}

TEST_F(PanelFactoriesTest, ATaskPanelTellsTheGivenDelegate)
{
    installMakers();
    QObject listener;
    // The fourth argument takes the opener's place as the delegate. Index 0 is the task, the kind
    // whose panel is given one.
    DetailPanel *panel = PanelFactories::showPanel(stack.get(), records()[0], opener, &listener);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->delegate.data(), &listener);
}

} // namespace panel_factories_test
