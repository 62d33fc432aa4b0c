/*
 * Drives the new contact window with typing, clicks and direct calls, and checks its working copy,
 * its layout and what reaches the store. A test makes the records to be offered, calls open(),
 * which reads them into the pop-ups, fills the card and then saves or closes. Input shows at once
 * in window->copy(), while contacts, phones and notifications appear only after a Save that
 * succeeds. Scripted alerts must get their answer before the click that raises the question. Tests
 * that loop over cases open a new window each time and first delete the contacts of the round
 * before.
 */
#include "../cards/NewCardFixture.h"

#include "cards/ImageViewSelected.h"
#include "contacts/Contacts.h"
#include "contacts/WindowNewContacts.h"
#include "store/EntityAddress.h"
#include "store/EntityCompany.h"
#include "store/EntityContactCategory.h"
#include "store/EntityContacts.h"
#include "store/EntityEmail.h"
#include "store/EntityPhone.h"
#include "store/EntityProject.h"
#include "store/EntityURL.h"
#include "support/FailingVfs.h"
#include "support/FullDisk.h"
#include "support/SaveTellsDeleted.h"
#include "support/ScriptedAlerts.h"
#include "uikit/controls/DatePicker.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/controls/PopUpMenuList.h"
#include "uikit/controls/PopUpMenuModel.h"
#include "uikit/controls/QMPopUpButton.h"
#include "uikit/controls/ToolBarButton.h"
#include "uikit/controls/ToolBarWindows.h"
#include "uikit/fields/QMButton.h"
#include "uikit/rows/RowItemView.h"
#include "uikit/style/QMColor.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <functional>

namespace
{
// The helpers are public because the `fill` and `check` functions of SaveStoresWhatTheCardHolds
// reach them through a reference to this class, which protected members would not allow.
class WindowNewContactsTest : public NewCardWindowFixture<WindowNewContacts>
{
public:
    // Asked of `window` at each call, so in a loop it follows the window opened last. It needs an
    // open window.
    QPlainTextEdit *first() const { return window->textFieldFirstName(); }
    QPlainTextEdit *last() const { return window->textFieldLastName(); }
    // The row must exist, as the index is not checked. The window's sections keep ownership of
    // what is returned.
    ItemListAddress *address(int row) { return window->sections().addressRows()[size_t(row)].get(); }
    // The texts in row order with the trailing empty row included, so a section holding one phone
    // gives two strings.
    QStringList values(CardSections::Section s)
    {
        QStringList out;
        for (const auto &r : window->sections().itemRows(s))
            out << r->textFieldTitle()->text();
        return out;
    }
    EntityContactCategory *category(const QString &title, double red)
    {
        auto *c = store()->create<EntityContactCategory>();
        c->setTitle(title);
        c->setColorR(red);
        c->setColorG(0.5);
        c->setColorB(0.25);
        c->setColorA(1);
        return c;
    }
    EntityCompany *company(const QString &title)
    {
        auto *c = store()->create<EntityCompany>();
        c->setTitle(title);
        return c;
    }
    EntityProject *project(const QString &title)
    {
        auto *p = store()->create<EntityProject>();
        p->setTitle(title);
        p->setStatus(TaskStatus::Open);
        p->setPriority(TaskPriority::None);
        return p;
    }
    // The one contact made by the window.
    EntityContacts *saved()
    {
        // Null for no contact and for several alike, so a result that is not null also proves that
        // Save made exactly one.
        const auto all = live<EntityContacts>();
        return all.size() == 1 ? all.front() : nullptr;
    }
};
} // namespace

