#include "CardPanelFixture.h"

#include "cards/ImageViewSelected.h"
#include "contacts/DetailContactViewController.h"
#include "model/QMAddress.h"
#include "platform/PictureReader.h"
#include "platform/objectstore/StoreUndoLog.h"
#include "store/DBWorker.h"
#include "store/EmbeddedThumbnail.h"
#include "store/EntityAddress.h"
#include "store/EntityProject.h"
#include "store/PhotoReader.h"
#include "store/PhotoThumbnails.h"
#include "store/ReleasedPhotos.h"
#include "uikit/controls/DatePicker.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/controls/QMPopUpButton.h"
#include "uikit/rows/RowItemView.h"
#include "uikit/style/QMColor.h"

#include <QBuffer>
#include <QImageWriter>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QThread>
#include <atomic>
#include <functional>

namespace
{
// A panel that stands in for another record's panel on the stack.
class OtherPanel : public DetailPanel
{
public:
    explicit OtherPanel(EntityCompany *company) : m_company(company) {}
    Record *shownRecord() const override { return m_company; }

private:
    EntityCompany *m_company;
};
} // namespace

class ContactPanelTest : public CardPanelFixture
{
protected:
    void TearDown() override
    {
        delete panel.data();
        CardPanelFixture::TearDown();
    }
    DetailContactViewController *open(EntityContacts *c, PanelPlacement placement = PanelPlacement::Embedded)
    {
        EXPECT_TRUE(DBWorker::saveContext().ok());
        delete panel.data();
        panel = new DetailContactViewController(c, placement);
        place(panel, placement);
        return panel;
    }
    void typeInto(QPlainTextEdit *field, const QString &text)
    {
        field->selectAll();
        field->insertPlainText(text);
    }
    double h(const char *row) const { return panel->height(QString::fromLatin1(row)); }
    // As after a launch before any photo was read: nothing read, no
    // thumbnail kept.
    static void readAfresh()
    {
        ASSERT_TRUE(QTest::qWaitFor([] { return PhotoReader::shared().idle(); }));
        PhotoThumbnails::waitForMaking();
        QDir(PhotoThumbnails::folder()).removeRecursively();
        PhotoReader::shared().clear();
    }

    QPointer<DetailContactViewController> panel;
};

