/*
 * Drives the location field through mouse clicks, key presses and its own click methods, then
 * checks the list page, the map page, the stored records and what the owner was told. The fixture
 * sets up a store, a window with the field in it, and fakes for geocoding, position and alerts.
 * Lookups wait in the fake geocoder until a test releases them, so the order of answers is under
 * the test's control. A usual path is open(), then toMap() or clicks on rows, then clickDone() or
 * clickClose(), with Owner recording the outcome.
 */
#include "../store/StoreFixture.h"

#include "platform/UserDefaults.h"
#include "platform/geo/FakeGeocoder.h"
#include "platform/geo/PositionSource.h"
#include "store/DBWorker.h"
#include "store/EntityLocation.h"
#include "support/ScriptedAlerts.h"
#include "task_editor/location/LocationCell.h"
#include "task_editor/location/LocationController.h"
#include "task_editor/location/LocationControllerDelegate.h"
#include "task_editor/location/LocationPopup.h"
#include "uikit/fields/Label.h"
#include "uikit/fields/QMButton.h"
#include "uikit/fields/QMSearchField.h"
#include "uikit/popover/Popover.h"
#include "uikit/style/QMColor.h"
#include "uikit/views/TableViewExtended.h"

#include <QApplication>
#include <QImage>
#include <QTest>

namespace
{
// The owner as both task editors behave: Done sets the location, closes
// the popover and starts the next opening on the list page.
class Owner : public LocationControllerDelegate
{
public:
    void labelLocationClickButtonDone(LocationPopup *popup, EntityLocation *location) override
    {
        // Null is recorded too, so the size of the list counts the Done presses that got through,
        // and a null entry means Done with no location chosen.
        done.append(location);
        chosen = location;
        popup->setActiveTable(true);
        popup->setText(location ? location->title() : QString());
        popup->hiddenPopover();
        popup->setLocation(location);
    }
    void labelLocationClickButtonClose(LocationPopup *) override { ++closed; }
    void labelLocationDidDeleteLocation(LocationPopup *) override
    {
        ++deleted;
        chosen = nullptr;
    }
    QList<EntityLocation *> done;
    EntityLocation *chosen = nullptr;
    int closed = 0;
    int deleted = 0;
};

// Reverse lookups are keyed by these numbers rounded to five decimals: 52.5170365, 13.3888599 is
// listed as "reverse:52.51704,13.38886".
const GeoCoordinate kBerlin{52.5170365, 13.3888599};
const GeoCoordinate kParis{48.8566, 2.3522};
} // namespace

class LocationPopupTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        // The base comes first because store() is checked right after it. If that check fails, the
        // test body is skipped but TearDown still runs; field is then still null, and deleting
        // null does nothing.
        StoreFixture::SetUp();
        ASSERT_NE(store(), nullptr);
        UserDefaults::standard().setValue("GeoServicesEnabled", false);
        // The delay is static, so it holds for all popups and outlasts this field; TearDown puts
        // 100 back. Even with zero the map page arrives through the event loop, which is why
        // toMap() waits.
        LocationPopup::setMapBuildDelay(0);
        geocoder.setAnswer("Berlin", {{"Berlin", "Germany", "", "Berlin", "Berlin", "", "", kBerlin}});
        geocoder.setAnswer("Paris", {{"Paris", "France", "", "", "Paris", "", "", kParis}});
        // The address text joins the parts after the first one and drops empty ones: this entry
        // becomes "Germany, Berlin, Berlin, Pariser Platz, 1", while "Brandenburger Tor" serves as
        // the pin title.
        geocoder.setReverseAnswer(kBerlin, {{"Brandenburger Tor", "Germany", "", "Berlin", "Berlin",
                                             "Pariser Platz", "1", kBerlin}});
        window.resize(400, 200);
        // The window is the parent, yet TearDown deletes the field itself. It takes itself out of
        // the window's children, so it is not deleted twice.
        field = new LocationPopup(&window);
        field->setGeometry(20, 20, 200, 24);
        field->setGeocoder(&geocoder);
        field->setPositionSource(&position);
        field->setDelegateLabel(&owner);
        window.show();
    }
    void TearDown() override
    {
        // The field goes first, while the store and the fakes it was given pointers to still
        // exist.
        delete field;
        UserDefaults::standard().clear();
        LocationPopup::setMapBuildDelay(100);
        StoreFixture::TearDown();
    }
    EntityLocation *location(const QString &title, double lat = 1, double lon = 2)
    {
        auto *l = store()->create<EntityLocation>();
        l->setTitle(title);
        l->setLatitude(lat);
        l->setLongitude(lon);
        // Saved at once, so that a later hasChanges() check speaks of what the popup did and not
        // of this setup.
        EXPECT_TRUE(store()->save().ok());
        return l;
    }
    void open()
    {
        // The same press closes the field when it is already open, so call this on a closed one.
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(10, 10));
        QApplication::processEvents();
    }
    void toMap()
    {
        // Row 0 is "Add New Location", so the list page must be showing when this is called.
        field->clickRow(0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->page() == LocationPopup::Page::Map; }, 1000));
    }
    void search(const QString &text)
    {
        field->searchFieldLocation()->setText(text);
        // Return starts the lookup; the pin and its titles change when the geocoder releases the
        // answer.
        QTest::keyClick(field->searchFieldLocation(), Qt::Key_Return);
    }
    QStringList rows() const
    {
        // The fixed row is put in front so that positions here match table rows: the first saved
        // location is row 1.
        QStringList out{"Add New Location"};
        for (EntityLocation *l : field->locationsDataBase())
            out << l->title();
        return out;
    }

    ScriptedAlerts alerts;
    FakeGeocoder geocoder;
    FakePositionSource position;
    Owner owner;
    QWidget window;
    LocationPopup *field = nullptr;
};

TEST(LocationCellTest, LayoutAndLookOfTheThreeKinds)
{
    LocationCell add;
    add.isAddRow = true;
    LocationCell marked;
    marked.selected = true;
    LocationCell plain;
    // Both label forms end at the same x: 45 + 256 = 301 with the add image, 25 + 276 = 301
    // without it. The right image starts at 311 and ends at 322, leaving 25 of the 347 free.
    const LocationCell::Geometry a = add.layout(347, 40), m = marked.layout(347, 40),
                                 p = plain.layout(347, 40);
    EXPECT_EQ(a.imageAdd, QRect(25, 14, 11, 11));
    EXPECT_EQ(a.label, QRect(45, 10, 347 - 91, 20));
    EXPECT_EQ(a.imageRight, QRect(347 - 36, 14, 11, 11));
    EXPECT_TRUE(m.imageAdd.isNull());
    EXPECT_EQ(m.label, QRect(25, 10, 347 - 71, 20));
    EXPECT_EQ(p.label, m.label);
    EXPECT_EQ(add.textColor(), plain.textColor());
    EXPECT_NE(marked.textColor(), plain.textColor());
    EXPECT_TRUE(plain.imageRight().isNull());
    EXPECT_TRUE(plain.imageAdd().isNull());
}

