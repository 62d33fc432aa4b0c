/*
 * Drives the new-company window through its widgets and checks the layout, the stored record, the
 * posted names and the image files. A test calls open(), types or picks, then presses Save or
 * Close. Until a save succeeds the typed values can be read from window->copy(), while
 * live<EntityCompany>() stays empty; afterwards saved() gives the record. The window pointer turns
 * null once a closed window is gone, so tests check it to tell a finished window from one that
 * stayed open.
 */
#include "../cards/NewCardFixture.h"

#include "cards/ImageViewSelected.h"
#include "companies/Companies.h"
#include "companies/WindowNewCompany.h"
#include "store/EntityAddress.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityEmail.h"
#include "store/EntityPhone.h"
#include "store/EntityURL.h"
#include "support/FailingVfs.h"
#include "support/FullDisk.h"
#include "support/ScriptedAlerts.h"
#include "uikit/controls/ToolBarButton.h"
#include "uikit/controls/ToolBarWindows.h"
#include "uikit/fields/QMButton.h"
#include "uikit/rows/RowItemView.h"
#include "uikit/style/QMColor.h"

#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QPointer>
#include <functional>

namespace
{
// The members are public because the Case lambdas below work through a WindowNewCompanyTest
// reference, and a derived test class may not use protected members through its base type.
class WindowNewCompanyTest : public NewCardWindowFixture<WindowNewCompany>
{
public:
    QPlainTextEdit *name() const { return window->textFieldName(); }
    QPlainTextEdit *details() const { return window->textFieldDetails(); }
    // Only creates the record. The tests save the context before they open the window, so a later
    // hasChanges() speaks for the window alone.
    EntityContacts *contact(const QString &first, const QString &last)
    {
        auto *c = store()->create<EntityContacts>();
        c->setFirstName(first);
        c->setLastName(last);
        return c;
    }
    // Gives null for no company and also for two or more, so a non-null result proves that exactly
    // one was stored.
    EntityCompany *saved()
    {
        const auto all = live<EntityCompany>();
        return all.size() == 1 ? all.front() : nullptr;
    }
    // Lets one test run several saves, since saved() needs a single company. The posted names are
    // cleared last, so whatever the deletion itself posts is dropped too. A failed ASSERT_TRUE
    // ends just this helper, not the calling test.
    void removeCompanies()
    {
        for (EntityCompany *old : live<EntityCompany>())
            store()->deleteRecord(old);
        ASSERT_TRUE(DBWorker::saveContext().ok());
        posted.clear();
    }
};
} // namespace

TEST_F(WindowNewCompanyTest, OpensEmptyWithItsRowsAndTheNameFocused)
{
    open();
    EXPECT_EQ(window->objectName(), "windowNewCompany");
    EXPECT_EQ(window->titleToolBar(), "New Company");
    // Rows are created in one order and stacked in another, so the two are collected separately.
    QStringList created, stacked;
    std::vector<double> heights;
    for (RowItemView *r : window->rows()) {
        created << r->stringTag();
        heights.push_back(r->minHeigt());
    }
    for (RowItemView *r : window->stackedRows())
        stacked << r->stringTag();
    EXPECT_EQ(created, (QStringList{"Title", "Details", "Phones", "Emails", "Address", "URLs", "Contact"}));
    // The heights follow the creation order: 88 belongs to Title and 80 to Address, the fifth
    // entry.
    EXPECT_EQ(heights, (std::vector<double>{88, 40, 40, 40, 80, 40, 40}));
    // Address comes after Emails in creation but stands above it in the window.
    EXPECT_EQ(stacked, (QStringList{"Title", "Details", "Phones", "Address", "Emails", "URLs", "Contact"}));
    EXPECT_FALSE(window->row("Contact")->drawLine());
    EXPECT_EQ(window->rowTitle()->height(), 88);
    EXPECT_EQ(window->rowDetails()->height(), 40);

    EXPECT_EQ(QApplication::focusWidget(), name());
    EXPECT_EQ(name()->placeholderText(), "Name");
    EXPECT_EQ(details()->placeholderText(), "Details");
    // The avatar spans x 50 to 110, which leaves a gap of 40 before the name field at 150.
    EXPECT_EQ(window->imageViewAvatar()->geometry(), QRect(50, 14, 60, 60));
    EXPECT_EQ(name()->geometry().topLeft(), QPoint(150, 32));
    // QRect::right() is x + width - 1, so the added 1 gives the true edge. The field ends 50 short
    // of the row's right side.
    EXPECT_EQ(name()->geometry().right() + 1, window->rowTitle()->width() - 50);
    EXPECT_FALSE(window->buttonSave()->isEnabled());
    EXPECT_EQ(window->buttonSave()->titleColor(), QColor(176, 181, 192));
    EXPECT_TRUE(window->buttonDeleteDetails()->isHidden());
    // Each section starts with one blank row to type into.
    for (auto s : {CardSections::Phones, CardSections::Emails, CardSections::Urls, CardSections::Addresses})
        EXPECT_EQ(window->sections().rowCount(s), 1);

    // Tab leaves the name for the details.
    QTest::keyClick(name(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), details());
}

