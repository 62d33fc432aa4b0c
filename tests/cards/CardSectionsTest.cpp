/*
 * Drives the phone and address sections of a contact card as a user would: typing, clearing,
 * deleting, tabbing, hovering and picking types. Stored records go into an EditCopy, load() turns
 * the copy into rows, edits change the copy, and apply() carries them back to the store. In edit
 * mode a section ends with an empty trailing row that becomes a real one once something is typed.
 * Tests fill phoneTypes before calling sections() and add stored records before making the copy,
 * since both are read at that moment.
 */
#include "cards/CardSections.h"
#include "store/EditCopy.h"
#include "store/EntityAddress.h"
#include "store/EntityAddressType.h"
#include "store/EntityContacts.h"
#include "store/EntityEmailType.h"
#include "store/EntityPhone.h"
#include "store/EntityPhoneType.h"
#include "store/EntityURLType.h"
#include "store/StoreFixture.h"

#include <QSignalSpy>
#include <QTest>

class CardSectionsTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        for (int i = 0; i < 4; ++i)
            views[size_t(i)] = new QWidget(&card);
        titleRow = new QWidget(&card);
        for (QWidget *w : views)
            w->resize(500, 40);
        titleRow->resize(500, 88);
        anna = store()->create<EntityContacts>();
        anna->setFirstName(QStringLiteral("Anna"));
    }
    // Inserts one type record per index and returns them in the order given. The name counts
    // positions while the index may have gaps: {0, 5, 9} gives "type 0", "type 1" and "type 2".
    // The index attribute of the phone type serves for the other kinds too, so these must keep it
    // at the same place.
    std::vector<Record *> types(int kind, std::vector<int> indexes)
    {
        std::vector<Record *> out;
        int n = 0;
        for (int index : indexes) {
            Record *r = store()->insert(kind);
            r->setText(0, QStringLiteral("type %1").arg(n++));
            r->setInteger(EntityPhoneType::Attr::index, index);
            out.push_back(r);
        }
        return out;
    }
    // Takes phoneTypes as it is now, so a test must fill it first. A call also inserts fresh mail,
    // web and address types into the store.
    std::unique_ptr<CardSections> sections(const CardProfile &profile = CardProfile::contactPanel())
    {
        auto s = std::make_unique<CardSections>(profile, CardSections::contactRelations());
        s->setViews(views, titleRow);
        s->setTypes(phoneTypes, types(StoreEntity::EmailType, {0}), types(StoreEntity::URLType, {0}),
                    types(StoreEntity::AddressType, {0, 1}));
        return s;
    }
    // The cast is unchecked, so type must be a record made with the phone type kind. The phone is
    // attached to Anna, where a copy made later finds it.
    EntityPhone *storedPhone(const QString &number, Record *type)
    {
        auto *p = store()->create<EntityPhone>();
        p->setNumber(number);
        p->setType(static_cast<EntityPhoneType *>(type));
        anna->addPhoneObject(p);
        return p;
    }
    // The phone numbers as the rows show them, top to bottom; an empty string at the end is the
    // trailing row.
    QStringList numbers(CardSections &s)
    {
        QStringList out;
        for (const auto &row : s.itemRows(CardSections::Phones))
            out << row->textFieldTitle()->text();
        return out;
    }

    // Parent of the section views and the title row, so it deletes them and the raw pointers below
    // own nothing.
    QWidget card;
    std::array<QWidget *, 4> views{};
    QWidget *titleRow = nullptr;
    EntityContacts *anna = nullptr;
    std::vector<Record *> phoneTypes = {};
};