TEST_F(ContactPanelTest, RowHeightsFollowTheRecordAndTheMode)
{
    EntityContacts *bare = contact("Bare", "Contact");
    EntityContacts *full = contact("Full", "Contact");
    full->setContactCategory(category("Client"));
    full->setCompany(company("Northwind"));
    full->setBirthday(at(1990, 3, 14));
    phone(full, "+49 30 1");
    auto *project = store()->create<EntityProject>();
    project->setTitle("Website");
    full->addProjectObject(project);
    struct Case {
        const char *name;
        EntityContacts *contact;
        bool editing;
        double jobTitle, company, phones, birthday, separator1, separator2;
    };
    const Case cases[] = {
        {"bare preview", bare, false, 0, 0, 0, 0, 0, 0},
        {"bare editing", bare, true, 40, 40, 40, 40, 20, 20},
        {"full preview", full, false, 40, 40, 40, 40, 20, 20},
        {"full editing", full, true, 40, 40, 80, 40, 20, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(c.contact);
        if (c.editing)
            panel->clickButtonEdit();
        EXPECT_EQ(h("rowJobTitle"), c.jobTitle);
        EXPECT_EQ(h("rowCompany"), c.company);
        EXPECT_EQ(h("rowPhone"), c.phones);
        EXPECT_EQ(h("rowBirthday"), c.birthday);
        EXPECT_EQ(h("rowSeperator1"), c.separator1);
        EXPECT_EQ(h("rowSeperator2"), c.separator2);
        EXPECT_GE(h("rowTitle"), 88);
        EXPECT_EQ(panel->textFieldFirstName()->isVisible(), c.editing);
        EXPECT_EQ(panel->textFieldFullName()->isVisible(), !c.editing);
        EXPECT_EQ(panel->popUpButtonJobTitle()->isVisible(), c.editing);
        EXPECT_EQ(panel->datePickerBirthday()->isVisible(), c.editing);
    }
    // Preview without a category: "None" and the no-category dot.
    open(bare);
    EXPECT_EQ(panel->labelJobTitlePreview()->text(), "None");
    EXPECT_EQ(panel->labelBirthdayPreview()->text(), "None");
    // Preview with everything: the long date, the company and category.
    open(full);
    EXPECT_EQ(panel->labelCompanyPreview()->text(), "Northwind");
    EXPECT_EQ(panel->labelJobTitlePreview()->text(), "Client");
    EXPECT_EQ(panel->labelBirthdayPreview()->text(), "March 14, 1990");
    EXPECT_TRUE(panel->companyPhotoIsNoPhoto());
}

TEST_F(ContactPanelTest, PopUpsListNoneThenRecordsAndSelectByRecord)
{
    EntityCompany *first = company("Acme");
    EntityCompany *second = company("Acme");
    category("Vendor");
    EntityContactCategory *client = category("Client");
    EntityContacts *anna = contact("Anna", "Berg");
    anna->setCompany(second);
    anna->setContactCategory(client);
    open(anna);
    // Looked at only, the company pop-up (hidden) lists nothing yet; Edit
    // lists "None" and every company.
    EXPECT_EQ(panel->popUpButtonCompany()->items().size(), 0);
    EXPECT_EQ(panel->labelCompanyPreview()->text(), "Acme");
    panel->clickButtonEdit();
    EXPECT_EQ(panel->popUpButtonCompany()->items().size(), 3);
    const std::vector<PopUpItem> jobs = panel->popUpButtonJobTitle()->menuItems();
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[0].title, "None");
    EXPECT_EQ(jobs[0].circle, QMColor::colorNone());
    EXPECT_EQ(jobs[1].title, "Client");
    EXPECT_TRUE(jobs[1].circle.has_value());
    EXPECT_EQ(panel->popUpButtonJobTitle()->selectIndex(), 1);
    // Of two companies titled alike, the contact's own is chosen.
    const int secondIndex = DBWorker::allCompany()[0] == second ? 1 : 2;
    EXPECT_EQ(panel->popUpButtonCompany()->selectIndex(), secondIndex);
    (void)first;

    // "None" and the delete buttons clear; Done stores; Cancel brings back.
    panel->changePopUpButtonCategory(0);
    panel->clickButtonDeleteCompany();
    panel->clickButtonDeleteBirthday();
    panel->clickButtonBack(); // Cancel
    EXPECT_EQ(anna->contactCategory(), client);
    EXPECT_EQ(anna->company(), second);
    EXPECT_FALSE(panel->editing());
    EXPECT_FALSE(panel->buttonBack()->isVisible());
    panel->clickButtonEdit();
    EXPECT_TRUE(panel->buttonBack()->isVisible());
    panel->changePopUpButtonCategory(0);
    panel->changePopUpButtonCompany(0);
    panel->clickButtonEdit(); // Done
    EXPECT_EQ(anna->contactCategory(), nullptr);
    EXPECT_EQ(anna->company(), nullptr);
    EXPECT_EQ(h("rowJobTitle"), 0);
}

TEST_F(ContactPanelTest, DoneKeepsOrTrimsTheNames)
{
    struct Case {
        const char *first, *last;
        const char *storedFirst, *storedLast;
    };
    const Case cases[] = {
        {"", "", "Anna", "Berg"},
        {"  Ann \n", "\tBerg-Lund ", "Ann", "Berg-Lund"},
        {"   ", "", "", ""},
        {"", "Lund", "", "Lund"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.first) + "|" + c.last);
        EntityContacts *anna = contact("Anna", "Berg");
        open(anna);
        panel->clickButtonEdit();
        typeInto(panel->textFieldFirstName(), QString::fromUtf8(c.first));
        typeInto(panel->textFieldLastName(), QString::fromUtf8(c.last));
        panel->clickButtonEdit();
        EXPECT_FALSE(panel->editing());
        EXPECT_EQ(anna->firstName(), QString::fromUtf8(c.storedFirst));
        EXPECT_EQ(anna->lastName(), QString::fromUtf8(c.storedLast));
    }
    // After an earlier Done, emptied names keep the stored ones (the rename
    // saved in this panel), not those of when the panel was made.
    EntityContacts *mia = contact("Mia", "Laurent");
    open(mia);
    panel->clickButtonEdit();
    typeInto(panel->textFieldFirstName(), "Maya");
    panel->clickButtonEdit();
    EXPECT_EQ(mia->firstName(), "Maya");
    panel->clickButtonEdit();
    typeInto(panel->textFieldFirstName(), "");
    typeInto(panel->textFieldLastName(), "");
    panel->clickButtonEdit();
    EXPECT_EQ(mia->firstName(), "Maya");
    EXPECT_EQ(mia->lastName(), "Laurent");
}

TEST_F(ContactPanelTest, EditFocusesTheFirstNameAndReturnBreaksTheLine)
{
    EntityContacts *anna = contact("Anna", "Berg");
    open(anna);
    panel->clickButtonEdit();
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->textFieldFirstName()->hasFocus(); }, 500));
    QTest::keyClick(panel->textFieldFirstName(), Qt::Key_End);
    QTest::keyClick(panel->textFieldFirstName(), Qt::Key_Return);
    EXPECT_TRUE(panel->editing());
    EXPECT_EQ(panel->contact().firstName(), "Anna\n");
}