// Runs through the three answers to the close question in one window. Save without a name is
// refused, Cancel keeps the window, and Don't Save drops it together with the picked contact.
TEST_F(WindowNewCompanyTest, CloseAlwaysAsksAndDontSaveLeavesTheContactsAsTheyWere)
{
    EntityContacts *anna = contact("Anna", "Berg");
    ASSERT_TRUE(DBWorker::saveContext().ok());
    ScriptedAlerts alerts;
    open();
    // With the focus taken away first, finding it on the name afterwards proves that the refused
    // save put it there.
    name()->clearFocus();
    alerts.answer("Save");
    window->clickButtonClose();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), name());

    QTest::keyClicks(name(), "Acme");
    // The pick is handed over as record identifiers, the way the pop-up reports it. It changes
    // what the row shows; the contact itself must stay untouched until a save.
    window->linkedRow().toPopUpSelected(window->linkedRow().popUp(), {DBWorker::getIdFromObject(anna)});
    EXPECT_EQ(window->linkedRow().shown(), std::vector<Record *>{anna});
    alerts.answer("Cancel");
    window->clickButtonClose();
    EXPECT_TRUE(window->isVisible());

    alerts.answer("Don't Save");
    window->clickButtonClose();
    // Lets the closing finish before the pointer is tested.
    QApplication::processEvents();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(anna->company(), nullptr);
    EXPECT_TRUE(live<EntityCompany>().empty());
    EXPECT_TRUE(postedNames().isEmpty());
    // Nothing may stay pending in the store, or the next unrelated save would write remains of the
    // dropped card.
    EXPECT_FALSE(store()->hasChanges());
}

TEST_F(WindowNewCompanyTest, TheNameAndDetailsRowsGrowWithTheirLines)
{
    open();
    const QFontMetricsF fm(name()->font());
    // One line high, empty or not, its placeholder filling it.
    const int oneLine = int(std::ceil(fm.height())) + 2;
    EXPECT_EQ(name()->height(), oneLine);
    EXPECT_EQ(name()->y(), 32);
    QTest::keyClicks(name(), "Acme");
    EXPECT_EQ(name()->height(), oneLine);
    EXPECT_TRUE(window->buttonSave()->isEnabled());
    EXPECT_EQ(window->buttonSave()->titleColor(), QMColor::standartTextColor());
    EXPECT_EQ(window->rowTitle()->height(), 88);
    QTest::keyClick(name(), Qt::Key_Return);
    QTest::keyClicks(name(), "Tools");
    EXPECT_TRUE(window->isVisible()) << "Return never saves";
    EXPECT_EQ(window->copy().text(EntityCompany::Attr::title), "Acme\nTools");
    // The row grows only when its text needs more than the minimum of 88. With a font height of
    // 16, two lines need 32 + 54 = 86 and the row stays at 88; with 18 they need 90 and it grows.
    EXPECT_EQ(window->rowTitle()->height(), std::max(std::ceil(2 * fm.height()) + 54, 88.0));
    EXPECT_EQ(name()->height(), int(std::ceil(2 * fm.height())) + 2) << "the field grows with its lines";

    QTest::keyClicks(details(), "Hardware");
    // The same rule with a margin of 22 and a minimum of 40: a font height of 16 gives 38, so 40
    // holds, while 20 gives 42.
    EXPECT_EQ(window->rowDetails()->height(),
              std::ceil(fm.height()) + 22 >= 40 ? std::ceil(fm.height()) + 22 : 40);
    QTest::keyClick(details(), Qt::Key_Return);
    QTest::keyClicks(details(), "and paint");
    EXPECT_EQ(window->copy().text(EntityCompany::Attr::details), "Hardware\nand paint");
    EXPECT_EQ(window->rowDetails()->height(), std::max(std::ceil(2 * fm.height()) + 22, 40.0));

    static_cast<QAbstractButton *>(window->buttonDeleteDetails())->click();
    EXPECT_TRUE(details()->toPlainText().isEmpty());
    // Clearing the details leaves a null value in the copy, not an empty string.
    EXPECT_TRUE(window->copy().value(EntityCompany::Attr::details).isNull());
    EXPECT_EQ(window->rowDetails()->height(), 40);
    // The key goes straight to the name field and takes the last letter, leaving "Acme\nTool". The
    // name is still not empty, so the save goes through.
    QTest::keyClick(name(), Qt::Key_Backspace);
    window->clickButtonSave();
    ASSERT_NE(saved(), nullptr);
    EXPECT_TRUE(saved()->details().isEmpty());
}