TEST_F(CardSectionsTest, EditingWithoutPhonesShowsOneEmptyRowAtTheFirstType)
{
    phoneTypes = types(StoreEntity::PhoneType, {0, 1, 2});
    EditCopy copy(anna);
    auto s = sections();
    s->load(&copy, true);
    ASSERT_EQ(s->rowCount(CardSections::Phones), 1);
    EXPECT_EQ(s->itemRows(CardSections::Phones)[0]->phone()->type(), phoneTypes[0]);
    EXPECT_EQ(s->height(CardSections::Phones), 40);
    // The same copy without editing: the empty row held no data, so it goes and the section
    // shrinks to nothing.
    s->load(&copy, false);
    EXPECT_EQ(s->rowCount(CardSections::Phones), 0);
    EXPECT_EQ(s->height(CardSections::Phones), 0);
    EXPECT_EQ(s->height(CardSections::Addresses), 0);
}

TEST_F(CardSectionsTest, RowsLoadByTypePositionAndGrowWithTheFirstUnusedType)
{
    // Stored indexes with gaps: the pop-up positions are 0, 1, 2.
    phoneTypes = types(StoreEntity::PhoneType, {0, 5, 9});
    // Added in reverse, so the order seen below must come from the types and not from the order of
    // adding.
    storedPhone(QStringLiteral("nine"), phoneTypes[2]);
    storedPhone(QStringLiteral("zero"), phoneTypes[0]);
    EditCopy copy(anna);
    auto s = sections();
    s->load(&copy, true);
    EXPECT_EQ(numbers(*s), QStringList({"zero", "nine", ""}));
    // A reference to the live list, through which the row added by typing further down is seen
    // too.
    auto &rows = s->itemRows(CardSections::Phones);
    EXPECT_EQ(rows[1]->popupButtonTitle()->selectIndex(), 2);
    EXPECT_EQ(rows[2]->popupButtonTitle()->selectIndex(), 1); // the free type by position
    // Two stored rows and the trailing one, 40 high each.
    EXPECT_EQ(s->height(CardSections::Phones), 120);

    // A single key is enough: the trailing row now has content, and a new trailing row appears
    // below it at once.
    QTest::keyClicks(rows[2]->textFieldTitle(), QStringLiteral("5"));
    ASSERT_EQ(s->rowCount(CardSections::Phones), 4);
    EXPECT_EQ(rows[3]->popupButtonTitle()->selectIndex(), 2); // all used: the last
    EXPECT_EQ(s->height(CardSections::Phones), 160);
    EXPECT_EQ(rows[3]->textFieldTitle()->objectName(), QStringLiteral("phone.3"));
}

TEST_F(CardSectionsTest, ClearingAMiddleRowMovesItToTheEndAndQueuesItsRecord)
{
    phoneTypes = types(StoreEntity::PhoneType, {0, 1, 2});
    EntityPhone *first = storedPhone(QStringLiteral("1"), phoneTypes[0]);
    storedPhone(QStringLiteral("2"), phoneTypes[1]);
    EditCopy copy(anna);
    auto s = sections();
    s->load(&copy, true);
    ASSERT_EQ(numbers(*s), QStringList({"1", "2", ""}));
    // The cleared row becomes the trailing row in place of the old one, so three rows turn into
    // two and not into "2" with two empty ones.
    s->itemRows(CardSections::Phones)[0]->textFieldTitle()->clear();
    EXPECT_EQ(numbers(*s), QStringList({"2", ""}));
    EXPECT_EQ(s->height(CardSections::Phones), 80);
    EXPECT_EQ(copy.removalQueue(), std::vector<Record *>({first}));
    EXPECT_FALSE(first->isDeleted()); // not before Done
    ASSERT_TRUE(copy.apply());
    EXPECT_TRUE(first->isDeleted());
}

