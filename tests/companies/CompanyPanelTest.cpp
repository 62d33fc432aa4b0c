/*
 * Exercises the company detail panel in preview and edit mode: row heights, storing and cancelling
 * edits, the photo well, cloud changes, and long lists and texts. A test fills a company, opens a
 * panel on it, which saves the store first, and then toggles between the modes with the edit
 * button. Typed values stay in the panel until that button is pressed again; the test then
 * compares the record with them. Scrolling tests run the event loop after each move so that rows
 * near the view get made before they are looked at.
 */
#include "../contacts/CardPanelFixture.h"

#include "cards/ImageViewSelected.h"
#include "companies/CompanyDetailViewController.h"
#include "store/EntityAddress.h"
#include "store/EntityEmail.h"
#include "store/EntityEmailType.h"
#include "uikit/fields/ImageButton.h"
#include "uikit/rows/RowItemView.h"
#include "uikit/style/QMFont.h"

#include "platform/objectstore/StoreUndoLog.h"
#include "store/DBWorker.h"
#include "store/ReleasedPhotos.h"
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <set>

// At most one panel is held at a time, and it is a tracked pointer, because a pushed panel can
// also be closed by its stack.
class CompanyPanelTest : public CardPanelFixture
{
protected:
    // The panel has to go before the base fixture takes down what it was placed in. If it is
    // already gone, the tracked pointer is null and the delete does nothing.
    void TearDown() override
    {
        delete panel.data();
        CardPanelFixture::TearDown();
    }
    // Saves first, so the panel starts from stored records, and then deletes the panel before it.
    // Fields, rows and wells fetched from an earlier panel are dangling after this call.
    CompanyDetailViewController *open(EntityCompany *c, PanelPlacement placement = PanelPlacement::Embedded)
    {
        EXPECT_TRUE(DBWorker::saveContext().ok());
        delete panel.data();
        panel = new CompanyDetailViewController(c, placement);
        place(panel, placement);
        return panel;
    }
    // Replaces the text through the cursor, as typing over a selection does. An empty text still
    // removes the selection, which is how the tests clear a field.
    void typeInto(QPlainTextEdit *field, const QString &text)
    {
        field->selectAll();
        field->insertPlainText(text);
    }
    EntityPhone *companyPhone(EntityCompany *owner, const QString &number)
    {
        auto *p = store()->create<EntityPhone>();
        p->setNumber(number);
        p->setType(phoneTypes[0]);
        owner->addPhoneObject(p);
        return p;
    }
    double h(const char *row) const { return panel->height(QString::fromLatin1(row)); }

    QPointer<CompanyDetailViewController> panel;
};