TEST_F(LocationPopupTest, PagesAndSizes)
{
    // Created in reverse alphabetical order, so the row check below proves that the list is sorted
    // by title and not by creation.
    location("Office");
    location("Home");
    EXPECT_EQ(field->page(), LocationPopup::Page::Closed);
    EXPECT_EQ(field->placeholderText(), "None");
    open();
    EXPECT_EQ(field->page(), LocationPopup::Page::List);
    EXPECT_EQ(field->popover()->contentSize(), QSize(350, 250));
    EXPECT_EQ(field->controller()->titlePopover()->text(), "Location");
    EXPECT_EQ(rows(), (QStringList{"Add New Location", "Home", "Office"}));
    ASSERT_NE(field->tableViewLocations(), nullptr);
    EXPECT_EQ(
        field->tableViewLocations()->visualRect(field->tableViewLocations()->model()->index(1, 0)).height(),
        40);
    EXPECT_EQ(field->controller()->buttonCancel()->geometry().topLeft(), QPoint(25, 11));
    // QRect::right() is the last pixel inside, one less than left plus width: a margin of 25 in
    // 350 gives 324.
    EXPECT_EQ(field->controller()->buttonDone()->geometry().right(), 350 - 25 - 1);

    // A delay above zero keeps the building page in place long enough to be checked before the
    // timer brings the map.
    field->setMapBuildDelay(30);
    field->clickRow(0);
    EXPECT_EQ(field->page(), LocationPopup::Page::MapBuilding);
    EXPECT_EQ(field->controller()->titlePopover()->text(), "Add New Location");
    EXPECT_EQ(field->popover()->contentSize(), QSize(600, 550));
    EXPECT_EQ(field->controller()->buttonDone()->geometry().right(), 600 - 25 - 1);
    EXPECT_EQ(field->tableViewLocations(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->page() == LocationPopup::Page::Map; }, 1000));
    ASSERT_NE(field->searchFieldLocation(), nullptr);
    EXPECT_TRUE(field->searchFieldLocation()->isVisible());
    EXPECT_TRUE(field->buttonSearch()->isVisible());
    EXPECT_TRUE(field->mapViewLocations()->isVisible());
    EXPECT_EQ(field->searchFieldLocation()->geometry(),
              QRect(25, 10, 600 - 25 - field->buttonSearch()->width() - 50, 30));
    // The map keeps 11 free on both sides (11 + 578 + 11 = 600) and starts 10 below the search
    // field, which ends at 40. Its height is 449.
    EXPECT_EQ(field->mapViewLocations()->geometry(), QRect(11, 50, 578, 550 - 41 - 60));
    EXPECT_TRUE(position.isRunning());

    // Cancel on the map page: back to the list, still open.
    field->clickClose();
    // The owner hears of Cancel on both pages, also when it leads back to the list and the popover
    // stays open.
    EXPECT_EQ(owner.closed, 1);
    EXPECT_EQ(field->page(), LocationPopup::Page::List);
    EXPECT_EQ(field->popover()->contentSize(), QSize(350, 250));
    EXPECT_EQ(field->searchFieldLocation(), nullptr);
    EXPECT_FALSE(position.isRunning());
    // Cancel on the list page closes.
    field->clickClose();
    EXPECT_EQ(owner.closed, 2);
    EXPECT_EQ(field->page(), LocationPopup::Page::Closed);

    // Closed on the map page: the next opening shows the map page again.
    open();
    toMap();
    // Closing this way leaves the chosen page as it is. Owner's Done differs: it calls
    // setActiveTable(true), so the next opening starts on the list.
    field->hiddenPopover();
    EXPECT_EQ(field->page(), LocationPopup::Page::Closed);
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->page() == LocationPopup::Page::Map; }, 1000));
    // A press on the field while open only closes it.
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(10, 10));
    QApplication::processEvents();
    EXPECT_EQ(field->page(), LocationPopup::Page::Closed);
    EXPECT_TRUE(owner.done.isEmpty());
}