TEST_F(WindowNewContactsTest, OpensEmptyWithItsRowsFocusAndPopUpsReadAtOpening)
{
    // Made in the opposite order of their titles, so Client can come first in the pop-up only by
    // sorting.
    category("Supplier", 0.1);
    EntityContactCategory *client = category("Client", 0.9);
    company("Northwind");
    open();
    EXPECT_EQ(window->objectName(), "windowNewContacts");
    EXPECT_EQ(window->titleToolBar(), "New Contact");
    // Two orders are compared: the one the rows are created in and the one they stand in on the
    // card. They differ in Address and Emails, which change places. The heights follow the first
    // order, so the 80 belongs to Address.
    QStringList created, stacked;
    std::vector<double> heights;
    for (RowItemView *r : window->rows()) {
        created << r->stringTag();
        heights.push_back(r->minHeigt());
    }
    for (RowItemView *r : window->stackedRows())
        stacked << r->stringTag();
    EXPECT_EQ(created, (QStringList{"Title", "JobTitle", "Company", "Phones", "Emails", "Address", "URLs",
                                    "Birthday", "Project"}));
    EXPECT_EQ(heights, (std::vector<double>{88, 40, 40, 40, 40, 80, 40, 40, 40}));
    EXPECT_EQ(stacked, (QStringList{"Title", "JobTitle", "Company", "Phones", "Address", "Emails", "URLs",
                                    "Birthday", "Project"}));
    EXPECT_FALSE(window->row("Project")->drawLine());
    EXPECT_TRUE(window->row("Birthday")->drawLine());
    // The rows touch: each starts where the one above ends.
    int y = 0;
    for (RowItemView *r : window->stackedRows()) {
        EXPECT_EQ(r->y(), y) << r->stringTag().toStdString();
        // QRect::bottom() is the last row of pixels inside the rectangle, hence the 1: a row 88
        // high at 0 has its bottom at 87 and the next row starts at 88.
        y = r->geometry().bottom() + 1;
    }

    EXPECT_EQ(QApplication::focusWidget(), first());
    EXPECT_EQ(first()->placeholderText(), "First Name");
    EXPECT_EQ(last()->placeholderText(), "Last Name");
    EXPECT_FALSE(window->buttonSave()->isEnabled());
    EXPECT_EQ(window->buttonSave()->titleColor(), QColor(176, 181, 192));
    EXPECT_EQ(window->datePickerBirthday()->text(), "None");
    for (auto s : {CardSections::Phones, CardSections::Emails, CardSections::Urls, CardSections::Addresses})
        EXPECT_EQ(window->sections().rowCount(s), 1);
    for (QWidget *button :
         {window->buttonDeleteJobTitle(), window->buttonDeleteCompany(), window->buttonDeleteBirthday()})
        EXPECT_TRUE(button->isHidden());

    // Item i stands for entry i - 1; the job titles by title, with circles.
    const auto jobs = window->popUpButtonJobTitle()->menuItems();
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[0].title, "None");
    EXPECT_EQ(jobs[0].circle, QMColor::colorNoneContact());
    EXPECT_EQ(jobs[1].title, "Client");
    EXPECT_TRUE(jobs[1].circle.has_value());
    EXPECT_EQ(window->popUpButtonJobTitle()->title(), "None");
    EXPECT_EQ(window->popUpButtonCompany()->items(), (QStringList{"None", "Northwind"}));
    // Item 1 is entry 0, Client. Item 7 would be entry 6 of two, and such an index clears the link
    // instead of keeping Client.
    window->changePopUpButtonCategory(1);
    EXPECT_EQ(window->copy().toOne(EntityContacts::Rel::contactCategory), client);
    window->changePopUpButtonCategory(7); // no such item
    EXPECT_EQ(window->copy().toOne(EntityContacts::Rel::contactCategory), nullptr);

    // A company made while the window is open is not offered.
    company("Acme");
    EXPECT_EQ(window->popUpButtonCompany()->items(), (QStringList{"None", "Northwind"}));
}

// The company pop-up's list: "None", then every company by title; the
// choice made in the list is the record at its position.
TEST_F(WindowNewContactsTest, TheCompanyListChoosesTheRecordAtItsPosition)
{
    company("Umbrella");
    EntityCompany *northwind = company("Northwind");
    company("Acme");
    open();
    QMPopUpButton *popUp = window->popUpButtonCompany();
    // A real click is used because the test is about the list itself: the keys below go to the
    // list the button opened.
    QTest::mouseClick(popUp, Qt::LeftButton, {}, popUp->rect().center());
    PopUpMenuList *list = popUp->buttonMenu();
    ASSERT_TRUE(list && list->isVisible());
    QStringList rows;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        rows << list->model()->index(row).data().toString();
    EXPECT_EQ(rows, (QStringList{"None", "Acme", "Northwind", "Umbrella"}));
    EXPECT_EQ(list->model()->checked(), 0);
    // From "None" at item 0, two steps down reach item 2. That is entry 1 of the sorted companies,
    // Northwind, although Umbrella was the first one made.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(popUp->title(), "Northwind");
    EXPECT_EQ(window->copy().toOne(EntityContacts::Rel::company), northwind);
    EXPECT_EQ(list->model()->checked(), 2);
}

TEST_F(WindowNewContactsTest, CloseAlwaysAsksAndOnlyDontSaveCloses)
{
    ScriptedAlerts alerts;
    open();
    // Takes the focus away first; otherwise the later check would pass without "Save" having moved
    // it.
    first()->clearFocus();
    // Untouched: "Save" only puts the focus into the first name.
    alerts.answer("Save");
    window->clickButtonClose();
    ASSERT_EQ(alerts.shown().size(), 1);
    EXPECT_EQ(alerts.shown()[0].title, "Do you want to save the changes you have made?");
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), first());

    QTest::keyClicks(first(), "Lena");
    alerts.answer("Cancel");
    window->clickButtonClose();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(first()->toPlainText(), "Lena");

    alerts.answer("Don't Save");
    window->clickButtonClose();
    // The window is destroyed only when events run, and `window` turns null by itself at that
    // point.
    QApplication::processEvents();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(live<EntityContacts>().empty());
    EXPECT_TRUE(postedNames().isEmpty());
    // Besides storing no contact, the dropped window must leave nothing behind that the next save
    // of the store would write.
    EXPECT_FALSE(store()->hasChanges());
}

// Escape asks as the close button does (the company window shares the frame).
TEST_F(WindowNewContactsTest, EscapeAsksBeforeTheTypedContactIsDropped)
{
    ScriptedAlerts alerts;
    open();
    QTest::keyClicks(first(), "Lena");
    QApplication::setActiveWindow(window);
    alerts.answer("Cancel");
    QTest::keyClick(first(), Qt::Key_Escape);
    ASSERT_EQ(alerts.shown().size(), 1);
    EXPECT_EQ(alerts.shown()[0].title, "Do you want to save the changes you have made?");
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(first()->toPlainText(), "Lena");
    EXPECT_TRUE(live<EntityContacts>().empty());
}