// The name fields are made at the first Edit, not with the panel: they show
// the names then, and Tab goes from the first to the last name and on to the
// job title as if they had been made with the panel.
TEST_F(ContactPanelTest, TheNameFieldsMadeAtTheFirstEditFillAndTabAsBefore)
{
    EntityContacts *anna = contact("Anna", "Berg");
    open(anna);
    EXPECT_FALSE(panel->findChild<LongTextEdit *>(QStringLiteral("textFieldFirstName")));
    panel->clickButtonEdit();
    LongTextEdit *first = panel->textFieldFirstName();
    LongTextEdit *last = panel->textFieldLastName();
    EXPECT_EQ(first->text(), "Anna");
    EXPECT_EQ(last->text(), "Berg");
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isReadOnly());
    EXPECT_GT(first->width(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return first->hasFocus(); }, 500));
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_TRUE(last->hasFocus());
    QTest::keyClick(last, Qt::Key_Tab);
    EXPECT_TRUE(panel->popUpButtonJobTitle()->hasFocus() ||
                panel->popUpButtonJobTitle()->isAncestorOf(QApplication::focusWidget()))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    panel->clickButtonEdit(); // Done
    EXPECT_FALSE(first->isVisible());
}

// A click on a row's minus, that of the trailing empty row included, keeps
// the keyboard focus where it was: what is typed next goes on there.
TEST_F(ContactPanelTest, AClickOnARowsMinusKeepsTheFocus)
{
    EntityContacts *anna = contact("Anna", "Berg");
    phone(anna, "111");
    open(anna);
    panel->clickButtonEdit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->textFieldFirstName()->hasFocus(); }, 500));
    const struct {
        const char *name;
        CardSections::Section section;
        int row;
    } cases[] = {
        {"the empty Email row", CardSections::Emails, 0},
        {"the trailing empty phone row", CardSections::Phones, 1},
        {"a filled phone row", CardSections::Phones, 0},
    };
    QString typed = QStringLiteral("Anna");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QPlainTextEdit *field = panel->textFieldFirstName();
        field->setFocus(Qt::MouseFocusReason);
        field->moveCursor(QTextCursor::End);
        ASSERT_LT(c.row, int(panel->sections().itemRows(c.section).size()));
        QWidget *minus = panel->sections().itemRows(c.section)[size_t(c.row)]->buttonDelete();
        // Shown while the pointer is level with it.
        QTest::mouseMove(minus, minus->rect().center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return minus->isVisible(); }, 500));
        QTest::mouseClick(minus, Qt::LeftButton, {}, minus->rect().center());
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), field)
            << "the focus went to "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : "none")
                   .toStdString();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
        typed += QLatin1Char('x');
        EXPECT_EQ(field->toPlainText(), typed);
    }
}

TEST_F(ContactPanelTest, ItemsAreStoredAtDone)
{
    EntityContacts *anna = contact("Anna", "Berg");
    EntityPhone *stored = phone(anna, "111");
    EntityPhone *removed = phone(anna, "222", 1);
    auto *address = store()->create<EntityAddress>();
    address->setStreet1("Old Street 1");
    address->setStreet2("Hinterhaus");
    address->setCity("Berlin");
    anna->addAddressObject(address);
    open(anna);
    panel->clickButtonEdit();
    CardSections &s = panel->sections();
    ASSERT_EQ(s.rowCount(CardSections::Phones), 3);
    s.itemRows(CardSections::Phones)[0]->textFieldTitle()->setText("+49 111");
    s.deleteRow(CardSections::Phones, 1);
    s.itemRows(CardSections::Phones)[1]->textFieldTitle()->setText("333");
    // A second address with only a ZIP; the stored one edited.
    ASSERT_EQ(s.rowCount(CardSections::Addresses), 2);
    s.addressRows()[0]->textFieldCity()->setPlainText("Hamburg");
    s.addressRows()[1]->textFieldZip()->setPlainText("10115");
    panel->clickButtonEdit();

    EXPECT_EQ(stored->number(), "+49 111");
    EXPECT_TRUE(removed->isDeleted());
    QStringList numbers;
    for (EntityPhone *p : anna->phone())
        numbers << p->number();
    numbers.sort();
    EXPECT_EQ(numbers, (QStringList{"+49 111", "333"}));
    EXPECT_EQ(address->city(), "Hamburg");
    EXPECT_EQ(address->street2(), "Hinterhaus");
    ASSERT_EQ(anna->address().size(), 2u);
    for (EntityAddress *a : anna->address())
        if (a != address) {
            EXPECT_EQ(a->zip(), "10115");
            EXPECT_EQ(a->street1(), "");
            EXPECT_EQ(a->city(), "");
        }
    // Preview: the stored rows, no trailing empty one.
    EXPECT_EQ(s.rowCount(CardSections::Phones), 2);
}

