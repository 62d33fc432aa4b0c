#include "model/QMCompany.h"
#include "model/QMContacts.h"
#include "model/QMNote.h"
#include "model/QMPhone.h"
#include "store/StoreFixture.h"

// The card values are faces over an edit copy: a new one makes its record
// (and its typed items) at apply only; a bound one writes only what was set.
class CardFacesTest : public StoreFixture
{
};

TEST_F(CardFacesTest, ANewContactWithItsPhonesIsMadeAtApplyOnly)
{
    ASSERT_NE(store(), nullptr);
    const size_t contactsBefore = store()->all<EntityContacts>().size();
    QMContacts holder;
    holder.setFirstName(QStringLiteral("Anna"));
    holder.setKeyPhoto(3);
    QMPhone(holder.addPhone()).setNumber(QStringLiteral("+49 30 1"));
    QMContacts alias = holder; // a face shares its copy
    EXPECT_EQ(alias.phone().size(), 1u);
    EXPECT_EQ(store()->all<EntityContacts>().size(), contactsBefore);

    ASSERT_TRUE(holder.apply());
    auto *anna = static_cast<EntityContacts *>(holder.copy().record());
    ASSERT_NE(anna, nullptr);
    EXPECT_EQ(anna->firstName(), QStringLiteral("Anna"));
    EXPECT_EQ(anna->keyPhoto(), 3);
    ASSERT_EQ(anna->phone().size(), 1u);
    EXPECT_EQ((*anna->phone().begin())->number(), QStringLiteral("+49 30 1"));
}

TEST_F(CardFacesTest, ABoundFaceReadsThroughAndWritesOnlyWhatWasSet)
{
    auto *acme = store()->create<EntityCompany>();
    acme->setTitle(QStringLiteral("Acme"));
    acme->setDetails(QStringLiteral("old"));
    auto *ben = store()->create<EntityContacts>();
    QMCompany company(acme);
    EXPECT_EQ(company.title(), QStringLiteral("Acme"));
    company.setContact({ben});
    acme->setDetails(QStringLiteral("changed elsewhere"));
    ASSERT_TRUE(company.apply());
    EXPECT_EQ(acme->details(), QStringLiteral("changed elsewhere"));
    EXPECT_EQ(ben->company(), acme);

    auto *note = store()->create<EntityNote>();
    QMNote face(note);
    face.setTitle(QStringLiteral("Call"));
    face.setContact(ben);
    EXPECT_TRUE(note->title().isNull()); // dropped faces change nothing
    ASSERT_TRUE(face.apply());
    EXPECT_EQ(note->contact(), ben);
}