// With the geo services off and no geocoder of our own, the page says that
// place search and maps are switched off in the settings and how to switch
// them on, above the map of placeholder tiles, in place of the Search
// button; a typed name still makes a place.
TEST_F(LocationPopupTest, SwitchedOffPlaceSearchSaysWhyAndHow)
{
    // SetUp has already turned the services off in the settings; the other tests still get the
    // Search button because they keep the fake geocoder.
    field->setGeocoder(nullptr);
    open();
    toMap();
    ASSERT_NE(field->searchOffNotice(), nullptr);
    EXPECT_TRUE(field->searchOffNotice()->isVisible());
    const QString text = field->searchOffNotice()->text();
    EXPECT_TRUE(text.startsWith("Place search and maps are switched off in the settings.\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("GeoServicesEnabled=true under [General]")) << text.toStdString();
    EXPECT_TRUE(text.contains("/Quillmate/Quillmate.conf and start it again.")) << text.toStdString();
    EXPECT_EQ(LocationPopup::geoServicesOffText(), text);
    EXPECT_FALSE(field->buttonSearch()->isVisible());
    EXPECT_TRUE(field->searchFieldLocation()->isVisible());
    EXPECT_TRUE(field->popover()->isVisible());
    // The map shows, under the notice, with placeholder tiles: nothing is
    // fetched.
    TileMapView *map = field->mapViewLocations();
    EXPECT_TRUE(map->isVisible());
    EXPECT_TRUE(map->tileTemplate().isEmpty());
    EXPECT_GE(map->geometry().top(), field->searchOffNotice()->geometry().bottom());
    EXPECT_GT(map->height(), 300);
    const QImage painted = map->grab().toImage();
    // Every seventh pixel is sampled both ways, and more than half of the samples must have the
    // placeholder colour. An image 578 wide counts as 82 columns here.
    int placeholder = 0;
    for (int y = 0; y < painted.height(); y += 7)
        for (int x = 0; x < painted.width(); x += 7)
            placeholder += painted.pixelColor(x, y) == QColor(236, 234, 228);
    EXPECT_GT(placeholder, (painted.width() / 7) * (painted.height() / 7) / 2);
    EXPECT_TRUE(
        field->searchOffNotice()->parentWidget()->rect().contains(field->searchOffNotice()->geometry()));
    // A typed name still makes a place.
    field->searchFieldLocation()->setText("Garden");
    EXPECT_EQ(field->newPlace().title, "Garden");
    // Back on the list page the notice is gone with the rest of the page.
    field->clickClose();
    EXPECT_EQ(field->searchOffNotice(), nullptr);
    field->clickClose();
}

TEST_F(LocationPopupTest, MarksAndDoneOnTheList)
{
    EntityLocation *home = location("Home");
    EntityLocation *office = location("Office");

    // No location: nothing marked, Done reports none.
    open();
    // -1 stands for no marked row; 0 would be the "Add New Location" row.
    EXPECT_EQ(field->selectRow(), -1);
    field->clickDone();
    ASSERT_EQ(owner.done.size(), 1);
    EXPECT_EQ(owner.done[0], nullptr);

    // The task's location is marked; a double click keeps the mark.
    field->setLocation(office);
    open();
    EXPECT_EQ(field->selectRow(), 2);
    // A click toggles the mark. Office is marked on opening, so the first click takes the mark off
    // and the second sets it again.
    field->clickRow(2);
    field->clickRow(2);
    EXPECT_EQ(field->markedLocation(), office);
    field->clickRow(1);
    EXPECT_EQ(field->markedLocation(), home);
    field->clickRow(1); // clicking the marked row unmarks it
    EXPECT_EQ(field->markedLocation(), nullptr);
    field->clickDone();
    EXPECT_EQ(owner.done.last(), nullptr);

    open();
    field->clickRow(2);
    field->clickDone();
    EXPECT_EQ(owner.done.last(), office);
    EXPECT_EQ(field->text(), "Office");
}

TEST_F(LocationPopupTest, DeletingKeepsTheMarkByRecord)
{
    EntityLocation *a = location("A place");
    EntityLocation *b = location("B place");
    EntityLocation *c = location("C place");
    field->setLocation(c);
    field->setText("C place");
    open();
    TableViewExtended *table = field->tableViewLocations();
    // The mark moves from C to B, but the field's own location stays C. The deletions below depend
    // on these two being separate.
    field->clickRow(2); // mark B

    // "Add New Location" cannot be deleted.
    table->selectRowAlone(0);
    QTest::keyClick(table, Qt::Key_Delete);
    EXPECT_TRUE(alerts.shown().isEmpty());

    // Cancel keeps it.
    table->selectRowAlone(1);
    // The answer is queued before the key press because the alert is asked and answered while the
    // key is being handled.
    alerts.answer("Cancel");
    QTest::keyClick(table, Qt::Key_Delete);
    EXPECT_FALSE(a->isDeleted());

    // A row above the mark goes: the mark stays on B.
    alerts.answer("Delete");
    // Cancelling left row 1 selected, so the key can be pressed again without a new selection.
    QTest::keyClick(table, Qt::Key_Delete);
    EXPECT_TRUE(a->isDeleted());
    EXPECT_FALSE(store()->hasChanges());
    EXPECT_EQ(rows(), (QStringList{"Add New Location", "B place", "C place"}));
    EXPECT_EQ(field->markedLocation(), b);
    // B moved up from row 2 to row 1 when A went. A mark kept as a row number would now point at
    // C.
    EXPECT_EQ(field->selectRow(), 1);

    // The marked one goes: no mark; Done reports none, not a row past the end.
    table->selectRowAlone(1);
    alerts.answer("Delete");
    QTest::keyClick(table, Qt::Key_Delete);
    EXPECT_EQ(field->markedLocation(), nullptr);
    // B was marked but was not the field's location, so the owner is not told.
    EXPECT_EQ(owner.deleted, 0);

    // The field's own location goes: the field clears and the owner hears.
    table->selectRowAlone(1);
    alerts.answer("Delete");
    QTest::keyClick(table, Qt::Key_Delete);
    EXPECT_TRUE(c->isDeleted());
    EXPECT_EQ(owner.deleted, 1);
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(field->location(), nullptr);
    field->clickDone();
    EXPECT_EQ(owner.done.last(), nullptr);
}

TEST_F(LocationPopupTest, SearchPinAndDoneStoreTheTypedTitle)
{
    open();
    toMap();
    search("Berlin");
    // The request is waiting at this point; nothing has been answered yet.
    EXPECT_EQ(geocoder.pending(), QStringList{"geocode:Berlin"});
    geocoder.releaseAll();
    TileMapView *map = field->mapViewLocations();
    ASSERT_TRUE(map->pin());
    EXPECT_EQ(*map->pin(), kBerlin);
    EXPECT_EQ(map->pinTitle(), "Berlin");
    EXPECT_EQ(map->pinSubtitle(), "Germany");
    EXPECT_EQ(map->zoom(), 17);
    EXPECT_EQ(field->newPlace().title, "Berlin");
    field->clickDone();
    ASSERT_EQ(owner.done.size(), 1);
    EntityLocation *saved = owner.done[0];
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->title(), "Berlin");
    EXPECT_DOUBLE_EQ(saved->latitude(), kBerlin.latitude);
    EXPECT_FALSE(store()->hasChanges());
    EXPECT_EQ(field->text(), "Berlin");
    EXPECT_EQ(field->page(), LocationPopup::Page::Closed);
}

TEST_F(LocationPopupTest, DoneOnTheMapNeedsATitleAndKeepsAnExistingRecord)
{
    EntityLocation *office = location("Office", 10, 20);
    open();
    toMap();
    field->clickDone();
    EXPECT_TRUE(owner.done.isEmpty()); // no title: nothing
    EXPECT_EQ(field->page(), LocationPopup::Page::Map);

    // A title a saved location has: that record, its coordinates kept.
    field->searchFieldLocation()->setText("Office");
    EXPECT_EQ(field->buttonSearchTitleColor(), QMColor::standartTextColor());
    field->clickDone();
    ASSERT_EQ(owner.done.size(), 1);
    EXPECT_EQ(owner.done[0], office);
    // The typed title matched the saved record, so no second "Office" is made and its latitude
    // stays 10.
    EXPECT_EQ(office->latitude(), 10);

    // A text nobody can place: stored by title, without coordinates.
    open();
    toMap();
    search("Atlantis");
    geocoder.releaseAll();
    EXPECT_FALSE(field->mapViewLocations()->pin());
    field->clickDone();
    ASSERT_EQ(owner.done.size(), 2);
    EXPECT_EQ(owner.done[1]->title(), "Atlantis");
    // The attribute is checked for null and not for 0, since 0 is a valid latitude.
    EXPECT_TRUE(owner.done[1]->isNull(EntityLocation::Attr::latitude));
}

TEST_F(LocationPopupTest, EachMapPageStartsWithAnEmptyPlace)
{
    open();
    toMap();
    search("Berlin");
    geocoder.releaseAll();
    // Leaving the map page drops the Berlin title and coordinate, although Done was not pressed.
    field->clickClose(); // back to the list
    toMap();
    EXPECT_EQ(field->newPlace().title, "");
    EXPECT_FALSE(field->newPlace().coordinate);
    field->clickDone();
    EXPECT_TRUE(owner.done.isEmpty());

    // A new title on this page takes no coordinate from the last one.
    field->searchFieldLocation()->setText("Somewhere");
    field->clickDone();
    ASSERT_EQ(owner.done.size(), 1);
    EXPECT_TRUE(owner.done[0]->isNull(EntityLocation::Attr::latitude));
}

TEST_F(LocationPopupTest, OnlyTheNewestAnswerCounts)
{
    open();
    toMap();
    search("Berlin");
    search("Paris");
    ASSERT_EQ(geocoder.pending().size(), 2);
    // The later request is released first, so index 0 still means Berlin in the next call.
    geocoder.release(1); // Paris first
    geocoder.release(0); // then the older Berlin
    ASSERT_TRUE(field->mapViewLocations()->pin());
    EXPECT_EQ(*field->mapViewLocations()->pin(), kParis);
    EXPECT_EQ(field->newPlace().title, "Paris");
}

TEST_F(LocationPopupTest, OnlyTheFirstPositionFixAndNoneAfterASearch)
{
    open();
    toMap();
    TileMapView *map = field->mapViewLocations();
    position.push(kBerlin);
    ASSERT_TRUE(map->pin());
    EXPECT_EQ(*map->pin(), kBerlin);
    EXPECT_EQ(geocoder.pending(), QStringList{"reverse:52.51704,13.38886"});
    geocoder.releaseAll();
    EXPECT_EQ(map->pinTitle(), "Brandenburger Tor");
    EXPECT_EQ(field->newPlace().title, "Germany, Berlin, Berlin, Pariser Platz, 1");
    EXPECT_EQ(field->searchFieldLocation()->text(), ""); // the field is not changed

    // A later fix moves the dot only.
    position.push(kParis);
    EXPECT_EQ(*map->pin(), kBerlin);
    EXPECT_EQ(map->userLocation(), kParis);
    // No second address lookup is started, so the title found for the first fix stays too.
    EXPECT_TRUE(geocoder.pending().isEmpty());

    // A new page: the first fix after a search does not replace the pin.
    field->clickClose();
    toMap();
    search("Paris");
    // Had this fix asked for an address, its answer would be released after Paris and would
    // replace the title checked below.
    position.push(kBerlin);
    geocoder.releaseAll();
    EXPECT_EQ(*field->mapViewLocations()->pin(), kParis);
    EXPECT_EQ(field->newPlace().title, "Paris");
}

TEST_F(LocationPopupTest, DraggedPinGivesTheAddress)
{
    open();
    toMap();
    search("Paris");
    geocoder.releaseAll();
    // The drag states are passed in directly, without mouse events. Starting and Dragging ask for
    // no address; Ending does.
    field->pinDragStateChanged(TileMapView::DragState::Starting, kParis);
    field->pinDragStateChanged(TileMapView::DragState::Dragging, kParis);
    EXPECT_TRUE(geocoder.pending().isEmpty());
    // The pin is put at the drop point by hand, since no real drag moves it here.
    field->mapViewLocations()->setPin(kBerlin, "", "");
    field->pinDragStateChanged(TileMapView::DragState::Ending, kBerlin);
    geocoder.releaseAll();
    // Unlike a position fix, a drag also writes the address into the search field.
    EXPECT_EQ(field->searchFieldLocation()->text(), "Germany, Berlin, Berlin, Pariser Platz, 1");
    EXPECT_EQ(field->newPlace().title, "Germany, Berlin, Berlin, Pariser Platz, 1");
    EXPECT_EQ(field->newPlace().coordinate, kBerlin);
    field->clickDone();
    ASSERT_EQ(owner.done.size(), 1);
    // The stored coordinate is that of the drop point, not the one found by the search for Paris.
    EXPECT_DOUBLE_EQ(owner.done[0]->longitude(), kBerlin.longitude);
}
