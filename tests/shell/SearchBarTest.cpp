#include "ShellFixture.h"

#include "platform/NotificationCenter.h"
#include "shell/main_window/OutlineViewExtended.h"
#include "shell/search/RightToolbar.h"
#include "uikit/fields/CustomSearchField.h"

#include <QLineEdit>
#include <QPointer>
#include <functional>

namespace
{

// Results in a window of their own that grabs the keyboard when shown, as
// a careless popover would.
class GreedyResults : public SearchResults
{
public:
    // The list and the counter belong to the fixture, so they can still be read when the results
    // object is gone.
    explicit GreedyResults(QStringList *searches, int *shows) : m_searches(searches), m_shows(shows) {}
    // The popover has no parent, so it is deleted here. The QPointer turns null if the widget was
    // destroyed earlier, and deleting null does nothing.
    ~GreedyResults() override { delete m_popover.data(); }
    bool isPopoverShown() const override { return m_popover && m_popover->isVisible(); }
    void showPopover(QWidget *) override
    {
        // Counts every request, even when the popover is already visible, so a needless second
        // call shows up in the tests.
        ++*m_shows;
        if (!m_popover) {
            m_popover = new QWidget;
            m_popover->setObjectName("resultsPopover");
            m_edit = new QLineEdit(m_popover);
        }
        m_popover->show();
        m_popover->activateWindow();
        QApplication::setActiveWindow(m_popover);
        m_edit->setFocus();
    }
    void changeFileterString(const QString &text) override { *m_searches << text; }
    void closePopover() override { close(); }
    // Needs an earlier showPopover(), which creates the widget. Hiding keeps it, so the next show
    // reuses the same one.
    void close() { m_popover->hide(); }

private:
    QStringList *m_searches;
    int *m_shows;
    QPointer<QWidget> m_popover;
    QLineEdit *m_edit = nullptr;
};

} // namespace

class SearchBarTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        SearchResults::factory = [this] {
            auto r = std::make_unique<GreedyResults>(&searches, &shows);
            // A borrowed pointer for the tests; ownership goes to the caller of the factory. It
            // stays null until the factory is first called.
            results = r.get();
            return std::unique_ptr<SearchResults>(std::move(r));
        };
        window = new MainWindowController;
        window->show();
        QApplication::setActiveWindow(window);
        QApplication::processEvents();
        bar = window->findChild<RightToolbar *>("rightToolBarMain");
        ASSERT_NE(bar, nullptr);
        field = bar->mainSearchField();
    }
    void TearDown() override
    {
        // The window goes first, while the fixture members that the results write to still exist.
        delete window.data();
        SearchResults::factory = nullptr;
        ShellFixture::TearDown();
    }

    QPointer<MainWindowController> window;
    RightToolbar *bar = nullptr;
    CustomSearchField *field = nullptr;
    GreedyResults *results = nullptr;
    QStringList searches;
    int shows = 0;
};

TEST_F(SearchBarTest, TypingKeepsTheKeyboardInTheField)
{
    field->setFocus();
    QTest::keyClicks(field, "ab");
    EXPECT_EQ(shows, 1) << "the first character opens the results";
    EXPECT_EQ(searches, (QStringList{"a", "ab"})) << "every change searches";
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(field->text(), "ab");

    // Typing in the middle with the results closed keeps the caret there.
    results->close();
    // Puts the caret between "a" and "b". If regaining the focus selected the text or moved the
    // caret to the end, "x" would give "x" or "abx" instead of "axb".
    field->setCursorPosition(1);
    QTest::keyClicks(field, "x");
    EXPECT_EQ(shows, 2);
    EXPECT_EQ(field->text(), "axb");
    EXPECT_EQ(field->cursorPosition(), 2);
    EXPECT_EQ(QApplication::focusWidget(), field);
}

TEST_F(SearchBarTest, ClickReopensTheLastResultsOnlyWithText)
{
    QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
    EXPECT_EQ(shows, 0) << "an empty field opens nothing";
    field->setFocus();
    QTest::keyClicks(field, "q");
    results->close();
    QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
    EXPECT_EQ(shows, 2);
    // Still one entry: reopening shows the old results without another changeFileterString() call.
    EXPECT_EQ(searches, QStringList{"q"}) << "the search is not run again";
    QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
    EXPECT_EQ(shows, 2) << "shown already";
}

// The results close when the focus leaves the field inside the window (Tab,
// Shift+Tab, a click on another control): they would otherwise cover what
// the focus went to. The popover taking the keyboard a moment (as it shows)
// leaves them open.
TEST_F(SearchBarTest, TheResultsCloseWhenTheFocusLeavesTheField)
{
    const struct {
        const char *name;
        std::function<void()> leave;
    } ways[] = {
        {"Tab", [this] { QTest::keyClick(field, Qt::Key_Tab); }},
        {"Shift+Tab", [this] { QTest::keyClick(field, Qt::Key_Tab, Qt::ShiftModifier); }},
        {"a click on the sidebar", [this] { window->outlineViewListItem()->setFocus(Qt::MouseFocusReason); }},
    };
    for (const auto &w : ways) {
        SCOPED_TRACE(w.name);
        // Each round starts from an empty field with the results closed, so typing "ta" has to
        // open them again.
        field->clear();
        field->setFocus();
        QTest::keyClicks(field, "ta");
        ASSERT_TRUE(results->isPopoverShown());
        EXPECT_EQ(QApplication::focusWidget(), field) << "shown, the results leave the keyboard in the field";
        w.leave();
        EXPECT_NE(QApplication::focusWidget(), field);
        EXPECT_FALSE(results->isPopoverShown());
        // Back in the field, a click shows the same results again.
        field->setFocus();
        QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
        EXPECT_TRUE(results->isPopoverShown());
        results->close();
    }
}

TEST_F(SearchBarTest, FindFocusesTheFieldOfTheMainWindow)
{
    // With another window active, the check below asks the main window for its own focus widget,
    // not the application for the current one.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    window->outlineViewListItem()->setFocus();
    NotificationCenter::defaultCenter().post("SearchQuillmate");
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->focusWidget(), field);
}

TEST_F(SearchBarTest, TheBarHoldsTheToolbarSlotBesideTheField)
{
    window->resize(1000, 700);
    QApplication::processEvents();
    EXPECT_EQ(window->toolbarSlot()->parentWidget(), bar);
    // The slot must end before the field begins, and still keep more than 300 of the 1000 pixels
    // for itself.
    EXPECT_LE(window->toolbarSlot()->geometry().right(), field->geometry().left());
    EXPECT_GT(window->toolbarSlot()->width(), 300);
}