// Each case gets a new window and an emptied company table. The contacts are made once and shared,
// and just the last case links them.
TEST_F(WindowNewCompanyTest, SaveStoresWhatTheCardHolds)
{
    EntityContacts *anna = contact("Anna", "Berg");
    EntityContacts *mia = contact("Mia", "Laurent");
    ASSERT_TRUE(DBWorker::saveContext().ok());
    // fill works on the open window before Save is pressed; check runs when the window is gone and
    // gets the single stored company.
    struct Case {
        const char *name;
        QString typed;
        std::function<void(WindowNewCompanyTest &)> fill;
        std::function<void(WindowNewCompanyTest &, EntityCompany *)> check;
    };
    const Case cases[] = {
        {"the name trimmed at both ends only", " \nAcme\nTools \n", [](WindowNewCompanyTest &) {},
         [](WindowNewCompanyTest &t, EntityCompany *c) {
             // The space and line break at either end go, the break between the words stays, and
             // the search strings hold the trimmed name.
             EXPECT_EQ(c->title(), "Acme\nTools");
             EXPECT_TRUE(t.searchStrings(c).contains("Acme\nTools"));
         }},
        {"a name of spaces only is stored empty", "   ", [](WindowNewCompanyTest &) {},
         [](WindowNewCompanyTest &, EntityCompany *c) { EXPECT_EQ(c->title(), ""); }},
        {"details and items as typed, a type alone not stored", "Acme",
         [](WindowNewCompanyTest &t) {
             // Unlike the name, details and phone numbers keep their outer spaces.
             QTest::keyClicks(t.details(), " est. 1990 ");
             QTest::keyClicks(t.item(CardSections::Phones, 0)->textFieldTitle(), " 030 1 ");
             auto *mail = t.item(CardSections::Emails, 0);
             // Picks another type but leaves the email text blank, which must not count as an
             // entry.
             mail->popupButtonTitle()->selectMenuItem(1);
             QTest::keyClicks(t.window->sections().addressRows()[0]->textFieldZip(), "10115");
         },
         [](WindowNewCompanyTest &t, EntityCompany *c) {
             EXPECT_EQ(c->details(), " est. 1990 ");
             ASSERT_EQ(c->phone().size(), 1u);
             EXPECT_EQ(c->phone()[0]->number(), " 030 1 ");
             EXPECT_EQ(c->email().size(), 0u);
             ASSERT_EQ(c->address().size(), 1u);
             // A zip alone is enough for the address to be stored; the fields left blank read as
             // empty.
             EXPECT_EQ(c->address()[0]->zip(), "10115");
             EXPECT_TRUE(c->address()[0]->street2().isEmpty());
             EXPECT_TRUE(t.searchStrings(c).contains(" 030 1 "));
         }},
        {"web addresses grow with the first type no row uses", "Acme",
         [](WindowNewCompanyTest &t) {
             QTest::keyClicks(t.item(CardSections::Urls, 0)->textFieldTitle(), "acme.example");
             // Typing in the last blank row adds another one below. The first row holds "home", so
             // the second gets "work"; by the third both types are used and "work" is repeated.
             EXPECT_EQ(t.item(CardSections::Urls, 1)->popupButtonTitle()->title(), "work");
             QTest::keyClicks(t.item(CardSections::Urls, 1)->textFieldTitle(), "shop.example");
             EXPECT_EQ(t.item(CardSections::Urls, 2)->popupButtonTitle()->title(), "work")
                 << "all used: the last";
         },
         [](WindowNewCompanyTest &, EntityCompany *c) {
             QStringList urls;
             for (EntityURL *u : c->url())
                 urls << u->url() + "/" + u->type()->title();
             // Sorted so that the check does not rest on the order in which the relation hands out
             // its items.
             urls.sort();
             EXPECT_EQ(urls, (QStringList{"acme.example/home", "shop.example/work"}));
         }},
        {"the contacts picked become its employees", "Acme",
         [&](WindowNewCompanyTest &t) {
             // Mia is passed first, yet Anna is expected first: the row shows the contacts in its
             // own order, not in that of the picks.
             t.window->linkedRow().toPopUpSelected(
                 t.window->linkedRow().popUp(),
                 {DBWorker::getIdFromObject(mia), DBWorker::getIdFromObject(anna)});
             EXPECT_EQ(t.window->linkedRow().shown(), (std::vector<Record *>{anna, mia}));
         },
         [&](WindowNewCompanyTest &t, EntityCompany *c) {
             EXPECT_EQ(c->contact().size(), 2u);
             EXPECT_EQ(anna->company(), c);
             EXPECT_EQ(mia->company(), c);
             EXPECT_EQ(c->employees(), "2 employees");
             // The company can be found by the names of its employees too.
             EXPECT_TRUE(t.searchStrings(c).contains("Anna Berg"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        removeCompanies();
        open();
        // Sets the whole text at once, line breaks included, instead of key by key.
        name()->setPlainText(c.typed);
        // This holds for the name of three spaces as well: the button goes by the text as typed,
        // while trimming waits for the save.
        EXPECT_TRUE(window->buttonSave()->isEnabled());
        c.fill(*this);
        window->clickButtonSave();
        QApplication::processEvents();
        // A successful save closes the window by itself, which also clears the way for open() in
        // the next round.
        ASSERT_TRUE(window.isNull());
        EntityCompany *company = saved();
        ASSERT_NE(company, nullptr);
        c.check(*this, company);
        // Exactly one name is expected per save, which works because removeCompanies() emptied the
        // list at the start of the round.
        EXPECT_EQ(postedNames(), QStringList{"CoreDataAddNewCompany"});
        EXPECT_FALSE(store()->hasChanges());
    }
}

// Pressing Save without a name stores nothing, although the details are filled in.
TEST_F(WindowNewCompanyTest, AnEmptyNameOnlyTakesTheFocus)
{
    open();
    QTest::keyClicks(details(), "no name");
    // Puts the focus on another field, so that its move to the name can be blamed on Save alone.
    details()->setFocus();
    window->clickButtonSave();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), name());
    EXPECT_TRUE(live<EntityCompany>().empty());
    EXPECT_FALSE(store()->hasChanges());
}

TEST_F(WindowNewCompanyTest, PhotoTakesTheNameOfAFileWithTheSameBytes)
{
    taker.picture = picture(Qt::blue);
    // The same bytes are in the images folder before the window opens. Choosing the picture must
    // find that file and reuse its name rather than write a second copy.
    ASSERT_TRUE(IcloudManager::saveImageWithData(CardPhoto::bytesOf(taker.picture), "logo.png"));
    open();
    QTest::keyClicks(name(), "Acme");
    // Stands for a click on the avatar, which fetches taker.picture; the picture therefore has to
    // be set beforehand.
    window->imageViewAvatar()->imageViewClicked(window->imageViewAvatar());
    EXPECT_EQ(window->copy().text(EntityCompany::Attr::photoName), "logo.png");
    window->clickButtonSave();
    ASSERT_NE(saved(), nullptr);
    EXPECT_EQ(saved()->photoName(), "logo.png");
    EXPECT_EQ(imageFiles(), QStringList{"logo.png"});
}

// A logo that cannot be written (a full disk) is told; the window stays
// open with it and saves nothing until the logo can be written.
TEST_F(WindowNewCompanyTest, APhotoThatCannotBeWrittenIsToldAndTheWindowKeepsIt)
{
    taker.picture = picture(Qt::blue);
    open();
    QTest::keyClicks(name(), "Acme");
    window->imageViewAvatar()->imageViewClicked(window->imageViewAvatar());
    {
        // The full disk lasts as long as this block. Once it ends, the same window can be saved
        // without picking the photo again.
        FullDisk full(0);
        ScriptedAlerts alerts;
        alerts.answer("OK");
        window->clickButtonSave();
        // Asserted rather than expected, since the next line reads the first alert and needs one
        // to be there.
        ASSERT_EQ(alerts.shown().size(), 1);
        EXPECT_EQ(alerts.shown()[0].title, "The photo could not be saved.");
    }
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->imageViewAvatar()->imageName().isEmpty()) << "the logo still shows";
    EXPECT_TRUE(live<EntityCompany>().empty());
    EXPECT_TRUE(imageFiles().isEmpty());
    window->clickButtonSave();
    ASSERT_NE(saved(), nullptr);
    EXPECT_FALSE(saved()->photoName().isEmpty());
    // One file, and the record names it: the failed attempt left nothing behind.
    EXPECT_EQ(imageFiles(), QStringList{saved()->photoName()});
}

// Fails the database write itself, after the photo and the links are in place, and checks that
// memory, disk and images all return to the state before the save.
TEST_F(WindowNewCompanyTest, AFailedSaveKeepsTheWindowAndStoresNothing)
{
    // The store has to be closed and its folder removed before FailingVfs is set up, so that
    // store() opens a new database through it. The types went with the folder and are seeded
    // again.
    StoreStacks::closeAll();
    QDir(FileManager::appFolderURL()).removeRecursively();
    FailingVfs vfs;
    ASSERT_NE(store(), nullptr);
    seedTypes();
    EntityContacts *anna = contact("Anna", "Berg");
    ASSERT_TRUE(DBWorker::saveContext().ok());
    taker.picture = picture(Qt::green);
    open();
    QTest::keyClicks(name(), "Acme");
    QTest::keyClicks(item(CardSections::Phones, 0)->textFieldTitle(), "030");
    window->linkedRow().toPopUpSelected(window->linkedRow().popUp(), {DBWorker::getIdFromObject(anna)});
    window->imageViewAvatar()->imageViewClicked(window->imageViewAvatar());
    // Switched on only now, so that the setup above is written normally and the window's save is
    // the one to fail.
    FailingVfs::setFailure(FailingVfs::DiskFull);
    window->clickButtonSave();
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(name()->toPlainText(), "Acme");
    // The failed save must be undone in memory too: no company, no phone and no link on the
    // contact.
    EXPECT_TRUE(live<EntityCompany>().empty());
    EXPECT_TRUE(live<EntityPhone>().empty());
    EXPECT_EQ(anna->company(), nullptr);
    EXPECT_TRUE(postedNames().isEmpty());
    // Writing works again from here, so whatever is still pending would reach the disk in the save
    // below.
    FailingVfs::setFailure(FailingVfs::None);

    ScriptedAlerts alerts;
    alerts.answer("Don't Save");
    window->clickButtonClose();
    QApplication::processEvents();
    EXPECT_TRUE(window.isNull());
    // Succeeds with the disk restored; had the failed card left objects in the context, they would
    // be stored now and found further down.
    ASSERT_TRUE(DBWorker::saveContext().ok());
    EXPECT_TRUE(imageFiles().isEmpty()) << "the photo written for the failed save goes with the window";
    // Closing the stacks makes the last checks read a reopened store instead of objects still held
    // in memory.
    StoreStacks::closeAll();
    EXPECT_TRUE(live<EntityCompany>().empty());
    EXPECT_TRUE(live<EntityPhone>().empty());
    ASSERT_EQ(live<EntityContacts>().size(), 1u);
    EXPECT_EQ(live<EntityContacts>()[0]->company(), nullptr);
}

// The steps are shared with other cards through the fixture; this test supplies the company's
// install function, button action, text field and sample text.
TEST_F(WindowNewCompanyTest, TheToolbarButtonRaisesItsVisibleWindow)
{
    expectTheButtonRaisesItsWindow(&Companies::install, &ToolBarButton::showNewCompany,
                                   &WindowNewCompany::textFieldName, "Acme");
}