TEST_F(CompanyPanelTest, RowsAndSeparatorsFollowTheRecordAndTheMode)
{
    struct Case {
        const char *name;
        bool details, phone, email, contact;
        double separator1, separator2;
    };
    // Separator 1 appears in the cases with details, separator 2 in the one with an e-mail. In the
    // last case the contact alone does not bring up separator 2.
    const Case cases[] = {
        {"nothing", false, false, false, false, 0, 0},
        {"details and a phone", true, true, false, false, 20, 0},
        {"a contact and an e-mail", false, false, true, true, 0, 20},
        {"details and a contact", true, false, false, true, 20, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EntityCompany *acme = company("Acme");
        if (c.details)
            acme->setDetails("Since 1990");
        if (c.phone)
            companyPhone(acme, "+49 30 1");
        if (c.email) {
            auto *e = store()->create<EntityEmail>();
            e->setMail("info@acme.example");
            acme->addEmailObject(e);
        }
        if (c.contact)
            contact("Anna", "Berg")->setCompany(acme);
        open(acme);
        EXPECT_EQ(h("rowSeperator1"), c.separator1);
        EXPECT_EQ(h("rowSeperator2"), c.separator2);
        EXPECT_EQ(h("rowDetails") > 0, c.details);
        EXPECT_EQ(h("rowPhones"), c.phone ? 40 : 0);
        EXPECT_EQ(h("rowAddress"), 0);
        EXPECT_EQ(h("rowContact") > 0, c.contact);
        EXPECT_GE(h("rowTitle"), 88);
        // The same button starts editing and ends it; this press starts it. Both separators now
        // show whatever the record holds.
        panel->clickButtonEdit();
        EXPECT_GE(h("rowDetails"), 40);
        EXPECT_EQ(h("rowSeperator1"), 20);
        EXPECT_EQ(h("rowSeperator2"), 20);
        // A phone row is 40 high and editing adds one more row for a new number: 40 + 40 = 80 with
        // a stored phone, 40 without.
        EXPECT_EQ(h("rowPhones"), c.phone ? 80 : 40);
        EXPECT_GT(h("rowAddress"), 0);
        EXPECT_GT(h("rowContact"), 0);
    }
}

TEST_F(CompanyPanelTest, RowHeightsGrowWithTheirText)
{
    const QFont name = QMFont::SFUIDisplayMedium20();
    const QFont details = QMFont::SFUIDisplayRegular14();
    EXPECT_EQ(CompanyDetailViewController::titleHeight(name, "Acme", 500), 88);
    const double oneLine = CompanyDetailViewController::detailHeight(details, "x", 500, true, false);
    EXPECT_EQ(oneLine, 40);
    // With both flags off the row has no height at all, even though there is text. Turning on
    // either flag gives it one.
    EXPECT_EQ(CompanyDetailViewController::detailHeight(details, "x", 500, false, false), 0);
    EXPECT_GT(CompanyDetailViewController::detailHeight(details, "a\nb\nc\nd", 500, false, true), 40);
    // Broken by characters: a long word wraps too.
    EXPECT_GT(CompanyDetailViewController::titleHeight(name, QString(80, 'W'), 500), 88);
}

TEST_F(CompanyPanelTest, DoneTrimsOrKeepsTheName)
{
    struct Case {
        const char *typed;
        const char *stored;
    };
    // Blanks around the name are cut off. If nothing is left, as with the empty name or the one
    // made of blanks, the stored name stays, so a company cannot lose its name here.
    for (const Case &c : {Case{"  Acme Ltd \n", "Acme Ltd"}, Case{"", "Acme"}, Case{" \n\t", "Acme"}}) {
        SCOPED_TRACE(c.typed);
        EntityCompany *acme = company("Acme");
        open(acme);
        panel->clickButtonEdit();
        typeInto(panel->textFieldName(), QString::fromUtf8(c.typed));
        panel->clickButtonEdit();
        EXPECT_EQ(acme->title(), QString::fromUtf8(c.stored));
    }
    // After an earlier Done, a cleared name keeps the stored one (the rename
    // saved in this panel), not the one of when the panel was made.
    EntityCompany *harbor = company("Harbor");
    open(harbor);
    panel->clickButtonEdit();
    // This rename is stored by the Done that follows, and so becomes the name to fall back on when
    // the field is cleared in the next round.
    typeInto(panel->textFieldName(), "Harbor Analytics");
    panel->clickButtonEdit();
    EXPECT_EQ(harbor->title(), "Harbor Analytics");
    panel->clickButtonEdit();
    typeInto(panel->textFieldName(), "");
    panel->clickButtonEdit();
    EXPECT_EQ(harbor->title(), "Harbor Analytics");
}

TEST_F(CompanyPanelTest, ItemsDetailsAndContactsAreStoredAtDone)
{
    EntityCompany *acme = company("Acme");
    acme->setDetails("Old details");
    EntityPhone *cleared = companyPhone(acme, "111");
    EntityContacts *anna = contact("Anna", "Berg");
    EntityContacts *mia = contact("Mia", "Laurent");
    open(acme);
    panel->clickButtonEdit();
    CardSections &s = panel->sections();
    // Clearing a stored number collapses the row; Done deletes the record.
    s.itemRows(CardSections::Phones)[0]->textFieldTitle()->setText("");
    // Editing began with two phone rows, the stored number and the one for adding. Clearing the
    // first leaves one.
    ASSERT_EQ(s.rowCount(CardSections::Phones), 1);
    // The company has no address yet, so this types into the row for a new one, and Done must
    // create a record for it.
    s.addressRows()[0]->textFieldZip()->setPlainText("20095");
    panel->clickButtonDeleteDetails();
    EXPECT_TRUE(panel->textFieldDetails()->toPlainText().isEmpty());
    // Sets the links on the panel's side without going through a picker, so the row has to be
    // rebuilt by hand to show them. The contacts' own company is checked after Done.
    panel->company().setContact({anna, mia});
    panel->linkedRow().rebuild();
    QTest::keyClick(panel->textFieldName(), Qt::Key_End);
    panel->clickButtonEdit();

    EXPECT_TRUE(cleared->isDeleted());
    EXPECT_TRUE(acme->phone().empty());
    ASSERT_EQ(acme->address().size(), 1u);
    EXPECT_EQ((*acme->address().begin())->zip(), "20095");
    EXPECT_TRUE(acme->details().isEmpty());
    EXPECT_EQ(anna->company(), acme);
    EXPECT_EQ(mia->company(), acme);
    // With its text deleted, the details row closes in preview instead of leaving an empty line.
    EXPECT_EQ(h("rowDetails"), 0);
    EXPECT_EQ(panel->linkedRow().shown().size(), 2u);
}

TEST_F(CompanyPanelTest, CancelBackSaveAndCloudChange)
{
    EntityCompany *acme = company("Acme");
    open(acme, PanelPlacement::Embedded);
    // An embedded panel has nothing to go back to, so the button shows up only during editing, as
    // Cancel.
    EXPECT_FALSE(panel->buttonBack()->isVisible());
    panel->clickButtonEdit();
    EXPECT_EQ(panel->buttonBack()->text(), "Cancel");
    typeInto(panel->textFieldName(), "Changed");
    typeInto(panel->textFieldDetails(), "New details");
    // A cloud change arriving in the middle of an edit must not reload the fields, or the typed
    // name would be lost.
    NotificationCenter::defaultCenter().post("iCloudChange");
    EXPECT_EQ(panel->textFieldName()->toPlainText(), "Changed");
    panel->clickButtonBack();
    EXPECT_EQ(acme->title(), "Acme");
    EXPECT_EQ(panel->textFieldName()->toPlainText(), "Acme");
    EXPECT_TRUE(panel->textFieldDetails()->toPlainText().isEmpty());
    EXPECT_FALSE(panel->buttonBack()->isVisible());

    // File > Save: Done while editing, nothing while previewing.
    NotificationCenter::defaultCenter().post("KeySave");
    EXPECT_FALSE(panel->editing());
    panel->clickButtonEdit();
    typeInto(panel->textFieldName(), "Acme GmbH");
    NotificationCenter::defaultCenter().post("KeySave");
    EXPECT_FALSE(panel->editing());
    EXPECT_EQ(acme->title(), "Acme GmbH");

    // Type 1: Back drops the edits and leaves the stack.
    open(acme, PanelPlacement::Pushed);
    panel->clickButtonEdit();
    typeInto(panel->textFieldName(), "Gone");
    panel->clickButtonBack();
    // The panel may leave the stack a little after the click, so the test waits up to 500 ms for
    // the stack to be empty.
    EXPECT_TRUE(QTest::qWaitFor([&] { return stack->detailViewControllersArray().empty(); }, 500));
    EXPECT_EQ(acme->title(), "Acme GmbH");
}

TEST_F(CompanyPanelTest, PhotoWellByFileAndReplacedFiles)
{
    EntityCompany *acme = company("Acme");
    // A named file that is gone: an empty well in both modes.
    acme->setPhotoName("gone.png");
    open(acme);
    EXPECT_TRUE(panel->imageViewAvatar()->imageName().isEmpty());
    EXPECT_TRUE(panel->imageViewAvatar()->image().isNull());
    // No photo: the company's no-photo picture.
    acme->setPhotoName("");
    open(acme);
    EXPECT_EQ(panel->imageViewAvatar()->imageName(), "nophoto-company_info");

    // Replaced: the old file goes unless a contact names it.
    const QString old = photoFile("logo.png", Qt::red);
    acme->setPhotoName(old);
    EntityContacts *anna = contact("Anna", "Berg");
    anna->setPhotoName(old);
    open(acme);
    panel->clickButtonEdit();
    // The well belongs to the open panel and stays the same through the edit rounds below, since
    // no new panel is opened.
    ImageViewSelected *well = panel->imageViewAvatar();
    // Setting the image changes only what the well shows. The panel learns of it through the
    // callback, which is called by hand here with an empty URL, meaning a picture that came
    // without a file.
    well->setImage(picture(Qt::blue));
    well->imageViewChangeFoto(well, picture(Qt::blue), QUrl());
    panel->clickButtonEdit();
    EXPECT_TRUE(imageExists(old));
    // The new picture gets a file name of its own, so the contact that still names the old file
    // keeps its photo.
    EXPECT_NE(acme->photoName(), old);
    EXPECT_TRUE(imageExists(acme->photoName()));
    const QString blue = acme->photoName();
    panel->clickButtonEdit();
    well->imageViewDeletedFoto(well);
    panel->clickButtonEdit();
    EXPECT_TRUE(acme->photoName().isEmpty());
    EXPECT_TRUE(imageExists(blue)) << "kept while Undo can bring it back";
    // Order matters: the blue file can be removed only after the undo log no longer holds the step
    // that would bring it back.
    StoreUndoLog::of(DBWorker::store())->removeAllActions();
    ReleasedPhotos::removeUnreachable();
    EXPECT_FALSE(imageExists(blue));
    EXPECT_TRUE(imageExists(old)) << "a contact names it";
}

TEST_F(CompanyPanelTest, ACloudChangeWhilePreviewingShowsTheStoredRecord)
{
    struct Case {
        const char *name;
        const char *detailsBefore, *detailsAfter;
        bool phoneAfter;
    };
    const Case cases[] = {
        {"details and a phone arrive", "", "Synced", true},
        {"the details were cleared elsewhere", "Old details", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EntityCompany *acme = company("Acme");
        acme->setDetails(c.detailsBefore);
        open(acme);
        // The record is changed behind the open panel, saved, and then announced. The panel is in
        // preview, so it must take over the new values, including a row that appears or closes.
        acme->setTitle("Acme Cloud");
        acme->setDetails(c.detailsAfter);
        if (c.phoneAfter)
            companyPhone(acme, "222");
        ASSERT_TRUE(DBWorker::saveContext().ok());
        NotificationCenter::defaultCenter().post("iCloudChange");
        EXPECT_EQ(panel->textFieldName()->toPlainText(), "Acme Cloud");
        EXPECT_EQ(panel->textFieldDetails()->toPlainText(), c.detailsAfter);
        // Looks at the first character: an empty string starts with its terminator, so the row is
        // expected to be closed.
        EXPECT_EQ(h("rowDetails") > 0, *c.detailsAfter != 0);
        EXPECT_EQ(h("rowPhones"), c.phoneAfter ? 40 : 0);
        // The phone decides this in both cases, because the details arrive together with it in the
        // first and are gone in the second.
        EXPECT_EQ(h("rowSeperator1"), c.phoneAfter ? 20 : 0);
    }
}

TEST_F(CompanyPanelTest, ADeletedCompanysPanelCloses)
{
    EntityCompany *acme = company("Acme");
    // Only a pushed panel sits on the stack, so an empty stack afterwards shows that the panel
    // closed itself on the notification.
    open(acme, PanelPlacement::Pushed);
    store()->deleteRecord(acme);
    NotificationCenter::defaultCenter().post("iCloudChange");
    EXPECT_TRUE(stack->detailViewControllersArray().empty());
}

// A company of many contacts: lines are made only for the part of the row
// in sight (and a margin), yet scrolling the panel brings every contact's
// line into view, in order.
TEST_F(CompanyPanelTest, ManyContactsMakeLinesOnlyInSightYetEveryOneIsReachable)
{
    EntityCompany *acme = company("Acme");
    const int count = 300;
    // The number is padded to three digits, as in "Person 007", so sorting by name gives the same
    // order as sorting by number.
    for (int i = 0; i < count; ++i)
        contact(QStringLiteral("Person %1").arg(i, 3, 10, QLatin1Char('0')), "Berg")->setCompany(acme);
    open(acme);
    LinkedRecordRow &row = panel->linkedRow();
    ASSERT_EQ(row.shown().size(), size_t(count));
    // The exact number of lines depends on the window and row heights, so only the bounds are
    // checked: some lines, but far fewer than 300.
    const size_t firstMade = row.madeLines();
    EXPECT_GT(firstMade, 0u);
    EXPECT_LT(firstMade, 60u);

    auto *scroll = panel->findChild<QScrollArea *>(QStringLiteral("mainScrollView"));
    ASSERT_NE(scroll, nullptr);
    QScrollBar *bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    QWidget *viewport = scroll->viewport();
    std::set<size_t> seen;
    // Moves by half a view, so neighbouring positions overlap and a line cut off at one edge is
    // whole at the next stop. The value is clamped to the maximum, and the loop ends only after
    // that last position was checked.
    for (int value = 0;; value += viewport->height() / 2) {
        bar->setValue(std::min(value, bar->maximum()));
        QApplication::processEvents();
        EXPECT_LT(row.madeLines(), 60u) << "at " << bar->value();
        for (size_t i = 0; i < size_t(count); ++i) {
            // A contact whose line is not made yields null here and is passed over; it has to turn
            // up at another scroll position.
            ItemListProject *line = row.line(i);
            if (!line)
                continue;
            const QRect title(line->labelTitle()->mapTo(viewport, QPoint(0, 0)), line->labelTitle()->size());
            // Counts a line only when its whole title is inside the view, after mapping it to
            // viewport coordinates.
            if (!viewport->rect().contains(title))
                continue;
            EXPECT_TRUE(line->labelTitle()->isVisible());
            EXPECT_EQ(line->labelTitle()->text(), static_cast<EntityContacts *>(row.shown()[i])->fullName());
            seen.insert(i);
        }
        if (bar->value() >= bar->maximum())
            break;
    }
    EXPECT_EQ(seen.size(), size_t(count)) << "every contact's line came into view";
    EXPECT_TRUE(seen.count(size_t(count - 1)));
}

TEST_F(CompanyPanelTest, ManyTypedItemsMakeTheirRowsNearSightYetEachShowsEditsAndSavesItsValue)
{
    EntityCompany *acme = company("Acme");
    std::vector<EntityPhone *> phones;
    // Gives the numbers +49 30 500 to +49 30 511, so each row can be matched with its record by
    // its text.
    for (int i = 0; i < 12; ++i)
        phones.push_back(companyPhone(acme, QStringLiteral("+49 30 5%1").arg(i, 2, 10, QLatin1Char('0'))));
    std::vector<EntityAddress *> addresses;
    for (int i = 0; i < 10; ++i) {
        auto *a = store()->create<EntityAddress>();
        a->setStreet1(QStringLiteral("Street %1").arg(i));
        a->setCity(QStringLiteral("Town %1").arg(i));
        acme->addAddressObject(a);
        addresses.push_back(a);
    }
    open(acme);
    CardSections &s = panel->sections();
    auto *scroll = panel->findChild<QScrollArea *>(QStringLiteral("mainScrollView"));
    ASSERT_NE(scroll, nullptr);
    QScrollBar *bar = scroll->verticalScrollBar();
    QWidget *viewport = scroll->viewport();
    ASSERT_EQ(s.rowCount(CardSections::Addresses), 10);
    EXPECT_TRUE(s.itemRows(CardSections::Phones)[0]->isMade());
    EXPECT_FALSE(s.addressRows().back()->isMade()) << "far below the view";

    // Every row scrolled into view is made where it was laid out, showing
    // its record.
    const auto inView = [&](QWidget *w) {
        // Touching the view is enough here, unlike a full fit, because a row must already be made
        // when its first part comes into sight.
        return w->isVisible() &&
               viewport->rect().intersects(QRect(w->mapTo(viewport, QPoint(0, 0)), w->size()));
    };
    // Scrolls from top to bottom and checks the address rows on the way. It runs once in each
    // mode, since the switch to editing lays the rows out anew.
    const auto checkShown = [&](const char *mode) {
        SCOPED_TRACE(mode);
        std::set<int> seenAddresses;
        for (int value = 0;; value += viewport->height() / 2) {
            bar->setValue(std::min(value, bar->maximum()));
            QApplication::processEvents();
            for (int i = 0; i < 10; ++i) {
                ItemListAddress *row = s.addressRows()[size_t(i)].get();
                // Whether the row is made must be asked first: fetching one of its fields makes
                // it, and the loop would then create the very rows it is watching.
                if (!row->isMade() || !inView(row->textFieldStreet1()))
                    continue;
                EXPECT_EQ(row->textFieldStreet1()->toPlainText(), QStringLiteral("Street %1").arg(i));
                EXPECT_EQ(row->textFieldCity()->toPlainText(), QStringLiteral("Town %1").arg(i));
                // A row made late must fit the space set aside for it earlier, or it would overlap
                // its neighbours.
                EXPECT_TRUE(row->placedBounds().contains(row->textFieldCity()->geometry()));
                seenAddresses.insert(i);
            }
            if (bar->value() >= bar->maximum())
                break;
        }
        EXPECT_EQ(seenAddresses.size(), 10u) << "every address came into view";
    };
    checkShown("preview");
    panel->clickButtonEdit();
    checkShown("edit");

    // Scrolled to the end, the first phone row is out of sight; asked for,
    // it is made and edits its record; Tab from the last address's country
    // goes round to the first address's street.
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    ItemListEmailPhoneUrl *firstPhone = s.itemRows(CardSections::Phones)[0].get();
    EXPECT_EQ(firstPhone->textFieldTitle()->text(), QStringLiteral("+49 30 500"));
    firstPhone->textFieldTitle()->setText(QStringLiteral("+1 555"));
    // Index 9 is the last stored address. The last row of the list is fetched separately below,
    // since editing also offers a row for a new address.
    ItemListAddress *last = s.addressRows()[9].get();
    ASSERT_TRUE(last->isMade());
    typeInto(last->textFieldCity(), QStringLiteral("Harbour"));
    QPlainTextEdit *trailing = s.addressRows().back()->textFieldCountry();
    trailing->setFocus();
    QTest::keyClick(trailing, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), s.addressRows()[0]->textFieldStreet1());
    panel->clickButtonEdit();

    // The edit made through a row out of sight is stored, while phone 11 and address 8, which were
    // not touched, keep their values.
    EXPECT_EQ(phones[0]->number(), QStringLiteral("+1 555"));
    EXPECT_EQ(phones[11]->number(), QStringLiteral("+49 30 511"));
    EXPECT_EQ(addresses[9]->city(), QStringLiteral("Harbour"));
    EXPECT_EQ(addresses[8]->city(), QStringLiteral("Town 8"));
    // Still ten: an address row left empty does not become a record.
    EXPECT_EQ(acme->address().size(), 10u);

    // Tab goes through the controls in reading order, those out of sight
    // too: the first Tab in the card makes every row.
    bar->setValue(0);
    panel->clickButtonEdit();
    QApplication::processEvents();
    // Makes sure that the last row is not made yet; otherwise the check after the Tab key would
    // prove nothing.
    ASSERT_FALSE(s.addressRows().back()->isMade());
    QTest::keyClick(panel->textFieldName(), Qt::Key_Tab);
    for (const auto &row : s.addressRows())
        EXPECT_TRUE(row->isMade());
}

// A mebibyte of details in one paragraph: the panel shows its start until
// Edit; Done after Edit keeps it byte for byte, and a character typed into
// it lands where it was typed with the rest kept whole.
TEST_F(CompanyPanelTest, MebibyteOfDetailsShowsItsStartAndIsKeptWhole)
{
    // The phrase has 27 characters, so 38837 copies give 1048599, just over the limit. The text
    // ends in a space, which must survive saving as well.
    QString details;
    while (details.size() < 1024 * 1024)
        details += QStringLiteral("lorem ipsum dolor sit amet ");
    EntityCompany *acme = company("Acme");
    acme->setDetails(details);
    open(acme);
    LongTextEdit *field = panel->textFieldDetails();
    EXPECT_LT(field->text().size(), 5000);
    // The last character shown is left out of the comparison, as only the part before it has to
    // match the start of the stored text.
    EXPECT_TRUE(details.startsWith(field->text().chopped(1)));
    EXPECT_GT(h("rowDetails"), 40);

    panel->clickButtonEdit();
    // Compared inside a plain true check, because an equality check would print both long texts on
    // failure.
    EXPECT_TRUE(field->text() == details);
    // The document splits the single paragraph into many blocks, yet the field's text must come
    // back without any trace of these splits.
    EXPECT_GT(field->document()->blockCount(), 100);
    panel->clickButtonEdit();
    ASSERT_FALSE(panel->editing());
    EXPECT_TRUE(acme->details() == details);

    panel->clickButtonEdit();
    field->setFocus();
    // The caret has to be at the very end, since the expected result is the old text with the
    // typed character behind it.
    field->moveCursor(QTextCursor::End);
    QTest::keyClicks(field, "!");
    panel->clickButtonEdit();
    ASSERT_FALSE(panel->editing());
    EXPECT_TRUE(acme->details() == details + QStringLiteral("!"));
}