TEST_F(CardSectionsTest, DeletingRowsQueuesStoredOnesAndKeepsATrailingRow)
{
    phoneTypes = types(StoreEntity::PhoneType, {0, 1});
    EntityPhone *stored = storedPhone(QStringLiteral("1"), phoneTypes[0]);
    EditCopy copy(anna);
    auto s = sections();
    card.show();
    s->load(&copy, true);
    // Typed into the trailing row, which had been given the first free type, position 1. That type
    // is checked again after apply().
    QTest::keyClicks(s->itemRows(CardSections::Phones)[1]->textFieldTitle(), QStringLiteral("2"));
    ASSERT_EQ(numbers(*s), QStringList({"1", "2", ""}));

    s->deleteRow(CardSections::Phones, 0);
    EXPECT_EQ(numbers(*s), QStringList({"2", ""}));
    EXPECT_FALSE(s->itemRows(CardSections::Phones)[0]->buttonDelete()->isHidden()); // moved under the pointer
    // The trailing row has no stored record to queue, and editing needs an empty row, so the count
    // stays at two.
    s->deleteRow(CardSections::Phones, 1); // the trailing row comes back
    EXPECT_EQ(numbers(*s), QStringList({"2", ""}));

    ASSERT_TRUE(copy.apply());
    EXPECT_TRUE(stored->isDeleted());
    // One stored phone deleted and one typed phone created: the copy's changes arrive together in
    // apply().
    ASSERT_EQ(anna->phone().size(), 1u);
    EXPECT_EQ((*anna->phone().begin())->number(), QStringLiteral("2"));
    EXPECT_EQ((*anna->phone().begin())->type(), phoneTypes[1]);
}

TEST_F(CardSectionsTest, ATypeChangeTouchesTheCopyOnly)
{
    phoneTypes = types(StoreEntity::PhoneType, {0, 1});
    EntityPhone *stored = storedPhone(QStringLiteral("1"), phoneTypes[0]);
    EditCopy copy(anna);
    auto s = sections();
    s->load(&copy, true);
    auto *popup = s->itemRows(CardSections::Phones)[0]->popupButtonTitle();
    // Picks by position in the pop-up, as a user would; the stored phone keeps its old type until
    // apply().
    popup->selectMenuItem(1);
    EXPECT_EQ(stored->type(), phoneTypes[0]);
    ASSERT_TRUE(copy.apply());
    EXPECT_EQ(stored->type(), phoneTypes[1]);
}

TEST_F(CardSectionsTest, TabRingsWithinASection)
{
    phoneTypes = types(StoreEntity::PhoneType, {0, 1});
    storedPhone(QStringLiteral("1"), phoneTypes[0]);
    EditCopy copy(anna);
    auto s = sections();
    card.show();
    // Qt reports a focus widget for the active window only, so the checks below depend on this
    // call.
    QApplication::setActiveWindow(&card);
    s->load(&copy, true);
    auto &rows = s->itemRows(CardSections::Phones);
    rows[1]->textFieldTitle()->setFocus();
    // Row 1 is the last one, so Tab goes back to row 0 instead of on to the next section.
    QTest::keyClick(rows[1]->textFieldTitle(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), rows[0]->textFieldTitle());

    // Addresses: country on to the next block's street, the last back to the first.
    auto &addresses = s->addressRows();
    addresses[0]->textFieldCountry()->setFocus();
    // With no stored address there is one empty block; typing a country fills it and brings up the
    // second block needed for the ring.
    QTest::keyClicks(addresses[0]->textFieldCountry(), QStringLiteral("DE"));
    ASSERT_EQ(addresses.size(), 2u);
    QTest::keyClick(addresses[0]->textFieldCountry(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), addresses[1]->textFieldStreet1());
    addresses[1]->textFieldCountry()->setFocus();
    QTest::keyClick(addresses[1]->textFieldCountry(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), addresses[0]->textFieldStreet1());
}

TEST_F(CardSectionsTest, AddressesLoadFromTheCopyAndCollapseWhenEmptied)
{
    phoneTypes = types(StoreEntity::PhoneType, {0});
    auto s = sections();
    auto *stored = store()->create<EntityAddress>();
    stored->setCity(QStringLiteral("Berlin"));
    anna->addAddressObject(stored);
    EditCopy copy(anna);
    s->load(&copy, true);
    auto &rows = s->addressRows();
    // The stored address and the empty block that editing adds.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->textFieldCity()->toPlainText(), QStringLiteral("Berlin"));
    const qreal twoBlocks = s->height(CardSections::Addresses);
    EXPECT_GT(twoBlocks, 0);
    // City was the one field with content, so clearing it empties the whole block. It then serves
    // as the trailing block, and its record is queued for removal.
    rows[0]->textFieldCity()->clear();
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_LT(s->height(CardSections::Addresses), twoBlocks);
    EXPECT_EQ(copy.removalQueue(), std::vector<Record *>({stored}));
}

