/*
 * Exercises the rows that edit a card's phone numbers, emails, URLs and addresses: the type
 * pop-up, the text fields and the value entity behind them. The tests create type entities in the
 * fixture's store and pass them to a static init factory, together with a Rows container that the
 * factory fills. That container matters because the look-up of an unused type depends on the rows
 * already in it. Results are read from the row's widgets and from its value, which must agree.
 * Later tests put rows into a plain QWidget, send key and mouse events, and check focus, geometry
 * and opened URLs.
 */
#include "cards/ItemListAddress.h"
#include "cards/ItemListEmailPhoneUrl.h"
#include "store/StoreFixture.h"
#include "support/UrlRecorder.h"

#include "store/EntityAddressType.h"
#include "store/EntityEmailType.h"
#include "store/EntityPhone.h"
#include "store/EntityPhoneType.h"
#include "store/EntityURLType.h"
#include "uikit/controls/PopUpMenuList.h"
#include "uikit/controls/PopUpMenuModel.h"
#include "uikit/controls/QMPopUpButton.h"
#include "uikit/fields/QMTextFieldLink.h"
#include "uikit/style/QMColor.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QWidget>

class ItemRowsTest : public StoreFixture
{
protected:
    // The index set on each type equals its place in the returned vector, so the number given to a
    // factory and phoneTypes[n] mean the same type. With "mobile", "work", "home", element 1 is
    // "work" with index 1. The vector holds bare pointers and frees nothing.
    template <typename Type> std::vector<Type *> types(std::initializer_list<const char *> titles)
    {
        std::vector<Type *> out;
        int index = 0;
        for (const char *title : titles) {
            auto *type = store()->create<Type>();
            type->setTitle(QString::fromUtf8(title));
            type->setIndex(index++);
            out.push_back(type);
        }
        return out;
    }
};

TEST_F(ItemRowsTest, TheTypeLookUpGivesTheFirstUnusedType)
{
    const auto phoneTypes = types<EntityPhoneType>({"mobile", "work", "home"});
    ItemListEmailPhoneUrl::Rows rows;
    // With no rows yet, no type is taken and the first one is offered.
    EXPECT_EQ(ItemListEmailPhoneUrl::typeNoSelectPhone(phoneTypes, rows), phoneTypes[0]);
    ItemListEmailPhoneUrl::initPhoneItem(0, phoneTypes, rows, true);
    // Taking types 0 and 2 leaves a gap in the middle. A look-up that just counted the rows would
    // answer phoneTypes[2] here; the right answer is phoneTypes[1].
    ItemListEmailPhoneUrl::initPhoneItem(2, phoneTypes, rows, true);
    // The factories add the row to the container themselves; a caller must not add it again.
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_EQ(ItemListEmailPhoneUrl::typeNoSelectPhone(phoneTypes, rows), phoneTypes[1]);
    ItemListEmailPhoneUrl::initPhoneItem(1, phoneTypes, rows, true);
    EXPECT_EQ(ItemListEmailPhoneUrl::typeNoSelectPhone(phoneTypes, rows), nullptr);
    // An empty list of types gives null too, whatever rows exist.
    EXPECT_EQ(ItemListEmailPhoneUrl::typeNoSelectPhone({}, rows), nullptr);

    const auto addressTypes = types<EntityAddressType>({"home", "work"});
    ItemListAddress::Rows addresses;
    // The later type is taken first, so the free one lies before the used one.
    ItemListAddress::initAddressItem(1, addressTypes, addresses, true);
    EXPECT_EQ(ItemListAddress::typeNoSelectAddress(addressTypes, addresses), addressTypes[0]);
    ItemListAddress::initAddressItem(0, addressTypes, addresses, true);
    EXPECT_EQ(ItemListAddress::typeNoSelectAddress(addressTypes, addresses), nullptr);
}