// The main window's close asks first; "Don't Save" then closes the window
// with nothing of it stored and no second question.
TEST_F(WindowNewContactsTest, DontSaveAtTheMainWindowsCloseStoresNothing)
{
    ScriptedAlerts alerts;
    open();
    QTest::keyClicks(first(), "Lena");
    // A section row is filled as well, so the check below covers the records linked to a contact
    // and not just the contact.
    QTest::keyClicks(item(CardSections::Phones, 0)->textFieldTitle(), "030");
    alerts.answer(QStringLiteral("Don't Save"));
    EXPECT_TRUE(window->settleBeforeQuit());
    EXPECT_EQ(alerts.shown().size(), 1);
    QApplication::processEvents();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(live<EntityContacts>().empty());
    EXPECT_TRUE(live<EntityPhone>().empty());
    EXPECT_FALSE(store()->hasChanges());
}

TEST_F(WindowNewContactsTest, TheToolbarButtonRaisesItsVisibleWindowWithWhatWasTyped)
{
    expectTheButtonRaisesItsWindow(&Contacts::install, &ToolBarButton::showNewContact,
                                   &WindowNewContacts::textFieldFirstName, "Lena");
}

TEST_F(WindowNewContactsTest, SaveEnablesWithAnyTextAndStoresTrimmedNames)
{
    // A field left empty is stored as null, while one holding only blanks enables Save and is
    // stored as an empty string. Trimming takes blanks, tabs and line breaks off both ends but
    // keeps the break between "Anna" and "Maria".
    struct Case {
        const char *name;
        QString first, last;
        bool enabled;
        QVariant storedFirst, storedLast;
    };
    const Case cases[] = {
        {"first only", "Lena", "", true, "Lena", QVariant()},
        {"last only", "", "Berg", true, QVariant(), "Berg"},
        {"spaces only", "   ", "", true, "", QVariant()},
        {"both ends trimmed", " \nAnna\nMaria \n", "\tBerg ", true, "Anna\nMaria", "Berg"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // saved() answers only when exactly one contact lives, so the one from the case before has
        // to go first.
        for (EntityContacts *old : live<EntityContacts>())
            store()->deleteRecord(old);
        ASSERT_TRUE(DBWorker::saveContext().ok());
        // Emptied after the clean-up save, so the list compared below holds just what this window
        // posts.
        posted.clear();
        open();
        first()->setPlainText(c.first);
        last()->setPlainText(c.last);
        EXPECT_EQ(window->buttonSave()->isEnabled(), c.enabled);
        EXPECT_EQ(window->buttonSave()->titleColor(), NewCardWindow::saveTitleColor(c.enabled));
        window->clickButtonSave();
        QApplication::processEvents();
        ASSERT_TRUE(window.isNull());
        EntityContacts *contact = saved();
        ASSERT_NE(contact, nullptr);
        EXPECT_EQ(contact->value(EntityContacts::Attr::firstName), c.storedFirst);
        EXPECT_EQ(contact->value(EntityContacts::Attr::lastName), c.storedLast);
        EXPECT_EQ(postedNames(), QStringList{"CoreDataAddNewContact"});
        EXPECT_FALSE(store()->hasChanges());
    }
}

TEST_F(WindowNewContactsTest, ReturnInANameBreaksTheLineAndTheTitleRowGrows)
{
    open();
    QTest::keyClicks(first(), "Anna");
    // One line stays at the least height of 88, which gives the starting point for the growth
    // checked below.
    const int oneLine = window->rowTitle()->height();
    EXPECT_EQ(oneLine, 88);
    QTest::keyClick(first(), Qt::Key_Return);
    QTest::keyClicks(first(), "Maria");
    EXPECT_TRUE(window->isVisible()) << "Return never saves";
    EXPECT_EQ(first()->toPlainText(), "Anna\nMaria");
    // The working copy follows the typing at once, line break included, although no contact is
    // stored yet.
    EXPECT_EQ(window->copy().text(EntityContacts::Attr::firstName), "Anna\nMaria");
    EXPECT_TRUE(live<EntityContacts>().empty());
    // The two lines stand 32 from the top and 14 above the bottom, or 88.
    const QFontMetricsF fm(first()->font());
    EXPECT_NEAR(window->rowTitle()->height(), std::max(32 + 2 * fm.height() + 14, 88.0), 2);
    EXPECT_GE(first()->height(), int(2 * fm.height()) - 1);
}

TEST_F(WindowNewContactsTest, AClickOnTheCardEndsEditing)
{
    open();
    // focusWidget() answers for the active window, so the window is made active here instead of
    // waiting for the window system.
    QApplication::setActiveWindow(window);
    QTest::keyClicks(first(), "Lena");
    ASSERT_EQ(QApplication::focusWidget(), first());
    RowItemView *row = window->row("Birthday");
    // Sent to the row itself, close to its right edge and away from the caption at its left: a
    // click on the card's surface, not on a field.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 5, row->height() / 2));
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(first()->toPlainText(), "Lena");
}

TEST_F(WindowNewContactsTest, TitleRowPlacesTheNamesSideBySideOrStacked)
{
    open();
    const QFontMetricsF fm(first()->font());
    const int width = window->rowTitle()->width();
    ASSERT_GT(width, 300);
    struct Case {
        const char *name;
        QString first, last;
    };
    const Case cases[] = {
        {"placeholders", "", ""},
        {"short names", "Anna", "Berg"},
        {"too wide together", QString(30, QLatin1Char('m')), "Berg"},
        {"long last name", "Al", QString(40, QLatin1Char('w'))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        first()->setPlainText(c.first);
        last()->setPlainText(c.last);
        // The width the two names may share: the row less 200, of which 150 lie left of the first
        // name. A row 700 wide leaves 500.
        const qreal measure = width - 200;
        // Measures as the fields are expected to wrap, at any character within `measure`. An empty
        // field is as large as its placeholder.
        const auto size = [&](const QString &text, const QString &placeholder) {
            return fm
                .boundingRect(QRectF(0, 0, measure, 1e6), Qt::TextWrapAnywhere,
                              text.isEmpty() ? placeholder : text)
                .size();
        };
        const QSizeF s1 = size(c.first, "First Name"), s2 = size(c.last, "Last Name");
        EXPECT_EQ(window->imageViewAvatar()->geometry(), QRect(50, 14, 60, 60));
        EXPECT_EQ(first()->x(), 150);
        EXPECT_EQ(first()->y(), 32);
        EXPECT_NEAR(first()->width(), s1.width() + 6, 1);
        // Example with 500 to share and texts 60 and 40 wide: 66 + 46 + 10 = 122 fits, so the last
        // name starts at 150 + 66 + 10 = 226 on the same line. If the sum is too large, the last
        // name goes back to 150 and stands 5 below the first.
        const bool together = (s1.width() + 6) + (s2.width() + 6) + 10 <= measure;
        if (together) {
            EXPECT_NEAR(last()->x(), 150 + s1.width() + 6 + 10, 1);
            EXPECT_EQ(last()->y(), 32);
        } else {
            EXPECT_EQ(last()->x(), 150);
            EXPECT_NEAR(last()->y(), 32 + s1.height() + 5, 1);
        }
        // The lower end of the last name decides. Side by side with text 20 high gives 32 + 20 +
        // 14 = 66, raised to 88; stacked, the last name starts at 57 and the row needs 91.
        EXPECT_NEAR(window->rowTitle()->height(), std::max(last()->y() + s2.height() + 14, 88.0), 2);
    }
}

TEST_F(WindowNewContactsTest, SingleValueRowsStandAtTheirColumns)
{
    company("Northwind Traders");
    open();
    struct Case {
        const char *row;
        QWidget *control;
        QWidget *button;
        int gap;
    };
    const Case cases[] = {
        {"JobTitle", window->popUpButtonJobTitle(), window->buttonDeleteJobTitle(), 5},
        {"Company", window->popUpButtonCompany(), window->buttonDeleteCompany(), 5},
        {"Birthday", window->datePickerBirthday(), window->buttonDeleteBirthday(), 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        RowItemView *row = window->row(c.row);
        // Takes the first label found in the row and treats it as the caption; a label placed
        // ahead of it would break the two checks that follow.
        auto *caption = row->findChild<QLabel *>();
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->x(), 50);
        EXPECT_EQ(caption->width(), 90);
        // The caption ends at 50 + 90 = 140. The pop-ups start 5 after it, at 145, and the date
        // field 10 after it, at 150.
        EXPECT_EQ(c.control->x(), 140 + c.gap);
        EXPECT_EQ(c.control->y(), 8);
        // right() is the last pixel inside the control, hence the 1. A control 200 wide at 145
        // ends at 344, so its minus stands at 355.
        EXPECT_EQ(c.button->x(), c.control->geometry().right() + 1 + 10);
        EXPECT_EQ(c.button->size(), QSize(14, 14));
        // Half of the button's 14 is 7, so its middle lies on the row's middle: in a row 40 high
        // it starts at 13.
        EXPECT_EQ(c.button->y() + 7, row->height() / 2);
        EXPECT_LE(row->width(), 700);
    }
}

// A click on a minus (a section row's, the Company row's) keeps the focus
// in the field being typed in.
TEST_F(WindowNewContactsTest, AClickOnAMinusKeepsTheFocus)
{
    EntityCompany *northwind = company("Northwind");
    open();
    QApplication::setActiveWindow(window);
    // Choosing by hand takes two calls: this one sets the company in the working copy, the next
    // one moves the choice the button shows. Picking an item in the list does both.
    window->changePopUpButtonCompany(1);
    window->popUpButtonCompany()->setSelectIndex(1);
    ASSERT_EQ(window->copy().toOne(EntityContacts::Rel::company), northwind);
    QTest::keyClicks(first(), "Lena");
    ASSERT_EQ(QApplication::focusWidget(), first());
    for (QWidget *minus :
         {static_cast<QWidget *>(window->sections().itemRows(CardSections::Emails)[0]->buttonDelete()),
          window->buttonDeleteCompany()}) {
        SCOPED_TRACE(minus->parentWidget()->objectName().toStdString());
        QTest::mouseMove(minus, minus->rect().center());
        minus->show(); // as the pointer level with it shows it
        QTest::mouseClick(minus, Qt::LeftButton, {}, minus->rect().center());
        EXPECT_EQ(QApplication::focusWidget(), first());
    }
    EXPECT_EQ(window->copy().toOne(EntityContacts::Rel::company), nullptr) << "the minus was clicked";
    // Typing goes to whichever widget has the focus, so the added "a" shows that the field still
    // takes keys at the place where typing stopped.
    QTest::keyClicks(QApplication::focusWidget(), "a");
    EXPECT_EQ(first()->toPlainText(), "Lenaa");
}

TEST_F(WindowNewContactsTest, DeleteButtonsShowOnHoverAndClearTheirRow)
{
    EntityCompany *northwind = company("Northwind");
    open();
    window->changePopUpButtonCompany(1);
    window->popUpButtonCompany()->setSelectIndex(1);
    ASSERT_EQ(window->copy().toOne(EntityContacts::Rel::company), northwind);
    QWidget *button = window->buttonDeleteCompany();
    // The cursor itself is moved as well, and the event below is computed from its position, so
    // both name the same point in the Company row, level with its minus.
    QCursor::setPos(button->mapToGlobal(QPoint(5, 7)));
    QTest::mouseMove(window->row("Company"), window->row("Company")->mapFromGlobal(QCursor::pos()));
    QApplication::processEvents();
    EXPECT_TRUE(button->isVisible());
    // The pointer brings out the minus of its own row alone.
    EXPECT_TRUE(window->buttonDeleteJobTitle()->isHidden());

    static_cast<QAbstractButton *>(button)->click();
    EXPECT_EQ(window->copy().toOne(EntityContacts::Rel::company), nullptr);
    // Index 0 is "None": the minus has to reset the shown choice as well as the link in the copy.
    EXPECT_EQ(window->popUpButtonCompany()->selectIndex(), 0);

    // Calls the handler directly, without opening the popover. The second date is the one that
    // reaches the copy; the first is left invalid.
    window->datePickerClickButtonDone(window->datePickerBirthday(), QDateTime(), at(1990, 7, 14), 0);
    EXPECT_EQ(window->copy().value(EntityContacts::Attr::birthday).toDateTime(), at(1990, 7, 14));
    static_cast<QAbstractButton *>(window->buttonDeleteBirthday())->click();
    EXPECT_TRUE(window->copy().value(EntityContacts::Attr::birthday).isNull());
    EXPECT_EQ(window->datePickerBirthday()->text(), "None");
}

TEST_F(WindowNewContactsTest, BirthdayPopoverChoosesADayAndItsCancelDoesNothing)
{
    open();
    DatePicker *picker = window->datePickerBirthday();
    QTest::mouseClick(picker, Qt::LeftButton, {}, picker->rect().center());
    ASSERT_TRUE(picker->isShowingPopover());
    DatePickerController *c = picker->controller();
    EXPECT_EQ(c->buttonDone()->text(), "Done");
    EXPECT_EQ(c->buttonCancel()->text(), "");
    EXPECT_FALSE(picker->showClock());
    EXPECT_FALSE(c->checkBox()->isVisible());
    // In this picker the button has no text, and clicking it leaves the popover open. Closing
    // without a choice is done by clicking the field again.
    c->buttonCancel()->click();
    EXPECT_TRUE(picker->isShowingPopover());
    // A second click on the field closes it.
    QTest::mouseClick(picker, Qt::LeftButton, {}, picker->rect().center());
    EXPECT_FALSE(picker->isShowingPopover());
    // The third click opens the popover again, since the second one closed it.
    QTest::mouseClick(picker, Qt::LeftButton, {}, picker->rect().center());
    c->datePickerText()->setDateTime(at(1988, 3, 9));
    c->buttonDone()->click();
    EXPECT_FALSE(picker->isShowingPopover());
    EXPECT_EQ(picker->dateValue().date(), QDate(1988, 3, 9));
    // Only the days are compared, so the test does not depend on the time of day the picker adds.
    EXPECT_EQ(window->copy().value(EntityContacts::Attr::birthday).toDateTime().date(), QDate(1988, 3, 9));
}

TEST_F(WindowNewContactsTest, SectionsKeepOneTrailingRowAndMoveAnEmptiedRowToTheEnd)
{
    open();
    auto *field = item(CardSections::Phones, 0)->textFieldTitle();
    QTest::keyClicks(field, "111");
    // Row 1 exists only because typing into row 0 has just added a new trailing row.
    QTest::keyClicks(item(CardSections::Phones, 1)->textFieldTitle(), "222");
    EXPECT_EQ(values(CardSections::Phones), (QStringList{"111", "222", ""}));
    // Three rows of 40 each; the trailing empty row takes its place like the others.
    EXPECT_EQ(window->row("Phones")->height(), 120);

    // Deleting the trailing empty row puts a new one back at once.
    window->sections().deleteRow(CardSections::Phones, 2);
    EXPECT_EQ(values(CardSections::Phones), (QStringList{"111", "222", ""}));
    // Emptying a filled row moves it to the end as the trailing row.
    item(CardSections::Phones, 0)->textFieldTitle()->clear();
    // The emptied row takes over as the trailing one and the former trailing row is not kept
    // beside it. Two rows remain instead of three, so the height falls from 120 to 80.
    EXPECT_EQ(values(CardSections::Phones), (QStringList{"222", ""}));
    EXPECT_EQ(window->row("Phones")->height(), 80);
    // Deleting a filled row discards its value.
    window->sections().deleteRow(CardSections::Phones, 0);
    EXPECT_EQ(values(CardSections::Phones), (QStringList{""}));

    first()->setPlainText("Lena");
    window->clickButtonSave();
    ASSERT_NE(saved(), nullptr);
    // "222" went with its deleted row and the remaining row is empty, so the contact is stored
    // without a phone.
    EXPECT_TRUE(live<EntityPhone>().empty());
}

TEST_F(WindowNewContactsTest, SaveStoresWhatTheCardHolds)
{
    EntityContactCategory *client = category("Client", 0.2);
    EntityCompany *northwind = company("Northwind");
    EntityProject *garden = project("Garden");
    EntityProject *kitchen = project("Kitchen");
    // Stored once for all the cases: the loop below deletes contacts between the rounds but keeps
    // these four records to link to.
    ASSERT_TRUE(DBWorker::saveContext().ok());

    struct Case {
        const char *name;
        // `fill` runs on the open window after "Lena" has been typed. `check` runs when the window
        // is gone and may use only the stored contact and the store.
        std::function<void(WindowNewContactsTest &)> fill;
        std::function<void(WindowNewContactsTest &, EntityContacts *)> check;
    };
    const Case cases[] = {
        {"a phone with its chosen type",
         [](WindowNewContactsTest &t) {
             auto *row = t.item(CardSections::Phones, 0);
             // Item 1 of the type menu is "work", so the check can tell the choice from the "home"
             // that a first row has without one.
             row->popupButtonTitle()->selectMenuItem(1);
             QTest::keyClicks(row->textFieldTitle(), " 030 1234 ");
         },
         [](WindowNewContactsTest &t, EntityContacts *c) {
             const auto phones = c->phone().toVector();
             // Guards the access to element 0: the assertion leaves this function alone, and the
             // loop goes on with its remaining checks.
             ASSERT_EQ(phones.size(), 1u);
             // The blanks at both ends stay: unlike the names, a number is stored as typed.
             EXPECT_EQ(phones[0]->number(), " 030 1234 ");
             EXPECT_EQ(phones[0]->type()->title(), "work");
             EXPECT_TRUE(t.searchStrings(c).contains(" 030 1234 "));
         }},
        {"a type without a value is not stored",
         [](WindowNewContactsTest &t) {
             auto *row = t.item(CardSections::Emails, 0);
             // Only the type is changed and the text stays empty, so the row must not turn into an
             // e-mail record.
             row->popupButtonTitle()->selectMenuItem(1);
         },
         [](WindowNewContactsTest &, EntityContacts *c) { EXPECT_EQ(c->email().size(), 0u); }},
        {"e-mails and web addresses as typed",
         [](WindowNewContactsTest &t) {
             QTest::keyClicks(t.item(CardSections::Emails, 0)->textFieldTitle(), "lena@example.org");
             QTest::keyClicks(t.item(CardSections::Emails, 1)->textFieldTitle(), "l@work.example");
             QTest::keyClicks(t.item(CardSections::Urls, 0)->textFieldTitle(), "example.org/lena");
         },
         [](WindowNewContactsTest &t, EntityContacts *c) {
             QStringList mails;
             for (EntityEmail *e : c->email())
                 mails << e->mail() + "/" + e->type()->title();
             // Sorted so that the check does not rest on the order of the relation. "l@" comes
             // before "lena@" because "@" sorts before "e". The types show that untouched rows
             // differ: the first is "home", the second "work".
             mails.sort();
             EXPECT_EQ(mails, (QStringList{"l@work.example/work", "lena@example.org/home"}));
             ASSERT_EQ(c->url().size(), 1u);
             EXPECT_EQ(c->url().toVector()[0]->url(), "example.org/lena");
             EXPECT_TRUE(t.searchStrings(c).contains("lena@example.org"));
         }},
        {"an address with only a ZIP",
         [](WindowNewContactsTest &t) { QTest::keyClicks(t.address(0)->textFieldZip(), "10115"); },
         [](WindowNewContactsTest &, EntityContacts *c) {
             const auto addresses = c->address().toVector();
             // One filled part is enough for an address to be stored; its other parts stay empty.
             ASSERT_EQ(addresses.size(), 1u);
             EXPECT_EQ(addresses[0]->zip(), "10115");
             EXPECT_TRUE(addresses[0]->street2().isEmpty());
             EXPECT_TRUE(addresses[0]->city().isEmpty());
             EXPECT_EQ(addresses[0]->addressType()->title(), "home");
         }},
        {"job title, company, birthday and projects",
         [&](WindowNewContactsTest &t) {
             // Item 0 is "None", so item 1 is the first record, here the only job title and the
             // only company.
             t.window->popUpButtonJobTitle()->selectMenuItem(1);
             t.window->popUpButtonCompany()->selectMenuItem(1);
             t.window->datePickerClickButtonDone(t.window->datePickerBirthday(), QDateTime(), at(1990, 7, 14),
                                                 0);
             // Hands over ids, not records, as the linked row takes them. Both projects go in with
             // one call.
             t.window->linkedRow().toPopUpSelected(
                 t.window->linkedRow().popUp(),
                 {DBWorker::getIdFromObject(kitchen), DBWorker::getIdFromObject(garden)});
         },
         [&](WindowNewContactsTest &t, EntityContacts *c) {
             EXPECT_EQ(c->contactCategory(), client);
             EXPECT_EQ(c->company(), northwind);
             EXPECT_EQ(c->birthday(), at(1990, 7, 14));
             EXPECT_EQ(c->project().size(), 2u);
             // Looks at the link from the project's side too: saving the contact must fill both
             // ends.
             EXPECT_TRUE(kitchen->delegateToUser().contains(c));
             // The contact has to be found by the titles of the records linked to it, not just by
             // its own text.
             const QStringList rows = t.searchStrings(c);
             for (const char *text : {"Northwind", "Garden", "Kitchen", "Client"})
                 EXPECT_TRUE(rows.contains(text)) << text;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (EntityContacts *old : live<EntityContacts>())
            store()->deleteRecord(old);
        ASSERT_TRUE(DBWorker::saveContext().ok());
        open();
        QTest::keyClicks(first(), "Lena");
        c.fill(*this);
        window->clickButtonSave();
        QApplication::processEvents();
        // Stops here if the window is still open, before the next round opens another one over it.
        ASSERT_TRUE(window.isNull());
        EntityContacts *contact = saved();
        ASSERT_NE(contact, nullptr);
        EXPECT_EQ(contact->firstName(), "Lena");
        EXPECT_TRUE(searchStrings(contact).contains("Lena"));
        c.check(*this, contact);
        EXPECT_FALSE(store()->hasChanges());
    }
}

// A company and a project chosen in the window are deleted elsewhere while
// it is open: Save drops them, says which and keeps the card; the next Save
// stores the contact without them.
TEST_F(WindowNewContactsTest, LinksToRecordsDeletedMeanwhileAreLeftOut)
{
    EntityCompany *gone = company("Gone Ltd");
    company("Umbrella");
    EntityProject *old = project("Old project");
    ASSERT_TRUE(DBWorker::saveContext().ok());
    open();
    QTest::keyClicks(first(), "Lena");
    // Item 1 is "Gone Ltd", which sorts before "Umbrella".
    window->changePopUpButtonCompany(1);
    ASSERT_EQ(window->copy().toOne(EntityContacts::Rel::company), gone);
    window->linkedRow().toPopUpSelected(window->linkedRow().popUp(), {DBWorker::getIdFromObject(old)});
    store()->deleteRecord(gone);
    store()->deleteRecord(old);
    // Saved, so that the window meets records that are gone from the store and not deletions still
    // pending.
    ASSERT_TRUE(DBWorker::saveContext().ok());
    ScriptedAlerts alerts;
    expectSaveTellsDeleted(
        alerts, window,
        "\u201cOld project\u201d and \u201cGone Ltd\u201d were deleted while this window was open.");
    // A fatal failure inside the helper returns from the helper alone, so the test has to stop by
    // itself before it uses the window.
    if (HasFatalFailure())
        return;
    EXPECT_EQ(saved(), nullptr);
    EXPECT_EQ(window->copy().toOne(EntityContacts::Rel::company), nullptr);
    // The pop-up is filled again without the deleted company, so it cannot be chosen a second
    // time.
    EXPECT_EQ(window->popUpButtonCompany()->items(), (QStringList{"None", "Umbrella"}));
    EXPECT_EQ(first()->toPlainText(), "Lena");
    window->clickButtonSave();
    // Still one alert: the dropped links are told once, and this Save goes through without a
    // further message.
    EXPECT_EQ(alerts.shown().size(), 1);
    EntityContacts *contact = saved();
    ASSERT_NE(contact, nullptr);
    EXPECT_EQ(contact->company(), nullptr);
    EXPECT_EQ(contact->project().size(), 0u);
}

TEST_F(WindowNewContactsTest, PhotoIsWrittenAtSaveUnderTheNameItIsStoredBy)
{
    struct Case {
        const char *name;
        bool sameBytesFileExists;
        bool removeAfter;
    };
    const Case cases[] = {
        {"a new picture", false, false},
        {"bytes of an existing file", true, false},
        {"chosen, then removed", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case with no image files, so the lists below name only what this case has
        // written.
        QDir(IcloudManager::imageUrl()).removeRecursively();
        for (EntityContacts *gone : live<EntityContacts>())
            store()->deleteRecord(gone);
        ASSERT_TRUE(DBWorker::saveContext().ok());
        taker.picture = picture(Qt::red);
        // Writes the same bytes the window would write for this picture, under another name. Save
        // must then find this file and use it.
        if (c.sameBytesFileExists)
            ASSERT_TRUE(IcloudManager::saveImageWithData(CardPhoto::bytesOf(taker.picture), "kept.png"));
        open();
        QTest::keyClicks(first(), "Lena");
        window->imageViewAvatar()->imageViewClicked(window->imageViewAvatar());
        // The one file allowed here is kept.png, put there by the test; choosing a picture writes
        // none.
        EXPECT_TRUE(imageFiles().size() == (c.sameBytesFileExists ? 1 : 0)) << "nothing written before Save";
        if (c.removeAfter)
            window->imageViewAvatar()->clickButtonDelete();
        window->clickButtonSave();
        EntityContacts *contact = saved();
        ASSERT_NE(contact, nullptr);
        if (c.removeAfter) {
            EXPECT_TRUE(contact->photoName().isEmpty());
            EXPECT_TRUE(imageFiles().isEmpty());
        } else if (c.sameBytesFileExists) {
            // The contact takes the name of the existing file and no second copy appears beside
            // it.
            EXPECT_EQ(contact->photoName(), "kept.png");
            EXPECT_EQ(imageFiles(), QStringList{"kept.png"});
        } else {
            EXPECT_EQ(contact->photoName(), "02-05-2024 10:00:00.png");
            EXPECT_EQ(imageFiles(), QStringList{"02-05-2024 10:00:00.png"});
        }
    }
}

// A photo that cannot be written (a full disk) is told as the panel's Edit
// tells it; nothing is saved and the window stays open with the photo,
// saved whole by the next Save once there is room.
TEST_F(WindowNewContactsTest, APhotoThatCannotBeWrittenIsToldAndTheWindowKeepsIt)
{
    taker.picture = picture(Qt::red);
    open();
    QTest::keyClicks(first(), "Lena");
    window->imageViewAvatar()->imageViewClicked(window->imageViewAvatar());
    {
        // The full disk lasts for this block only. It ends before the second Save below, which
        // therefore finds room.
        FullDisk full(0);
        ScriptedAlerts alerts;
        alerts.answer("OK");
        window->clickButtonSave();
        ASSERT_EQ(alerts.shown().size(), 1);
        EXPECT_EQ(alerts.shown()[0].title, "The photo could not be saved.");
    }
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->imageViewAvatar()->imageName().isEmpty()) << "the photo still shows";
    EXPECT_TRUE(live<EntityContacts>().empty());
    EXPECT_TRUE(imageFiles().isEmpty());
    EXPECT_TRUE(postedNames().isEmpty());
    window->clickButtonSave();
    EntityContacts *contact = saved();
    ASSERT_NE(contact, nullptr);
    EXPECT_EQ(contact->photoName(), "02-05-2024 10:00:00.png");
    EXPECT_EQ(imageFiles(), QStringList{"02-05-2024 10:00:00.png"});
}

TEST_F(WindowNewContactsTest, AFailedSaveKeepsTheWindowAndLeavesNothingPending)
{
    for (const bool saveLater : {false, true}) {
        SCOPED_TRACE(saveLater ? "saved later" : "declined");
        // Each round starts from an empty folder. The store is closed before its files are
        // removed, and the failing file layer is in place before store() opens it again.
        StoreStacks::closeAll();
        QDir(FileManager::appFolderURL()).removeRecursively();
        FailingVfs vfs;
        ASSERT_NE(store(), nullptr);
        // The types went with the folder, so they are made again before the window and its phone
        // row need them.
        seedTypes();
        ASSERT_TRUE(DBWorker::saveContext().ok());
        posted.clear();
        ScriptedAlerts alerts;
        open();
        QTest::keyClicks(first(), "Lena");
        QTest::keyClicks(item(CardSections::Phones, 0)->textFieldTitle(), "030");
        // Set only after the typing, so the setup is stored normally and Save is the step that
        // fails.
        FailingVfs::setFailure(FailingVfs::DiskFull);
        window->clickButtonSave();
        ASSERT_FALSE(window.isNull());
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(first()->toPlainText(), "Lena");
        // The contact and phone made for the failed Save must be taken back. Left in place, they
        // would be stored by whatever saves next.
        EXPECT_TRUE(live<EntityContacts>().empty());
        EXPECT_TRUE(live<EntityPhone>().empty());
        EXPECT_TRUE(postedNames().isEmpty());
        FailingVfs::setFailure(FailingVfs::None);
        if (saveLater) {
            // The same window saves again with no new typing, which shows that the failure cost
            // nothing on the card.
            window->clickButtonSave();
            EXPECT_EQ(postedNames(), QStringList{"CoreDataAddNewContact"});
        } else {
            alerts.answer("Don't Save");
            window->clickButtonClose();
            // Saves the store after the window was declined: anything left pending by the failed
            // attempt would reach the disk here and be counted below.
            ASSERT_TRUE(DBWorker::saveContext().ok());
        }
        QApplication::processEvents();
        EXPECT_TRUE(window.isNull());
        // Closed once more so that the counts come from a store read back from disk, not from
        // records still in memory.
        StoreStacks::closeAll();
        EXPECT_EQ(live<EntityContacts>().size(), saveLater ? 1u : 0u);
        EXPECT_EQ(live<EntityPhone>().size(), saveLater ? 1u : 0u);
    }
}