TEST_F(CardSectionsTest, HoverShowsTheButtonOfTheRowUnderThePointerWhileEditing)
{
    phoneTypes = types(StoreEntity::PhoneType, {0, 1});
    storedPhone(QStringLiteral("1"), phoneTypes[0]);
    EditCopy copy(anna);
    auto s = sections();
    card.resize(600, 400);
    // Two bands of 40 inside a view 80 high: y 20 falls into the first row, y 60 into the second.
    views[0]->setGeometry(0, 100, 500, 80);
    card.show();
    s->load(&copy, false);
    s->hover(views[0]->mapToGlobal(QPoint(10, 20)));
    // The pointer is over the row, but without editing its delete button stays hidden.
    EXPECT_TRUE(s->itemRows(CardSections::Phones)[0]->buttonDelete()->isHidden());
    s->load(&copy, true);
    auto &rows = s->itemRows(CardSections::Phones);
    s->hover(views[0]->mapToGlobal(QPoint(10, 60))); // the second row's band
    EXPECT_TRUE(rows[0]->buttonDelete()->isHidden());
    EXPECT_FALSE(rows[1]->buttonDelete()->isHidden());
}

TEST_F(CardSectionsTest, ARowsValueIsItsChildCopy)
{
    phoneTypes = types(StoreEntity::PhoneType, {0, 1});
    EntityPhone *stored = storedPhone(QStringLiteral("1"), phoneTypes[0]);
    EditCopy copy(anna);
    auto s = sections();
    s->load(&copy, true);
    const auto &rows = s->itemRows(CardSections::Phones);
    ASSERT_EQ(rows.size(), 2u);
    // A stored row reads and writes the copy's child, nothing beside it.
    EXPECT_EQ(&rows[0]->phone()->copy(), s->childOf(rows[0].get()));
    EXPECT_EQ(rows[0]->phone()->number(), QStringLiteral("1"));
    // The trailing row has no child until something is typed into it.
    EXPECT_EQ(s->childOf(rows[1].get()), nullptr);
    QTest::keyClicks(rows[1]->textFieldTitle(), QStringLiteral("2"));
    // Fetched again by its position, as typing has added a row to the list.
    ItemListEmailPhoneUrl *typed = s->itemRows(CardSections::Phones)[1].get();
    ASSERT_NE(s->childOf(typed), nullptr);
    EXPECT_EQ(&typed->phone()->copy(), s->childOf(typed));
    EXPECT_EQ(s->childOf(typed)->text(EntityPhone::Attr::number), QStringLiteral("2"));
    // Emptied, the row lets go of its child and keeps its type.
    typed->textFieldTitle()->clear();
    // The emptied row is now the trailing one, hence back().
    ItemListEmailPhoneUrl *emptied = s->itemRows(CardSections::Phones).back().get();
    EXPECT_EQ(s->childOf(emptied), nullptr);
    EXPECT_EQ(emptied->phone()->type(), phoneTypes[1]);
    ASSERT_TRUE(copy.apply());
    // The number typed and cleared again leaves no phone behind: without a child there is nothing
    // to create.
    EXPECT_EQ(anna->phone().size(), 1u);
    EXPECT_EQ(stored->number(), QStringLiteral("1"));

    // An address row's value is its child too.
    EditCopy second(anna);
    // The same sections now show the second copy, so childOf() answers with children of that copy.
    s->load(&second, true);
    QTest::keyClicks(s->addressRows()[0]->textFieldZip(), QStringLiteral("10115"));
    ItemListAddress *address = s->addressRows()[0].get();
    ASSERT_NE(s->childOf(address), nullptr);
    EXPECT_EQ(&address->address()->copy(), s->childOf(address));
    EXPECT_EQ(address->address()->zip(), QStringLiteral("10115"));
}
