/*
 * Checks the plain value holders of the model: how a contact's full name is put together, and that
 * unset values read as null, empty or without a value. The name order comes from a global hook,
 * which the contact tests set for each case and clear afterwards.
 */
#include "model/QMAddress.h"
#include "model/QMCompany.h"
#include "model/QMContactGroup.h"
#include "model/QMContacts.h"
#include "model/QMEmail.h"
#include "model/QMLocation.h"
#include "model/QMNote.h"
#include "model/QMPhone.h"
#include "model/QMURL.h"

#include "store/StoreHooks.h"

#include <gtest/gtest.h>

namespace
{
class ContactNameTest : public ::testing::Test
{
protected:
    // The hook is global, so an order left in place would carry over into later tests.
    void TearDown() override { StoreHooks::contactsDisplayOrder = nullptr; }
    static QMContacts contact(const QString &first, const QString &last)
    {
        QMContacts c;
        c.setFirstName(first);
        c.setLastName(last);
        return c;
    }
};
} // namespace

TEST_F(ContactNameTest, FullNameFollowsTheNameOrder)
{
    // Order 0 puts the first name in front, order 1 the last name. An empty or null part also
    // drops the separating space, but blanks count as text: two blanks, the separator and "Berg"
    // give three spaces before the name.
    struct Case {
        const char *first, *last;
        int order;
        const char *expected;
    } const cases[] = {
        {"Anna", "Berg", 0, "Anna Berg"}, {"Anna", "Berg", 1, "Berg Anna"}, {"", "Berg", 0, "Berg"},
        {nullptr, "Berg", 1, "Berg"},     {"Anna", nullptr, 1, "Anna"},     {nullptr, nullptr, 0, ""},
        {"  ", "Berg", 0, "   Berg"},
    };
    for (const Case &c : cases) {
        StoreHooks::contactsDisplayOrder = [order = c.order] { return order; };
        const QMContacts holder =
            contact(c.first ? QString(c.first) : QString(), c.last ? QString(c.last) : QString());
        EXPECT_EQ(holder.fullName(), QString(c.expected)) << c.first << "/" << c.last << " order " << c.order;
        // With both parts null the result is an empty string, not a null one.
        EXPECT_FALSE(holder.fullName().isNull());
    }
}

TEST(ValueHolders, StartEmptyAndEmptyAgainWhenSetToNone)
{
    QMCompany company;
    EXPECT_TRUE(company.title().isNull());
    EXPECT_FALSE(company.keyPhoto());
    EXPECT_TRUE(company.email().empty());
    company.setTitle("Acme");
    company.setKeyPhoto(1);
    company.setTitle(QString());
    // Setting nullopt takes the value away again, which differs from storing 0.
    company.setKeyPhoto(std::nullopt);
    EXPECT_TRUE(company.title().isNull());
    EXPECT_FALSE(company.keyPhoto());

    QMContactGroup group;
    EXPECT_FALSE(group.useGeneralFilter());
    // The list is reached by reference, so the entry added here shows in the next call; a null
    // pointer counts as an entry.
    group.contacts().push_back(nullptr);
    EXPECT_EQ(group.contacts().size(), 1u);

    QMLocation place;
    EXPECT_FALSE(place.latitude());
    place.setLatitude(52.5);
    EXPECT_DOUBLE_EQ(*place.latitude(), 52.5);

    EXPECT_EQ(QMPhone().contact(), nullptr);
    EXPECT_EQ(QMEmail().type(), nullptr);
    EXPECT_TRUE(QMURL().url().isNull());
    EXPECT_TRUE(QMAddress().country().isNull());
    EXPECT_FALSE(QMNote().creationDate().isValid());
}