TEST_F(ContactPanelTest, CancelAndBackDropOnlyThisPanelsEdits)
{
    EntityContacts *anna = contact("Anna", "Berg");
    EntityContacts *other = contact("Jonas", "Keller");
    open(anna, PanelPlacement::Embedded);
    panel->clickButtonEdit();
    typeInto(panel->textFieldFirstName(), "Changed");
    panel->sections().itemRows(CardSections::Phones)[0]->textFieldTitle()->setText("555");
    other->setFirstName("Jo"); // another screen's unsaved edit
    panel->clickButtonBack();
    EXPECT_FALSE(panel->editing());
    EXPECT_EQ(panel->textFieldFullName()->text(), "Anna Berg");
    EXPECT_EQ(panel->textFieldFirstName()->toPlainText(), "Anna");
    EXPECT_TRUE(anna->phone().empty());
    EXPECT_EQ(other->firstName(), "Jo");

    // Type 1: Back while editing discards and takes the panel off the stack.
    open(anna, PanelPlacement::Pushed);
    panel->clickButtonEdit();
    typeInto(panel->textFieldFirstName(), "Gone");
    ASSERT_EQ(stack->detailViewControllersArray().size(), 1u);
    EXPECT_EQ(panel->buttonBack()->text(), "Back");
    panel->clickButtonBack();
    EXPECT_TRUE(QTest::qWaitFor([&] { return stack->detailViewControllersArray().empty(); }, 500));
    EXPECT_EQ(anna->firstName(), "Anna");
}

// A name longer than the title shows is kept whole: the preview shows its
// start, Edit gives the field all of it, Done without a change keeps it
// byte for byte, and Done saves what was typed (a mebibyte too).
TEST_F(ContactPanelTest, ALongNameShowsItsStartAndIsKeptWhole)
{
    for (const qsizetype repeats : {2000, 210000}) {
        SCOPED_TRACE(repeats);
        // No blank at the end: Done trims names.
        const QString first = QStringLiteral("Anna ").repeated(repeats) + QStringLiteral("Lee");
        EntityContacts *anna = contact(first, "Berg");
        open(anna, PanelPlacement::Embedded);
        const QString name = panel->textFieldFullName()->text();
        EXPECT_TRUE(name.endsWith(QChar(0x2026)));
        EXPECT_LT(name.size(), first.size());
        EXPECT_TRUE(first.startsWith(name.chopped(1)));

        panel->clickButtonEdit();
        EXPECT_TRUE(panel->textFieldFirstName()->text() == first);
        panel->clickButtonEdit();
        ASSERT_FALSE(panel->editing());
        EXPECT_TRUE(anna->firstName() == first);

        panel->clickButtonEdit();
        panel->textFieldFirstName()->setFocus();
        panel->textFieldFirstName()->moveCursor(QTextCursor::End);
        QTest::keyClicks(panel->textFieldFirstName(), "x");
        panel->clickButtonEdit();
        EXPECT_FALSE(panel->editing());
        EXPECT_TRUE(anna->firstName() == first + QStringLiteral("x"));
        EXPECT_EQ(anna->lastName(), "Berg");
    }
}

TEST_F(ContactPanelTest, FileSaveAndCloudChangeActByMode)
{
    EntityContacts *anna = contact("Anna", "Berg");
    open(anna);
    // Previewing: File > Save leaves the panel alone; a cloud change reloads.
    anna->setLastName("Lind");
    NotificationCenter::defaultCenter().post("KeySave");
    EXPECT_FALSE(panel->editing());
    NotificationCenter::defaultCenter().post("iCloudChange");
    EXPECT_EQ(panel->textFieldFullName()->text(), "Anna Lind");

    // Editing: a cloud change keeps the typed text; File > Save runs Done.
    panel->clickButtonEdit();
    typeInto(panel->textFieldFirstName(), "Anne");
    NotificationCenter::defaultCenter().post("iCloudChange");
    EXPECT_TRUE(panel->editing());
    EXPECT_EQ(panel->textFieldFirstName()->toPlainText(), "Anne");
    NotificationCenter::defaultCenter().post("KeySave");
    EXPECT_FALSE(panel->editing());
    EXPECT_EQ(anna->firstName(), "Anne");
    EXPECT_FALSE(store()->hasChanges());
}

