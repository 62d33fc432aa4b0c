/*
 * Checks EditCopy, which collects edits to a record's fields, links and child records and writes
 * them when apply() is called. A copy can be opened on an existing record or for one that is
 * created at apply(). Many tests change the record directly between the edit and apply(), playing
 * a second writer, to show that the copy writes just what its user changed. The rule behind this
 * is a comparison with the values the record had when the edit began, or when takeRecordChanges()
 * last ran.
 */
#include "StoreFixture.h"

#include "store/EditCopy.h"
#include "store/EntityAddress.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityNote.h"
#include "store/EntityPhone.h"
#include "store/EntityProject.h"
#include "store/StoreEntity.h"

// Adds a contact factory and a source of test values to the store fixture.
class EditCopyTest : public StoreFixture
{
protected:
    // The contact is created in the store without being saved; the copies work on such records
    // too.
    EntityContacts *contact(const QString &first)
    {
        auto *c = store()->create<EntityContacts>();
        c->setFirstName(first);
        return c;
    }
    // Gives a value that fits the attribute's type. The salt is the attribute's index, so two
    // texts or two numbers of one record differ and a mix-up shows. For salt 3 that is "text 3", 4
    // January 2026 9:30, 43 or 3.25; booleans are true in every case.
    QVariant sampleValue(AttributeType type, int salt)
    {
        switch (type) {
        case AttributeType::Text:
            return QStringLiteral("text %1").arg(salt);
        case AttributeType::Date:
            // The remainder keeps the day between 1 and 28, so the date is valid for any salt from
            // 0 up.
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

// The copy sets the first name while the last name is changed on the record. Writing all fields
// back would turn "Meyer" into "Berg" again, so apply() has to leave fields alone that were not
// set.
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

// Both copies are opened before either is applied, so the second one began while the name was
// still "Anna". It may write the company but must not bring the old name back.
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

// First the edited record itself is deleted: apply() has to fail, give a reason and leave the name
// as it was. Then the linked records are deleted instead, which is no failure; those links are
// dropped.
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
    // Three entries lead to one link: the dropped project is deleted before apply(), and the
    // repeated one counts once.
    links.setToMany(EntityContacts::Rel::project, {kept, dropped, kept});
    // Deleted only after the links were set, so the check for live targets has to happen in
    // apply() and not when the link is entered.
    store()->deleteRecord(gone);
    store()->deleteRecord(dropped);
    ASSERT_TRUE(links.apply());
    EXPECT_EQ(ben->company(), nullptr);
    ASSERT_EQ(ben->project().size(), 1u);
    EXPECT_EQ(*ben->project().begin(), kept);
}

// Goes through the cases for child records in one apply(): one changed, one removed, one added,
// and one added and removed again.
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
    // The children come in the order the phones were added, so the first stands for the phone to
    // keep and the second for the one to remove.
    std::vector<EditCopy *> phones = copy.children(EntityContacts::Rel::phone);
    ASSERT_EQ(phones.size(), 2u);
    phones[0]->setValue(EntityPhone::Attr::number, QStringLiteral("10"));
    copy.removeChild(phones[1]);
    EditCopy *added = copy.addChild(EntityContacts::Rel::phone);
    added->setValue(EntityPhone::Attr::number, QStringLiteral("3"));
    EditCopy *dropped = copy.addChild(EntityContacts::Rel::phone);
    // This child never had a record, so taking it back leaves nothing to delete and it must not
    // appear in the removal queue. The count goes 2 - 1 + 1 + 1 - 1 = 2.
    copy.removeChild(dropped);
    EXPECT_EQ(copy.children(EntityContacts::Rel::phone).size(), 2u);
    EXPECT_EQ(copy.removalQueue(), std::vector<Record *>({removed}));
    EXPECT_EQ(anna->phone().size(), 2u); // untouched until apply

    // Counted before apply() to show that the balance stays even: one phone created, one deleted,
    // and none for the child that was taken back.
    const size_t phonesBefore = store()->all<EntityPhone>().size();
    ASSERT_TRUE(copy.apply());
    EXPECT_TRUE(removed->isDeleted());
    EXPECT_EQ(kept->number(), QStringLiteral("10"));
    QStringList numbers;
    for (EntityPhone *p : anna->phone())
        numbers << p->number();
    EXPECT_EQ(numbers, QStringList({"10", "3"}));
    EXPECT_EQ(store()->all<EntityPhone>().size(), phonesBefore); // one in, one out
    // The new phone got its record during apply(), and its link back to the contact was set along
    // with it.
    EXPECT_EQ(added->record()->toOne(EntityPhone::Rel::contact), anna);
    EXPECT_FALSE(copy.hasEdits());
}

// A copy without a record has to leave the store untouched until apply(), so one that is thrown
// away leaves no empty note behind.
TEST_F(EditCopyTest, ANewCopyMakesItsRecordAtApplyOnly)
{
    const size_t before = store()->all<EntityNote>().size();
    auto *anna = contact(QStringLiteral("Anna"));
    {
        // The inner scope destroys this copy without apply(), as when an editor is cancelled after
        // typing.
        EditCopy dropped(store(), StoreEntity::Note);
        dropped.setValue(EntityNote::Attr::title, QStringLiteral("never"));
    }
    EXPECT_EQ(store()->all<EntityNote>().size(), before);
    EditCopy note(store(), StoreEntity::Note);
    EXPECT_TRUE(note.isNew());
    // With no record to read from, an unset text is null and not merely empty.
    EXPECT_TRUE(note.text(EntityNote::Attr::title).isNull());
    note.setValue(EntityNote::Attr::title, QStringLiteral("Call"));
    note.setToOne(EntityNote::Rel::contact, anna);
    ASSERT_TRUE(note.apply());
    // record() returns the general type; the cast is valid because the copy was created for the
    // Note kind.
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
    // The properties are read from the schema and not listed here, so a new one is covered without
    // changing the test. A new kind has to be added to this list.
    for (int kind : {int(StoreEntity::Contacts), int(StoreEntity::Company), int(StoreEntity::Note),
                     int(StoreEntity::Phone), int(StoreEntity::Email), int(StoreEntity::URL),
                     int(StoreEntity::Address)}) {
        const EntityDescription &entity = store()->schema().entity(kind);
        SCOPED_TRACE(entity.name.toStdString());
        // Runs each kind twice, once for a record that apply() creates and once for an existing
        // one, since the two may take different paths.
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
                // Each relationship gets newly inserted targets, one for a single link and two for
                // a set, so no target is shared between relationships.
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
                // The vectors are compared as they are, so a set of links must also keep the order
                // in which it was entered.
                if (rel.toMany)
                    EXPECT_EQ(record->toMany(r), targets) << rel.name.toStdString();
                else
                    EXPECT_EQ(record->toOne(r), targets.front()) << rel.name.toStdString();
            }
        }
    }
}