TEST_F(ItemRowsTest, FactoriesSelectTheTypeAtItsPositionOrNothing)
{
    const auto emailTypes = types<EntityEmailType>({"work", "private"});
    const auto urlTypes = types<EntityURLType>({"home page"});
    const auto addressTypes = types<EntityAddressType>({"home"});
    ItemListEmailPhoneUrl::Rows rows;
    auto *second = ItemListEmailPhoneUrl::initEmailItem(1, emailTypes, rows, true);
    EXPECT_EQ(second->email()->type(), emailTypes[1]);
    // A row carries a value of its own kind; the getter of another kind returns null.
    EXPECT_EQ(second->phone(), nullptr);
    // The pop-up lists all the types, not just those still unused.
    EXPECT_EQ(second->popupButtonTitle()->items(), QStringList({"work", "private"}));
    EXPECT_EQ(second->popupButtonTitle()->title(), QStringLiteral("private"));
    EXPECT_EQ(second->textFieldTitle()->placeholderText(), QStringLiteral("Email"));

    // There is one URL type, so 0 is the sole valid position: -1 lies before it, 1 just past the
    // end and 7 far beyond. The row is made all the same, with no type and no selection.
    for (int outside : {-1, 1, 7}) {
        auto *row = ItemListEmailPhoneUrl::initURLItem(outside, urlTypes, rows, false);
        EXPECT_EQ(row->url()->type(), nullptr) << outside;
        EXPECT_EQ(row->popupButtonTitle()->selectIndex(), -1) << outside;
        EXPECT_TRUE(row->textFieldTitle()->placeholderText().isEmpty());
    }
    ItemListAddress::Rows addresses;
    // Position 3 is past the single address type. Unlike the URL rows above, this row has its
    // placeholders from the factory even though false is passed.
    auto *address = ItemListAddress::initAddressItem(3, addressTypes, addresses, false);
    EXPECT_EQ(address->address()->addressType(), nullptr);
    EXPECT_EQ(address->textFieldZip()->placeholderText(), QStringLiteral("ZIP"));

    // Picking a type in the pop-up gives it to the row's value.
    auto *phoneRow = ItemListEmailPhoneUrl::initEmailItem(0, emailTypes, rows, true);
    int reported = 0;
    // Set after the factory has chosen the first type, so the count covers just the choice made
    // below.
    phoneRow->setTypeChanged([&](ItemListEmailPhoneUrl *) { ++reported; });
    phoneRow->popupButtonTitle()->selectMenuItem(1);
    // Despite its name, phoneRow is an email row, so the choice shows in email().
    EXPECT_EQ(phoneRow->email()->type(), emailTypes[1]);
    EXPECT_EQ(reported, 1);
}

// The type pop-up's list: the types' titles in the text colour, as items
// that can be chosen, the row's type checked; a choice in the list gives
// the row that type.
TEST_F(ItemRowsTest, TheTypeListOffersEveryTypeAsAChoosableItem)
{
    const auto phoneTypes = types<EntityPhoneType>({"mobile", "work", "home"});
    ItemListEmailPhoneUrl::Rows rows;
    auto *row = ItemListEmailPhoneUrl::initPhoneItem(0, phoneTypes, rows, true);
    int reported = 0;
    row->setTypeChanged([&](ItemListEmailPhoneUrl *) { ++reported; });
    QMPopUpButton *popUp = row->popupButtonTitle();
    popUp->showMenu();
    PopUpMenuList *list = popUp->buttonMenu();
    // An assertion that ends the test, because the lines below dereference the list.
    ASSERT_TRUE(list && list->isVisible());
    const PopUpMenuModel *model = list->model();
    QStringList titles;
    for (int i = 0; i < model->rowCount(); ++i) {
        titles << model->index(i).data().toString();
        EXPECT_TRUE(model->flags(model->index(i)).testFlag(Qt::ItemIsEnabled));
        EXPECT_FALSE(model->index(i).data(PopUpMenuModel::GreyRole).toBool());
    }
    EXPECT_EQ(titles, (QStringList{"mobile", "work", "home"}));
    EXPECT_EQ(list->itemTextColor(), QMColor::standartTextColor());
    EXPECT_EQ(model->checked(), 0);
    // The highlight starts at the checked item 0, so two steps down reach item 2, "home", and
    // Return chooses it.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(row->phone()->type(), phoneTypes[2]);
    EXPECT_EQ(popUp->title(), "home");
    // List and model are read again after the choice, so closing the menu must hide the list and
    // not destroy it.
    EXPECT_EQ(model->checked(), 2);
    EXPECT_EQ(reported, 1);
}