TEST_F(ContactPanelTest, ADeletedContactsPanelCloses)
{
    EntityContacts *anna = contact("Anna", "Berg");
    open(anna, PanelPlacement::Pushed);
    panel->clickButtonEdit();
    typeInto(panel->textFieldFirstName(), "Anne");
    store()->deleteRecord(anna);
    // The typing goes with the record: said, never dropped without a word.
    alerts.answer(QStringLiteral("OK"));
    NotificationCenter::defaultCenter().post("iCloudChange");
    ASSERT_EQ(alerts.shown().size(), 1);
    EXPECT_EQ(alerts.shown()[0].title,
              QString::fromUtf8("\u201cAnna Berg\u201d was deleted while you were editing it."));
    EXPECT_TRUE(stack->detailViewControllersArray().empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.isNull(); }, 500));
}

TEST_F(ContactPanelTest, TheCompanyButtonUsesTheStackSearch)
{
    EntityCompany *northwind = company("Northwind");
    EntityContacts *anna = contact("Anna", "Berg");
    anna->setCompany(northwind);
    std::vector<DetailPanel *> made;
    PanelFactories::companyPanel = [&made](EntityCompany *c) -> DetailPanel * {
        made.push_back(new OtherPanel(c));
        return made.back();
    };
    open(anna, PanelPlacement::Pushed);
    // None: a new one on top.
    panel->clickButtonCompany();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(stack->detailViewControllersArray().back(), made[0]);
    // On top: nothing.
    panel->clickButtonCompany();
    EXPECT_EQ(made.size(), 1u);
    EXPECT_EQ(stack->detailViewControllersArray().size(), 2u);
    // Lower: shown again.
    stack->showDetail(panel, &asking);
    EXPECT_EQ(stack->detailViewControllersArray().back(), panel.data());
    panel->clickButtonCompany();
    EXPECT_EQ(made.size(), 1u);
    EXPECT_EQ(stack->detailViewControllersArray().back(), made[0]);
}

TEST_F(ContactPanelTest, TheBirthdayPopoverOpensOnlyWhileEditing)
{
    EntityContacts *anna = contact("Anna", "Berg");
    open(anna);
    DatePicker *picker = panel->datePickerBirthday();
    panel->datePickerMouseDown(picker);
    EXPECT_FALSE(picker->showPopover());
    panel->clickButtonEdit();
    panel->datePickerMouseDown(picker);
    EXPECT_TRUE(picker->showPopover());
    panel->datePickerClickButtonClose(picker);
    EXPECT_FALSE(panel->contact().birthday().isValid());
    panel->datePickerClickButtonDone(picker, QDateTime(), at(1991, 7, 3, 15, 30), 0);
    panel->clickButtonEdit();
    EXPECT_EQ(anna->birthday().date(), QDate(1991, 7, 3));
    EXPECT_EQ(panel->labelBirthdayPreview()->text(), "July 3, 1991");
}