// A field counts as changed only while it differs from what it held when
// the edit began: one typed and restored writes nothing and reads what
// another writer stored meanwhile.
TEST_F(EditCopyTest, ARestoredFieldIsNoChangeAndFollowsTheRecord)
{
    // Name and company are each changed and then set back before the other writer comes in.
    // Neither may count as an edit, or apply() would overwrite "Anna (Undo)" and the new company
    // with the old values.
    auto *anna = contact(QStringLiteral("Anna"));
    auto *acme = store()->create<EntityCompany>();
    auto *other = store()->create<EntityCompany>();
    anna->setCompany(acme);
    EditCopy copy(anna);
    copy.setValue(EntityContacts::Attr::firstName, QStringLiteral("Ann"));
    copy.setValue(EntityContacts::Attr::firstName, QStringLiteral("Anna"));
    copy.setToOne(EntityContacts::Rel::company, nullptr);
    copy.setToOne(EntityContacts::Rel::company, acme);
    EXPECT_FALSE(copy.isAttributeChanged(EntityContacts::Attr::firstName));
    EXPECT_FALSE(copy.hasEdits());

    anna->setFirstName(QStringLiteral("Anna (Undo)")); // another writer
    anna->setCompany(other);
    EXPECT_EQ(copy.text(EntityContacts::Attr::firstName), QStringLiteral("Anna (Undo)"));
    EXPECT_EQ(copy.toOne(EntityContacts::Rel::company), other);
    // Applying without edits still succeeds; it just writes nothing.
    ASSERT_TRUE(copy.apply());
    EXPECT_EQ(anna->firstName(), QStringLiteral("Anna (Undo)"));
    EXPECT_EQ(anna->company(), other);
}

namespace
{
// A link set edited in the copy while another writer changes the record's.
struct LinkMergeCase {
    // Shown in failure messages through SCOPED_TRACE, so it can be free text.
    const char *name;
    std::vector<int> stored;       // projects linked when the edit began
    std::vector<int> userSets;     // the set the user leaves in the copy
    std::vector<int> elsewhereSet; // the record's set after the other writer
    std::vector<int> expected;     // the record's set after apply()
};
} // namespace