TEST_F(ItemRowsTest, TheStoredValueFillsTheRowUnlessItIsEmpty)
{
    const auto phoneTypes = types<EntityPhoneType>({"mobile", "work"});
    auto *stored = store()->create<EntityPhone>();
    stored->setNumber(QStringLiteral("+49 30 1"));
    stored->setType(phoneTypes[1]);
    ItemListEmailPhoneUrl::Rows rows;
    // The row starts with type 0, so that taking over the stored type 1 can be seen.
    auto *row = ItemListEmailPhoneUrl::initPhoneItem(0, phoneTypes, rows, true);
    row->setEntityPhone(stored);
    EXPECT_EQ(row->textFieldTitle()->text(), QStringLiteral("+49 30 1"));
    EXPECT_EQ(row->phone()->number(), QStringLiteral("+49 30 1"));
    EXPECT_EQ(row->phone()->type(), phoneTypes[1]);

    auto *empty = store()->create<EntityPhone>();
    // This phone has a type but no number. The missing number alone makes it count as empty, so
    // its type is not taken over either.
    empty->setType(phoneTypes[1]);
    auto *typed = ItemListEmailPhoneUrl::initPhoneItem(0, phoneTypes, rows, true);
    typed->textFieldTitle()->setText(QStringLiteral("typed"));
    typed->setEntityPhone(empty);
    // The row still remembers the empty entity, while the typed text and type 0 stay.
    EXPECT_EQ(typed->entityPhone(), empty);
    EXPECT_EQ(typed->textFieldTitle()->text(), QStringLiteral("typed"));
    EXPECT_EQ(typed->phone()->number(), QStringLiteral("typed"));
    EXPECT_EQ(typed->phone()->type(), phoneTypes[0]);
}

TEST_F(ItemRowsTest, ThePreviewShowsTheTypeAsTextRightOfThePopUp)
{
    const auto phoneTypes = types<EntityPhoneType>({"mobile"});
    const auto addressTypes = types<EntityAddressType>({"home"});
    QWidget view;
    ItemListEmailPhoneUrl::Rows rows;
    ItemListAddress::Rows addresses;
    for (bool edit : {true, false}) {
        SCOPED_TRACE(edit);
        auto *row = ItemListEmailPhoneUrl::initPhoneItem(0, phoneTypes, rows, edit);
        // The frame is set before the row enters the view, since the header's place is worked out
        // from it.
        row->setPopupFrame(QRect(15, 10, 90, 20));
        row->addFromSuperview(&view);
        auto *address = ItemListAddress::initAddressItem(0, addressTypes, addresses, edit);
        address->setPopupFrame(QRect(40, 50, 80, 20));
        address->addFromSuperview(&view);

        // Comparing with the flag checks both directions: the pop-up is in the view when editing
        // and absent in the preview, and the header the other way round.
        EXPECT_EQ(row->popupButtonTitle()->parentWidget() == &view, edit);
        EXPECT_EQ(row->textFieldHeader()->parentWidget() == &view, !edit);
        EXPECT_EQ(address->popupButtonTitle()->parentWidget() == &view, edit);
        EXPECT_EQ(address->textFieldHeader()->parentWidget() == &view, !edit);
        EXPECT_EQ(row->textFieldTitle()->parentWidget(), &view);
        EXPECT_EQ(address->textFieldCountry()->parentWidget(), &view);
        if (!edit) {
            // The header takes the pop-up's frame moved 10 pixels to the right: x 15 becomes 25
            // here, and 40 becomes 50 for the address. Top and size stay.
            EXPECT_EQ(row->textFieldHeader()->geometry(), QRect(25, 10, 90, 20));
            EXPECT_EQ(row->textFieldHeader()->text(), QStringLiteral("mobile"));
            EXPECT_EQ(address->textFieldHeader()->geometry(), QRect(50, 50, 80, 20));
            EXPECT_EQ(address->textFieldHeader()->text(), QStringLiteral("home"));
        }
        row->removeFromSuperview();
        address->removeFromSuperview();
        EXPECT_FALSE(row->isInSuperview());
        EXPECT_FALSE(address->isInSuperview());
    }
    // findChildren searches at every depth, so one widget left behind by either row, in either
    // mode, would show here.
    EXPECT_TRUE(view.findChildren<QWidget *>().isEmpty());

    // A shown pop-up that moves takes its header along.
    view.show();
    auto *row = ItemListEmailPhoneUrl::initPhoneItem(0, phoneTypes, rows, false);
    row->addFromSuperview(&view);
    row->popupButtonTitle()->setGeometry(QRect(30, 5, 60, 18));
    // A preview row leaves its pop-up out of the view, so it is put there by hand. Qt hides a
    // widget when its parent changes, hence the show() before the move.
    row->popupButtonTitle()->setParent(&view);
    row->popupButtonTitle()->show();
    row->popupButtonTitle()->move(33, 6);
    // The same shift of 10 applies after the move: 33 becomes 43.
    EXPECT_EQ(row->textFieldHeader()->geometry(), QRect(43, 6, 60, 18));
}