TEST_F(ContactPanelTest, PhotosAreWrittenAtDoneAndReplacedFilesGo)
{
    EntityContacts *anna = contact("Anna", "Berg");
    const QString old = photoFile("old.png", Qt::red);
    anna->setPhotoName(old);
    struct Case {
        const char *name;
        std::optional<QColor> newPicture; // none: the photo deleted
        bool companyNamesOld;
        bool oldStays;
    };
    const Case cases[] = {
        {"replaced", QColor(Qt::blue), false, false},
        {"replaced, a company names the old file", QColor(Qt::green), true, true},
        {"deleted", std::nullopt, false, false},
        {"same bytes", QColor(Qt::red), false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        photoFile("old.png", Qt::red);
        anna->setPhotoName(old);
        EntityCompany *holder = c.companyNamesOld ? company("Holder") : nullptr;
        if (holder)
            holder->setPhotoName(old);
        open(anna);
        panel->clickButtonEdit();
        ImageViewSelected *well = panel->imageViewAvatar();
        if (c.newPicture) {
            well->setImage(picture(*c.newPicture));
            well->imageViewChangeFoto(well, picture(*c.newPicture), QUrl());
        } else {
            well->imageViewDeletedFoto(well);
        }
        panel->clickButtonEdit();
        EXPECT_TRUE(imageExists(old)) << "kept while Undo can bring it back";
        StoreUndoLog::of(DBWorker::store())->removeAllActions();
        ReleasedPhotos::removeUnreachable();
        EXPECT_EQ(imageExists(old), c.oldStays);
        if (c.newPicture) {
            EXPECT_FALSE(anna->photoName().isEmpty());
            EXPECT_TRUE(imageExists(anna->photoName()));
        } else {
            EXPECT_TRUE(anna->photoName().isEmpty());
            EXPECT_EQ(well->imageName(), "nophoto-contact_info");
        }
        if (holder) {
            store()->deleteRecord(holder);
            ASSERT_TRUE(DBWorker::saveContext().ok());
        }
    }
}

TEST_F(ContactPanelTest, CancelBringsThePhotoBack)
{
    EntityContacts *anna = contact("Anna", "Berg");
    const QString old = photoFile("old.png", Qt::red);
    anna->setPhotoName(old);
    open(anna);
    panel->clickButtonEdit();
    ImageViewSelected *well = panel->imageViewAvatar();
    well->setImage(picture(Qt::blue));
    well->imageViewChangeFoto(well, picture(Qt::blue), QUrl());
    panel->clickButtonBack();
    EXPECT_EQ(anna->photoName(), old);
    // Read on the worker (or kept from the first open).
    ASSERT_TRUE(QTest::qWaitFor([] { return PhotoReader::shared().idle(); }));
    QApplication::processEvents();
    EXPECT_TRUE(well->imageName().isEmpty()); // a photo, not the no-photo picture
    EXPECT_EQ(well->image().toImage().pixelColor(2, 2), QColor(Qt::red));
    EXPECT_EQ(QDir(IcloudManager::imageUrl()).entryList(QDir::Files), QStringList{old});
}

namespace
{
// The colour at the middle of the well. A picture may come from its file or
// from the thumbnail kept of it (a JPEG, a unit or so off): compared with
// near().
QColor centre(const ImageViewSelected *well)
{
    const QImage shown = well->image().toImage();
    return shown.isNull() ? QColor() : shown.pixelColor(shown.width() / 2, shown.height() / 2);
}

bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
           std::abs(a.blue() - b.blue()) < 24;
}

// A photo file too large to read at once: a plain colour inside a band of
// grain (which no encoder can shrink). The well's crop of it shows the
// colour.
QString largePhotoFile(const QString &name, const QColor &color)
{
    QImage picture(400, 400, QImage::Format_RGB32);
    picture.fill(color);
    QRandomGenerator grain(uint(color.rgb()));
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x)
            if (x < 40 || x >= 360 || y < 40 || y >= 360)
                picture.setPixel(x, y, grain.generate() | 0xFF000000u);
    const auto stored = IcloudManager::saveImageWithData(CardPhoto::bytesOf(picture), name);
    EXPECT_TRUE(stored.has_value());
    EXPECT_GT(QFileInfo(IcloudManager::imageUrl() + QLatin1Char('/') + name).size(),
              PhotoThumbnails::kWorthBytes);
    return stored.value_or(QString());
}
} // namespace

TEST_F(ContactPanelTest, QuickClicksShowEachContactsOwnPhoto)
{
    EntityContacts *red = contact("Rita", "Red");
    red->setPhotoName(largePhotoFile("red.png", Qt::red));
    EntityContacts *blue = contact("Bert", "Blue");
    blue->setPhotoName(largePhotoFile("blue.png", Qt::blue));
    EntityContacts *green = contact("Gina", "Green");
    green->setPhotoName(photoFile("green.png", Qt::green)); // small: no thumbnail kept
    EntityContacts *none = contact("Nils", "None");
    EntityContacts *gone = contact("Gus", "Gone");
    gone->setPhotoName(QStringLiteral("no-such-file.png"));

    struct Case {
        const char *name;
        std::vector<EntityContacts *> clicks;
        std::optional<QColor> shown; // none: the no-photo picture
    };
    const Case cases[] = {
        {"two large photos", {red, blue}, QColor(Qt::blue)},
        {"and back", {red, blue, red}, QColor(Qt::red)},
        {"a large photo, then none", {red, none}, std::nullopt},
        {"a large photo, then a missing file", {blue, gone}, std::nullopt},
        {"a large photo, then a small one", {blue, green}, QColor(Qt::green)},
        {"many clicks", {red, blue, none, red, green, blue}, QColor(Qt::blue)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reads afresh, as after launch.
        readAfresh();
        for (EntityContacts *clicked : c.clicks)
            open(clicked);
        ImageViewSelected *well = panel->imageViewAvatar();
        ASSERT_TRUE(QTest::qWaitFor([] { return PhotoReader::shared().idle(); }));
        QApplication::processEvents();
        if (c.shown) {
            ASSERT_TRUE(well->imageName().isEmpty());
            ASSERT_FALSE(well->image().isNull());
            EXPECT_TRUE(near(centre(well), *c.shown)) << centre(well).name().toStdString();
        } else {
            EXPECT_EQ(well->imageName(), "nophoto-contact_info");
        }
    }
    // Opened again after another contact, a large photo shows at once: it
    // was kept. (Blue, the last click, was read for sure; a photo clicked
    // past before its worker began is rightly never read.)
    open(none);
    // Kept, without reading its file again.
    const int side = qCeil(CardPanel::kWellSide * std::max<qreal>(1, panel->devicePixelRatioF()));
    EXPECT_TRUE(PhotoReader::shared().now(blue->photoName(), QSize(side, side)).has_value());
    open(blue);
    const QImage kept = panel->imageViewAvatar()->image().toImage();
    ASSERT_FALSE(kept.isNull());
    EXPECT_TRUE(near(centre(panel->imageViewAvatar()), Qt::blue))
        << centre(panel->imageViewAvatar()).name().toStdString();
    EXPECT_EQ(kept.size(), QSize(CardPanel::kWellSide, CardPanel::kWellSide) * panel->devicePixelRatio());
}

TEST_F(ContactPanelTest, APhotoReadLateNeverCoversOneTheUserGave)
{
    EntityContacts *red = contact("Rita", "Red");
    red->setPhotoName(largePhotoFile("red.png", Qt::red));
    ASSERT_TRUE(DBWorker::saveContext().ok());
    readAfresh();
    open(red);
    panel->clickButtonEdit();
    ImageViewSelected *well = panel->imageViewAvatar();
    well->setImage(picture(Qt::blue));
    well->imageViewChangeFoto(well, picture(Qt::blue), QUrl());
    ASSERT_TRUE(QTest::qWaitFor([] { return PhotoReader::shared().idle(); }));
    QApplication::processEvents();
    EXPECT_EQ(well->image().toImage().pixelColor(2, 2), QColor(Qt::blue));
    panel->clickButtonBack();
}

namespace
{
// A camera's file too large to read at once: 800 x 600 of grain around a
// plain colour, with an Exif thumbnail of another colour (told apart in
// the well: the thumbnail stood in, or the picture itself came).
QString cameraFile(const QString &name, const QColor &color, const QColor &thumbnailColor)
{
    const auto jpeg = [](const QImage &image) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter(&buffer, "jpeg").write(image);
        return bytes;
    };
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(color);
    QRandomGenerator grain(7);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            if (x < 200 || x >= 600 || y < 100 || y >= 500)
                picture.setPixel(x, y, grain.generate() | 0xFF000000u);
    QImage thumbnail(160, 120, QImage::Format_RGB32);
    thumbnail.fill(thumbnailColor);
    const auto stored = IcloudManager::saveImageWithData(
        EmbeddedThumbnail::withThumbnail(jpeg(picture), jpeg(thumbnail)), name);
    EXPECT_TRUE(stored.has_value());
    EXPECT_GT(QFileInfo(IcloudManager::imageUrl() + QLatin1Char('/') + name).size(),
              PhotoThumbnails::kWorthBytes);
    return stored.value_or(QString());
}

} // namespace