TEST_F(EditCopyTest, ALinkSetKeepsTheUsersChangesOverLinksMadeElsewhere)
{
    // The expected set is the other writer's set, minus what the user removed, plus what the user
    // added. In the second case the user goes from {0, 1} to {0} and so removes 1; taken from {0,
    // 1, 2} that leaves {0, 2}. In the fourth the user adds 3 and the other writer drops 0, which
    // gives {1, 3}.
    const LinkMergeCase cases[] = {
        {"user adds, elsewhere adds", {0}, {0, 1}, {0, 2}, {0, 1, 2}},
        {"user removes, elsewhere adds", {0, 1}, {0}, {0, 1, 2}, {0, 2}},
        {"user unchanged, elsewhere removes", {0, 1}, {0, 1}, {0}, {0}},
        {"user adds, elsewhere removes another", {0, 1}, {0, 1, 3}, {1}, {1, 3}},
        {"both remove the same", {0, 1}, {1}, {1}, {1}},
        {"user clears, elsewhere adds", {0, 1}, {}, {0, 1, 2}, {2}},
    };
    for (const LinkMergeCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Record *> projects;
        // Four projects per case, because the highest index used in the table is 3.
        for (int i = 0; i < 4; ++i)
            projects.push_back(store()->create<EntityProject>());
        const auto pick = [&projects](const std::vector<int> &indexes) {
            std::vector<Record *> out;
            for (int i : indexes)
                out.push_back(projects[size_t(i)]);
            return out;
        };
        // Sorts a copy by address, so that only the members of a set are compared and not their
        // order.
        const auto sorted = [](std::vector<Record *> set) {
            std::sort(set.begin(), set.end());
            return set;
        };
        auto *anna = contact(QStringLiteral("Anna"));
        // The order of these steps matters: the stored set must be in place before the copy is
        // opened, as it becomes the base, and the other writer comes after the user's change.
        anna->setToMany(EntityContacts::Rel::project, pick(c.stored));
        EditCopy copy(anna);
        copy.setToMany(EntityContacts::Rel::project, pick(c.userSets));
        anna->setToMany(EntityContacts::Rel::project, pick(c.elsewhereSet));
        // The row shows the merged set while editing.
        EXPECT_EQ(sorted(copy.toMany(EntityContacts::Rel::project)), sorted(pick(c.expected)));
        ASSERT_TRUE(copy.apply());
        EXPECT_EQ(sorted(anna->toMany(EntityContacts::Rel::project)), sorted(pick(c.expected)));
    }
}

// After another writer's save the copy takes the record's values as its
// base: untouched fields follow, the user's own stay, and typing the old
// value again is a change of its own.
TEST_F(EditCopyTest, TakingRecordChangesMakesTheNewestValuesTheBase)
{
    auto *anna = contact(QStringLiteral("AnnaX"));
    anna->setLastName(QStringLiteral("Berg"));
    auto *p1 = store()->create<EntityProject>();
    auto *p2 = store()->create<EntityProject>();
    EditCopy copy(anna);
    copy.setValue(EntityContacts::Attr::lastName, QStringLiteral("Meyer"));
    copy.setToMany(EntityContacts::Rel::project, {p1});

    anna->setFirstName(QStringLiteral("Anna")); // Undo of the earlier rename
    anna->setLastName(QStringLiteral("Stone"));
    anna->addToMany(EntityContacts::Rel::project, p2);
    // Moves the base to the record's present values: first name "Anna", last name "Stone" and the
    // projects including p2. The user's "Meyer" differs from "Stone" and so remains an edit.
    copy.takeRecordChanges();
    EXPECT_EQ(copy.text(EntityContacts::Attr::firstName), QStringLiteral("Anna"));
    EXPECT_EQ(copy.text(EntityContacts::Attr::lastName), QStringLiteral("Meyer"));
    EXPECT_TRUE(copy.hasEdits());

    // The user now removes p2, linked elsewhere, and types the old first name.
    copy.setToMany(EntityContacts::Rel::project, {p1});
    // "AnnaX" was the first name when the copy was opened. Against that old base it would count as
    // restored and not be written; against the new base "Anna" it is a change.
    copy.setValue(EntityContacts::Attr::firstName, QStringLiteral("AnnaX"));
    ASSERT_TRUE(copy.apply());
    EXPECT_EQ(anna->firstName(), QStringLiteral("AnnaX"));
    EXPECT_EQ(anna->lastName(), QStringLiteral("Meyer"));
    // p2 is gone because it belongs to the new base, so leaving it out counts as a removal.
    // Measured against the original empty set it would have been kept as a link made elsewhere.
    EXPECT_EQ(anna->toMany(EntityContacts::Rel::project), std::vector<Record *>({p1}));
    EXPECT_FALSE(copy.hasEdits());
}