TEST_F(ItemRowsTest, AddressFieldsShowPlaceholdersOnlyWhileEditableAndRingOnTab)
{
    const auto addressTypes = types<EntityAddressType>({"home"});
    ItemListAddress::Rows addresses;
    auto *row = ItemListAddress::initAddressItem(0, addressTypes, addresses, true);
    row->setEditabled(false);
    for (QPlainTextEdit *field : row->fields()) {
        EXPECT_TRUE(field->placeholderText().isEmpty());
        EXPECT_TRUE(field->isReadOnly());
        // A read-only field must still let its text be selected with the mouse, for copying.
        EXPECT_TRUE(field->textInteractionFlags() & Qt::TextSelectableByMouse);
    }
    row->setEditabled(true);
    QStringList placeholders;
    for (QPlainTextEdit *field : row->fields())
        placeholders << field->placeholderText();
    EXPECT_EQ(placeholders, QStringList({"Street", "City", "State", "ZIP", "Country"}));

    QWidget window;
    row->addFromSuperview(&window);
    window.show();
    // Qt gives keyboard focus within the active window; without this, focusWidget() could be null
    // in the loop below.
    QApplication::setActiveWindow(&window);
    row->textFieldStreet1()->setFocus();
    QStringList visited;
    for (int i = 0; i < 5; ++i) {
        // Each key goes to whichever field has the focus now, so five presses from Street walk the
        // whole ring and end at Street again.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Read by property name, since focusWidget() returns a plain QWidget.
        visited << QApplication::focusWidget()->property("placeholderText").toString();
    }
    EXPECT_EQ(visited, QStringList({"City", "State", "ZIP", "Country", "Street"}));
    // Backwards from Street, the ring closes at Country.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), row->textFieldCountry());

    // Return breaks the line inside the field, and the address follows the text.
    row->textFieldStreet1()->setFocus();
    QTest::keyClicks(row->textFieldStreet1(), QStringLiteral("Main St 1"));
    QTest::keyClick(row->textFieldStreet1(), Qt::Key_Return);
    QTest::keyClicks(row->textFieldStreet1(), QStringLiteral("Backyard"));
    EXPECT_EQ(row->address()->street1(), QStringLiteral("Main St 1\nBackyard"));
    EXPECT_EQ(QApplication::focusWidget(), row->textFieldStreet1());
}

TEST_F(ItemRowsTest, ADoubleClickOpensTheValueOnlyWhenItIsReadOnlyAndNotEmpty)
{
    const auto phoneTypes = types<EntityPhoneType>({"mobile"});
    const auto emailTypes = types<EntityEmailType>({"work"});
    const auto urlTypes = types<EntityURLType>({"home page"});
    UrlRecorder recorder;
    ItemListEmailPhoneUrl::Rows rows;
    struct Case {
        ItemListEmailPhoneUrl *row;
        QString text;
        bool editable;
        const char *opened; // nullptr: nothing
    };
    const Case cases[] = {
        {ItemListEmailPhoneUrl::initPhoneItem(0, phoneTypes, rows, true), "+1 (555) 010", false,
         "tel:+1555010"},
        {ItemListEmailPhoneUrl::initPhoneItem(0, phoneTypes, rows, true), "+1 (555) 010", true, nullptr},
        {ItemListEmailPhoneUrl::initEmailItem(0, emailTypes, rows, true), "a b@c.de", false,
         "mailto:a%20b@c.de"},
        {ItemListEmailPhoneUrl::initURLItem(0, urlTypes, rows, true), "ex.org", false, "http://ex.org"},
        {ItemListEmailPhoneUrl::initURLItem(0, urlTypes, rows, true), "javascript:alert(1)", false, nullptr},
        {ItemListEmailPhoneUrl::initURLItem(0, urlTypes, rows, true), "", false, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // The recorder is shared by all cases, so each compares with the count before its own
        // double click.
        const qsizetype before = recorder.opened().size();
        c.row->textFieldTitle()->setText(c.text);
        c.row->setEditabled(c.editable);
        QTest::mouseDClick(c.row->textFieldTitle(), Qt::LeftButton);
        if (!c.opened) {
            EXPECT_EQ(recorder.opened().size(), before);
            continue;
        }
        // Must hold before last() is called, which needs a list that is not empty.
        ASSERT_EQ(recorder.opened().size(), before + 1);
        // The encoded form is compared, so that %20 is seen as such, and as std::string, so that
        // the characters and not the pointers are compared.
        EXPECT_EQ(recorder.opened().last().toEncoded().toStdString(), c.opened);
    }
}
