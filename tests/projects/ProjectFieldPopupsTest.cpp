/*
 * Checks how the popups of a project's fields turn item positions into values and back. The change
 * calls write the chosen value into a QMProject copy; the fill calls rebuild items and selection
 * from it, so a test fills again before it reads a selection. The category list differs between
 * the user's store and the sample store, and its test therefore runs once in each.
 */
#include "ProjectsFixture.h"

#include "model/QMProject.h"
#include "projects/ProjectFieldPopups.h"

namespace
{
class ProjectFieldPopupsTest : public ProjectsFixture
{
protected:
    static QStringList titles(const PopUpContent &c)
    {
        QStringList out;
        for (const PopUpItem &item : c.items)
            out << item.title;
        return out;
    }
    // Declared before popups, which works on this very object; changes made through either one are
    // seen by the other.
    QMProject copy;
    ProjectFieldPopups popups{copy};
};
} // namespace

TEST_F(ProjectFieldPopupsTest, CategoryItemsMapByPositionInBothStores)
{
    struct Case {
        bool sample;
        QStringList items;
        int selectedWithout; // a copy without category
        QString previewWithout;
    };
    // Categories are listed by title.
    const Case cases[] = {
        {false, {"None", "Home", "Home ", "Home ", "Work"}, 0, ""},
        // No item of its own in the sample store: nothing selected, the
        // preview shows the first category.
        {true, {"Home", "Home ", "Home ", "Work"}, -1, "Home"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sample ? "sample" : "user");
        StoreStacks::switchTo(c.sample ? StoreStacks::Sample : StoreStacks::User);
        EntityCategory *work = category("Work", 1, true);
        std::vector<EntityCategory *> homes{category("Home", 2), category("Home", 3), category("Home", 4)};
        // Assigns a blank project into the same object, so popups goes on working with it.
        copy = QMProject();
        popups.fillCategory();
        EXPECT_EQ(titles(popups.category()), c.items);
        EXPECT_EQ(popups.category().selected, c.selectedWithout);
        EXPECT_EQ(popups.previewCategory() ? popups.previewCategory()->title() : QString(), c.previewWithout);

        // Three equal titles still name three categories.
        const int first = c.sample ? 0 : 1;
        for (int i = 0; i < 3; ++i) {
            popups.changeCategory(first + i);
            EXPECT_EQ(copy.category(), homes[size_t(i)]) << i;
            popups.fillCategory();
            EXPECT_EQ(popups.category().selected, first + i);
        }
        if (!c.sample) {
            popups.changeCategory(0);
            EXPECT_EQ(copy.category(), nullptr);
        }
        // Falls back to Work, the category created with true. It is last in the list, at 4 behind
        // None and at 3 without it.
        popups.resetCategory();
        EXPECT_EQ(copy.category(), work);
        EXPECT_EQ(popups.category().selected, c.sample ? 3 : 4);
        // Ends the round by closing its stores; the next one switches and creates its own
        // categories.
        StoreStacks::closeAll();
    }
}

TEST_F(ProjectFieldPopupsTest, NoCategoriesLeaveOnlyNoneOutsideTheSample)
{
    popups.fillCategory();
    EXPECT_EQ(titles(popups.category()), QStringList{"None"});
    popups.resetCategory();
    EXPECT_EQ(copy.category(), nullptr);
    EXPECT_EQ(popups.category().selected, 0);
}

TEST_F(ProjectFieldPopupsTest, StatusAndPriorityItemsAndValues)
{
    popups.fillAll();
    EXPECT_EQ(titles(popups.status()), (QStringList{"Open", "In Progress", "Pending", "Done"}));
    EXPECT_EQ(titles(popups.priority()), (QStringList{"No Priority", "High", "Medium", "Low"}));
    // Status positions equal the status numbers, but None comes first among the priorities, so
    // those need a table.
    const TaskPriority priorities[] = {TaskPriority::None, TaskPriority::High, TaskPriority::Medium, TaskPriority::Low};
    for (int i = 0; i < 4; ++i) {
        popups.changeStatus(i);
        EXPECT_EQ(copy.status(), taskStatusFromNumber(i));
        popups.changePriority(i);
        EXPECT_EQ(copy.priority(), priorities[i]);
        popups.fillAll();
        EXPECT_EQ(popups.status().selected, i);
        EXPECT_EQ(popups.priority().selected, i);
    }
    // Only the number: "Done" sets no completion date here.
    EXPECT_FALSE(copy.expirationDate().isValid());
    // A priority outside 0..2 counts as none.
    copy.setPriority(taskPriorityFromNumber(7));
    popups.fillPriority();
    EXPECT_EQ(popups.priority().selected, 0);
}
