/*
 * Drives the add/edit group window through its public slots and buttons and reads the results from
 * its model and from notifications. The fixture subscribes to the default notification center in
 * SetUp, and each test creates its records before open() builds the window over them. Without a
 * group, Done posts a new QMContactGroup, which the fixture copies. With an existing group, Done
 * changes that record and posts only a reload, which the fixture counts.
 */
#include "ContactsFixture.h"

#include "contacts/ContactsGroupModel.h"
#include "contacts/WindowAddContactsGroup.h"
#include "model/QMContactGroup.h"
#include "platform/NotificationCenter.h"
#include "store/EntityContactGroup.h"
#include "uikit/views/TableViewExtended.h"

#include <QLineEdit>
#include <QPushButton>

namespace
{
class ContactGroupWindowTest : public ContactsFixture
{
protected:
    void SetUp() override
    {
        ContactsFixture::SetUp();
        NotificationCenter &center = NotificationCenter::defaultCenter();
        center.observe(QStringLiteral("SaveNewContactGroup"), &listener, [this](const Notification &n) {
            // Copied by value, so a test can still inspect the group after the notification has
            // been delivered.
            if (auto *g = n.objectAs<QMContactGroup>())
                posted.push_back(*g);
        });
        center.observe(QStringLiteral("ReloadContactGroup"), &listener, [this](const Notification &) { ++reloads; });
    }
    void TearDown() override
    {
        // The callbacks capture this fixture while the center is shared by the whole process, so
        // they must go before the fixture does.
        NotificationCenter::defaultCenter().removeObserver(&listener);
        if (window)
            window->close();
        ContactsFixture::TearDown();
    }
    WindowAddContactsGroup *open(EntityContactGroup *group = nullptr)
    {
        save();
        window = new WindowAddContactsGroup(group);
        window->show();
        // Lets pending show and layout events run, so that row rectangles can be measured.
        QApplication::processEvents();
        return window;
    }
    // "A" for a header, "anna ✓" for a ticked contact.
    QStringList rows() const
    {
        QStringList out;
        const ContactsGroupModel *m = window->model();
        for (int i = 0; i < m->rowCount(); ++i) {
            const QString text = m->index(i, 0).data().toString();
            EntityContacts *c = m->contactAt(i);
            out << (c ? text + (m->ticked().contains(c) ? " +" : "") : "[" + text + "]");
        }
        return out;
    }
    // Matches the whole rendered text against the current, filtered list: a ticked Bob is found
    // only as "Bob +", and an absent text gives -1.
    int rowOf(const QString &text) const { return int(rows().indexOf(text)); }

    // Turns null if the window is deleted, so TearDown and the tests can check it before use.
    QPointer<WindowAddContactsGroup> window;
    QObject listener;
    std::vector<QMContactGroup> posted;
    int reloads = 0;
};
} // namespace

TEST_F(ContactGroupWindowTest, ListsEveryContactUnderLetterHeadersAndHashLast)
{
    contact("anna");
    contact("Bob");
    contact(QString::fromUtf8("Émile"));
    contact("3M");
    contact("", "");
    open();
    EXPECT_EQ(window->titleToolBar(), "Add contacts group");
    // A name with no leading letter goes under "#", the empty name included, and the empty one
    // sorts before "3M".
    EXPECT_EQ(rows(), (QStringList{"[A]", "anna", "[B]", "Bob", QString::fromUtf8("[É]"), QString::fromUtf8("Émile"),
                                   "[#]", "", "3M"}));
    TableViewExtended *table = window->tableViewAddCurrentContacts();
    EXPECT_EQ(table->visualRect(window->model()->index(0, 0)).height(), 22);
    EXPECT_EQ(table->visualRect(window->model()->index(1, 0)).height(), 52);
}

TEST_F(ContactGroupWindowTest, ClicksTickContactsAndSearchKeepsTheTicks)
{
    contact("anna");
    contact("Bob");
    contact("Hannah");
    open();
    // A click on a header ticks nothing.
    window->didClickedRow(rowOf("[A]"));
    EXPECT_EQ(rows(), (QStringList{"[A]", "anna", "[B]", "Bob", "[H]", "Hannah"}));
    window->didClickedRow(rowOf("anna"));
    // The search ignores case and matches inside a name: "AN" finds both "anna" and "Hannah",
    // while Bob's header goes with him.
    window->searchFieldTitle()->setText("AN");
    EXPECT_EQ(rows(), (QStringList{"[A]", "anna +", "[H]", "Hannah"}));
    // The row counts within the filtered list: Hannah is row 3 here but row 5 in the full one.
    window->didClickedRow(rowOf("Hannah"));
    window->searchFieldTitle()->setText("xyz");
    EXPECT_TRUE(rows().isEmpty());
    window->searchFieldTitle()->clear();
    EXPECT_EQ(rows(), (QStringList{"[A]", "anna +", "[B]", "Bob", "[H]", "Hannah +"}));
}

TEST_F(ContactGroupWindowTest, SaveHandsANewPrivateGroupToTheMainWindow)
{
    struct Case {
        const char *name;
        bool withContacts;
        QStringList ticked;
        QStringList members; // by full name, case-sensitive
    };
    // The empty case must run first, since contacts made in a later pass stay in the store.
    // Members come uppercase first, "Bob" before "anna", whatever the order of the clicks.
    for (const Case &c : {Case{"empty store", false, {}, {}}, Case{"two ticked", true, {"anna", "Bob"}, {"Bob", "anna"}}}) {
        SCOPED_TRACE(c.name);
        posted.clear();
        if (c.withContacts) {
            contact("anna");
            contact("Bob");
            contact("Carl");
        }
        open();
        for (const QString &name : c.ticked)
            window->didClickedRow(rowOf(name));
        window->buttonDone()->click();
        QApplication::processEvents();
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].title(), "Private Group");
        EXPECT_EQ(posted[0].useGeneralFilter(), std::optional<bool>(false));
        QStringList names;
        for (EntityContacts *m : posted[0].contacts())
            names << m->fullName();
        EXPECT_EQ(names, c.members);
        // Either outcome counts as closed: the window already deleted, or merely hidden.
        EXPECT_TRUE(window.isNull() || !window->isVisible());
    }
}

TEST_F(ContactGroupWindowTest, AnExplicitGroupGetsItsTickedMembersAndContactsGoneMeanwhileAreLeftOut)
{
    EntityContacts *anna = contact("anna");
    EntityContacts *bob = contact("Bob");
    EntityContacts *carl = contact("Carl");
    auto *g = store()->create<EntityContactGroup>();
    g->setTitle("Team");
    g->setUseGeneralFilter(false);
    g->addContactsObject(anna);
    g->addContactsObject(bob);
    open(g);
    EXPECT_EQ(window->titleToolBar(), "Edit contacts group");
    EXPECT_EQ(rows(), (QStringList{"[A]", "anna +", "[B]", "Bob +", "[C]", "Carl"}));
    // Bob starts ticked as a member, so this click removes him.
    window->didClickedRow(rowOf("Bob +"));
    window->didClickedRow(rowOf("Carl"));
    // Carl goes while the window is open.
    store()->deleteRecord(carl);
    save();
    window->buttonDone()->click();
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(reloads, 1);
    // Bob was unticked and Carl's record is gone despite his tick, which leaves anna alone.
    EXPECT_EQ(g->contacts().toVector(), std::vector<EntityContacts *>{anna});
    EXPECT_EQ(g->title(), "Team");
    // Done must have saved the group itself, with nothing left pending.
    EXPECT_FALSE(store()->hasChanges());
}
