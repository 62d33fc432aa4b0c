#include "StoreFixture.h"

#include "store/EditCopy.h"
#include "store/EntityAddress.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityNote.h"
#include "store/EntityPhone.h"
#include "store/EntityProject.h"
#include "store/StoreEntity.h"

class EditCopyTest : public StoreFixture
{
protected:
    EntityContacts *contact(const QString &first)
    {
        auto *c = store()->create<EntityContacts>();
        c->setFirstName(first);
        return c;
    }
    QVariant sampleValue(AttributeType type, int salt)
    {
        switch (type) {
        case AttributeType::Text:
            return QStringLiteral("text %1").arg(salt);
        case AttributeType::Date:
            return QDateTime(QDate(2026, 1, 1 + salt % 28), QTime(9, 30));
        case AttributeType::Integer:
            return qint64(40 + salt);
        case AttributeType::Boolean:
            return true;
        case AttributeType::Decimal:
            return 0.25 + salt;
        }
        return QVariant();
    }
};

TEST_F(EditCopyTest, OnlyMarkedPropertiesAreWrittenAndUnsetOnesReadThrough)
{
    auto *anna = contact(QStringLiteral("Anna"));
    anna->setLastName(QStringLiteral("Berg"));
    EditCopy copy(anna);
    EXPECT_EQ(copy.text(EntityContacts::Attr::lastName), QStringLiteral("Berg"));
    copy.setValue(EntityContacts::Attr::firstName, QStringLiteral("Ann"));
    EXPECT_EQ(copy.text(EntityContacts::Attr::firstName), QStringLiteral("Ann"));
    EXPECT_EQ(anna->firstName(), QStringLiteral("Anna")); // nothing reaches the store before apply
    anna->setLastName(QStringLiteral("Meyer"));           // another screen's change
    ASSERT_TRUE(copy.apply());
    EXPECT_EQ(anna->firstName(), QStringLiteral("Ann"));
    EXPECT_EQ(anna->lastName(), QStringLiteral("Meyer"));
}

TEST_F(EditCopyTest, TwoCopiesOfOneContactKeepEachOthersChanges)
{
    auto *anna = contact(QStringLiteral("Anna"));
    auto *acme = store()->create<EntityCompany>();
    EditCopy first(anna), second(anna);
    first.setValue(EntityContacts::Attr::firstName, QStringLiteral("Ann"));
    second.setToOne(EntityContacts::Rel::company, acme);
    ASSERT_TRUE(first.apply());
    ASSERT_TRUE(second.apply());
    EXPECT_EQ(anna->firstName(), QStringLiteral("Ann"));
    EXPECT_EQ(anna->company(), acme);
}

