/*
 * Checks the Functional helpers that work with stored records: the search for contacts using a
 * photo name, and the map lookup for a location. The records are made in the fixture's store, and
 * UrlRecorder collects the URLs opened while it exists.
 */
#include "ModelFixture.h"

#include "model/Functional.h"
#include "store/EntityContacts.h"
#include "store/EntityLocation.h"
#include "support/UrlRecorder.h"

#include <QUrlQuery>

namespace
{
class FunctionalRecordsTest : public ModelFixture
{
};
} // namespace

TEST_F(FunctionalRecordsTest, PhotoNameInUseByOneOrMoreContacts)
{
    EXPECT_FALSE(Functional::testOrPhotosNameUsed("01-05-2024 10:00:00.png"));
    auto *anna = store()->create<EntityContacts>();
    anna->setPhotoName("01-05-2024 10:00:00.png");
    EXPECT_TRUE(Functional::testOrPhotosNameUsed("01-05-2024 10:00:00.png"));
    // Shared by two contacts: still in use.
    auto *bob = store()->create<EntityContacts>();
    bob->setPhotoName("01-05-2024 10:00:00.png");
    EXPECT_TRUE(Functional::testOrPhotosNameUsed("01-05-2024 10:00:00.png"));
    EXPECT_FALSE(Functional::testOrPhotosNameUsed("other.png"));
    EXPECT_FALSE(Functional::testOrPhotosNameUsed(QString()));
}

TEST_F(FunctionalRecordsTest, MapsLookupOfALocationSendsOnlyItsTitle)
{
    auto *place = store()->create<EntityLocation>();
    place->setTitle("Bread & Butter, Berlin");
    place->setLatitude(52.5);
    place->setLongitude(13.4);
    UrlRecorder recorder;
    // The recorder must exist before this call. Of the three calls, the null location and the one
    // without a title open nothing, which leaves one URL.
    Functional::openLocationWithEntityLocation(place);
    Functional::openLocationWithEntityLocation(nullptr);
    place->setTitle(QString());
    Functional::openLocationWithEntityLocation(place);
    ASSERT_EQ(recorder.opened().size(), 1);
    const QUrl url = recorder.opened().first();
    EXPECT_EQ(QUrlQuery(url).queryItemValue("q", QUrl::FullyDecoded), "Bread & Butter, Berlin");
    // The latitude was set to 52.5 above, so its absence shows that the coordinates stay out of
    // the URL.
    EXPECT_FALSE(url.toString().contains("52.5"));
}