// A camera's file shows its thumbnail (read on the worker too) while the
// picture itself is read, then the picture; a photo the user gives
// meanwhile stays.
TEST_F(ContactPanelTest, ACamerasThumbnailStandsInUntilThePictureIsRead)
{
    EntityContacts *red = contact("Rita", "Red");
    red->setPhotoName(cameraFile("camera.jpg", Qt::red, Qt::yellow));
    ASSERT_TRUE(DBWorker::saveContext().ok());
    for (const bool userGivesOne : {false, true}) {
        SCOPED_TRACE(userGivesOne ? "a photo given meanwhile" : "left alone");
        readAfresh();
        // No thumbnail kept on the disk this time: the panel's read ahead,
        // quicker than the panel's making, would otherwise leave one there
        // for the panel to show at once.
        QDir().mkpath(QFileInfo(PhotoThumbnails::folder()).path());
        QFile blocker(PhotoThumbnails::folder());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The picture's own decoding waits until the well was looked at,
        // however fast the worker reads.
        std::atomic_bool looked{false};
        PictureReader::watchDecoding([&looked](const QSize &declared) {
            if (declared == QSize(800, 600))
                while (!looked)
                    QThread::msleep(1);
        });
        delete panel.data();
        panel = new DetailContactViewController(red, PanelPlacement::Embedded);
        ImageViewSelected *well = panel->imageViewAvatar();
        EXPECT_TRUE(well->imageName().isEmpty());
        ASSERT_TRUE(QTest::qWaitFor([well] { return !well->image().isNull(); }, 10000));
        EXPECT_TRUE(well->imageName().isEmpty());
        EXPECT_TRUE(near(centre(well), Qt::yellow)) << centre(well).name().toStdString();
        if (userGivesOne) {
            panel->clickButtonEdit();
            well->setImage(picture(Qt::blue));
            well->imageViewChangeFoto(well, picture(Qt::blue), QUrl());
        }
        looked = true;
        place(panel, PanelPlacement::Embedded);
        ASSERT_TRUE(QTest::qWaitFor([] { return PhotoReader::shared().idle(); }));
        PictureReader::watchDecoding({});
        QApplication::processEvents();
        EXPECT_TRUE(near(centre(well), userGivesOne ? QColor(Qt::blue) : QColor(Qt::red)))
            << centre(well).name().toStdString();
        if (userGivesOne)
            panel->clickButtonBack();
        PhotoThumbnails::waitForMaking();
        ASSERT_TRUE(QFile::remove(PhotoThumbnails::folder()));
    }
    // Kept: opened again, the picture itself at once.
    open(red);
    EXPECT_TRUE(near(centre(panel->imageViewAvatar()), Qt::red));
}