TEST_F(EditCopyTest, ADeletedRecordGetsNothingAndDeletedTargetsAreLeftOut)
{
    auto *anna = contact(QStringLiteral("Anna"));
    EditCopy copy(anna);
    copy.setValue(EntityContacts::Attr::firstName, QStringLiteral("Ann"));
    store()->deleteRecord(anna);
    QString error;
    EXPECT_FALSE(copy.apply(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(anna->firstName(), QStringLiteral("Anna"));

    auto *ben = contact(QStringLiteral("Ben"));
    auto *gone = store()->create<EntityCompany>();
    auto *kept = store()->create<EntityProject>();
    auto *dropped = store()->create<EntityProject>();
    EditCopy links(ben);
    links.setToOne(EntityContacts::Rel::company, gone);
    links.setToMany(EntityContacts::Rel::project, {kept, dropped, kept});
    store()->deleteRecord(gone);
    store()->deleteRecord(dropped);
    ASSERT_TRUE(links.apply());
    EXPECT_EQ(ben->company(), nullptr);
    ASSERT_EQ(ben->project().size(), 1u);
    EXPECT_EQ(*ben->project().begin(), kept);
}

TEST_F(EditCopyTest, ChildrenAreCreatedChangedAndDeletedInOneApply)
{
    auto *anna = contact(QStringLiteral("Anna"));
    auto *kept = store()->create<EntityPhone>();
    kept->setNumber(QStringLiteral("1"));
    auto *removed = store()->create<EntityPhone>();
    removed->setNumber(QStringLiteral("2"));
    anna->addPhoneObject(kept);
    anna->addPhoneObject(removed);

    EditCopy copy(anna);
    std::vector<EditCopy *> phones = copy.children(EntityContacts::Rel::phone);
    ASSERT_EQ(phones.size(), 2u);
    phones[0]->setValue(EntityPhone::Attr::number, QStringLiteral("10"));
    copy.removeChild(phones[1]);
    EditCopy *added = copy.addChild(EntityContacts::Rel::phone);
    added->setValue(EntityPhone::Attr::number, QStringLiteral("3"));
    EditCopy *dropped = copy.addChild(EntityContacts::Rel::phone);
    copy.removeChild(dropped);
    EXPECT_EQ(copy.children(EntityContacts::Rel::phone).size(), 2u);
    EXPECT_EQ(copy.removalQueue(), std::vector<Record *>({removed}));
    EXPECT_EQ(anna->phone().size(), 2u); // untouched until apply

    const size_t phonesBefore = store()->all<EntityPhone>().size();
    ASSERT_TRUE(copy.apply());
    EXPECT_TRUE(removed->isDeleted());
    EXPECT_EQ(kept->number(), QStringLiteral("10"));
    QStringList numbers;
    for (EntityPhone *p : anna->phone())
        numbers << p->number();
    EXPECT_EQ(numbers, QStringList({"10", "3"}));
    EXPECT_EQ(store()->all<EntityPhone>().size(), phonesBefore); // one in, one out
    EXPECT_EQ(added->record()->toOne(EntityPhone::Rel::contact), anna);
    EXPECT_FALSE(copy.hasEdits());
}

TEST_F(EditCopyTest, ANewCopyMakesItsRecordAtApplyOnly)
{
    const size_t before = store()->all<EntityNote>().size();
    auto *anna = contact(QStringLiteral("Anna"));
    {
        EditCopy dropped(store(), StoreEntity::Note);
        dropped.setValue(EntityNote::Attr::title, QStringLiteral("never"));
    }
    EXPECT_EQ(store()->all<EntityNote>().size(), before);
    EditCopy note(store(), StoreEntity::Note);
    EXPECT_TRUE(note.isNew());
    EXPECT_TRUE(note.text(EntityNote::Attr::title).isNull());
    note.setValue(EntityNote::Attr::title, QStringLiteral("Call"));
    note.setToOne(EntityNote::Rel::contact, anna);
    ASSERT_TRUE(note.apply());
    auto *stored = static_cast<EntityNote *>(note.record());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->title(), QStringLiteral("Call"));
    EXPECT_EQ(stored->contact(), anna);
    EXPECT_EQ(store()->all<EntityNote>().size(), before + 1);
}

// Every property of the card kinds goes through the copy: one added to a
// kind later and not handled fails here.
TEST_F(EditCopyTest, EveryPropertyOfTheCardKindsRoundTrips)
{
    for (int kind : {int(StoreEntity::Contacts), int(StoreEntity::Company), int(StoreEntity::Note),
                     int(StoreEntity::Phone), int(StoreEntity::Email), int(StoreEntity::URL),
                     int(StoreEntity::Address)}) {
        const EntityDescription &entity = store()->schema().entity(kind);
        SCOPED_TRACE(entity.name.toStdString());
        for (bool bound : {false, true}) {
            std::unique_ptr<EditCopy> copy = bound ? std::make_unique<EditCopy>(store()->insert(kind))
                                                   : std::make_unique<EditCopy>(store(), kind);
            std::map<int, QVariant> values;
            for (int a = 0; a < int(entity.attributes.size()); ++a) {
                values[a] = sampleValue(entity.attributes[size_t(a)].type, a);
                copy->setValue(a, values[a]);
            }
            std::map<int, std::vector<Record *>> links;
            for (int r = 0; r < int(entity.relationships.size()); ++r) {
                const RelationshipDescription &rel = entity.relationships[size_t(r)];
                links[r] = {store()->insert(rel.target)};
                if (rel.toMany) {
                    links[r].push_back(store()->insert(rel.target));
                    copy->setToMany(r, links[r]);
                } else {
                    copy->setToOne(r, links[r].front());
                }
            }
            ASSERT_TRUE(copy->apply());
            Record *record = copy->record();
            for (const auto &[a, v] : values)
                EXPECT_EQ(record->value(a), v) << entity.attributes[size_t(a)].name.toStdString();
            for (const auto &[r, targets] : links) {
                const RelationshipDescription &rel = entity.relationships[size_t(r)];
                if (rel.toMany)
                    EXPECT_EQ(record->toMany(r), targets) << rel.name.toStdString();
                else
                    EXPECT_EQ(record->toOne(r), targets.front()) << rel.name.toStdString();
            }
        }
    }
}