// After a restart, a large photo whose thumbnail was kept shows the picture
// itself at once (no camera thumbnail standing in, nothing left to read);
// one whose kept thumbnail is damaged or stale is read, never shown wrong.
TEST_F(ContactPanelTest, AKeptThumbnailShowsThePictureAtOnceAfterARestart)
{
    EntityContacts *red = contact("Rita", "Red");
    red->setPhotoName(cameraFile("camera.jpg", Qt::red, Qt::yellow));
    ASSERT_TRUE(DBWorker::saveContext().ok());
    const QString kept = PhotoThumbnails::fileOf(IcloudManager::photoPath(red->photoName()));
    struct Case {
        const char *name;
        std::function<void()> spoil; // none: the thumbnail left as made
        bool atOnce;
    };
    const Case cases[] = {
        {"kept", {}, true},
        {"damaged",
         [&] {
             QFile f(kept);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.seek(f.size() - 10);
             f.write("garbage!!!");
         },
         false},
        {"gone", [&] { QFile::remove(kept); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Made when the file was written, or at the last read.
        PhotoThumbnails::waitForMaking();
        ASSERT_TRUE(QTest::qWaitFor([] { return PhotoReader::shared().idle(); }));
        ASSERT_TRUE(QFileInfo(kept).isFile());
        if (c.spoil) {
            c.spoil();
            // Never served.
            const int side = qCeil(CardPanel::kWellSide * std::max<qreal>(1, qApp->devicePixelRatio()));
            EXPECT_FALSE(
                PhotoThumbnails::read(IcloudManager::photoPath(red->photoName()), QSize(side, side)));
        }
        PhotoReader::shared().clear();
        delete panel.data();
        panel = new DetailContactViewController(red, PanelPlacement::Embedded);
        ImageViewSelected *well = panel->imageViewAvatar();
        // Not kept: the well is empty until the worker's camera thumbnail
        // or picture comes, or shows the picture itself where the panel's
        // read ahead was quick enough to keep it anew.
        if (c.atOnce)
            EXPECT_TRUE(near(centre(well), Qt::red)) << centre(well).name().toStdString();
        else
            EXPECT_TRUE(well->image().isNull() || near(centre(well), Qt::red) ||
                        near(centre(well), Qt::yellow))
                << centre(well).name().toStdString();
        EXPECT_EQ(PhotoReader::shared().idle(), c.atOnce);
        place(panel, PanelPlacement::Embedded);
        ASSERT_TRUE(QTest::qWaitFor([] { return PhotoReader::shared().idle(); }));
        QApplication::processEvents();
        EXPECT_TRUE(near(centre(well), Qt::red)) << centre(well).name().toStdString();
    }
}

// Done with a large new picture shows it at once: the file just written is
// not read back.
TEST_F(ContactPanelTest, ANewLargePhotoShowsAtOnceAfterDone)
{
    EntityContacts *anna = contact("Anna", "Berg");
    open(anna);
    readAfresh();
    panel->clickButtonEdit();
    ImageViewSelected *well = panel->imageViewAvatar();
    QImage large(900, 900, QImage::Format_RGB32);
    large.fill(Qt::blue);
    QRandomGenerator grain(3);
    for (int y = 0; y < 900; ++y)
        for (int x = 0; x < 100; ++x)
            large.setPixel(x, y, grain.generate() | 0xFF000000u);
    well->setImage(large);
    well->imageViewChangeFoto(well, large, QUrl());
    panel->clickButtonEdit(); // Done
    ASSERT_GT(QFileInfo(IcloudManager::photoPath(anna->photoName())).size(), PhotoThumbnails::kWorthBytes);
    EXPECT_TRUE(PhotoReader::shared().idle());
    EXPECT_TRUE(well->imageName().isEmpty());
    EXPECT_TRUE(near(centre(well), Qt::blue)) << centre(well).name().toStdString();
    EXPECT_EQ(well->image().size(),
              QSize(CardPanel::kWellSide, CardPanel::kWellSide) * panel->devicePixelRatio());
    // Its thumbnail is made beside the window for the next launch.
    PhotoThumbnails::waitForMaking();
    const auto kept = PhotoThumbnails::read(IcloudManager::photoPath(anna->photoName()), QSize(60, 60));
    ASSERT_TRUE(kept);
    EXPECT_TRUE(near(kept->pixelColor(30, 30), Qt::blue));
}
