#include "LocationProbe.h"

#include "platform/UserDefaults.h"
#include "platform/geo/FakeGeocoder.h"
#include "platform/geo/GeoServices.h"
#include "platform/geo/PositionSource.h"
#include "store/EntityLocation.h"
#include "task_editor/location/LocationControllerDelegate.h"
#include "task_editor/location/LocationPopup.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>

namespace
{
// GeoServices is handed the address of this object, so it must stay alive after install() returns;
// a static local does.
FakeGeocoder &geocoder()
{
    static FakeGeocoder fake;
    return fake;
}

// Without a value until a fake file names a position; until then a started CannedPosition pushes
// nothing by itself.
std::optional<GeoCoordinate> &fakePosition()
{
    static std::optional<GeoCoordinate> position;
    return position;
}

// Reports the canned position once it is started.
class CannedPosition : public FakePositionSource
{
public:
    using FakePositionSource::FakePositionSource;
    void start() override
    {
        FakePositionSource::start();
        // The zero timer delays the push until the event loop runs, so start() has returned before
        // the position arrives. With this as its context, the timer does nothing if the source is
        // destroyed first.
        if (fakePosition())
            QTimer::singleShot(0, this, [this] { push(*fakePosition()); });
    }
};

// The owner the task editors will be: Done keeps the place in the field.
class StandInOwner : public QWidget, public LocationControllerDelegate
{
public:
    StandInOwner()
    {
        setObjectName(QStringLiteral("locationProbeWindow"));
        setWindowTitle(QStringLiteral("Location"));
        auto *column = new QVBoxLayout(this);
        field = new LocationPopup(this);
        field->setObjectName(QStringLiteral("labelLocation_Content"));
        // Makes this window the receiver of the field's Done, Close and Delete calls below.
        field->setDelegateLabel(this);
        column->addWidget(field);
        column->addStretch(1);
        resize(360, 120);
    }
    // A null location empties the text. The place itself is handed over last, after the popover
    // has been hidden.
    void labelLocationClickButtonDone(LocationPopup *popup, EntityLocation *location) override
    {
        popup->setActiveTable(true);
        popup->setText(location ? location->title() : QString());
        popup->hiddenPopover();
        popup->setLocation(location);
    }
    void labelLocationClickButtonClose(LocationPopup *) override {}
    void labelLocationDidDeleteLocation(LocationPopup *) override {}
    LocationPopup *field;
};

// The QPointer turns null when the window is destroyed, so openField() then builds a new one
// instead of using a dangling pointer.
QPointer<StandInOwner> &standIn()
{
    static QPointer<StandInOwner> window;
    return window;
}

// A field with an open popover wins, even when a merely visible one was found before it; otherwise
// the first visible field is taken, and null if there is none.
LocationPopup *shownField()
{
    LocationPopup *any = nullptr;
    for (QWidget *tl : QApplication::topLevelWidgets())
        for (LocationPopup *f : tl->findChildren<LocationPopup *>()) {
            if (f->isShowingPopover())
                return f;
            if (f->isVisible() && !any)
                any = f;
        }
    return any;
}

// A missing coordinate becomes null and not 0/0, which would be a real place.
QJsonValue coordinate(const std::optional<GeoCoordinate> &c)
{
    if (!c)
        return QJsonValue(QJsonValue::Null);
    return QJsonObject{{QStringLiteral("lat"), c->latitude}, {QStringLiteral("lon"), c->longitude}};
}

QString pageName(LocationPopup::Page page)
{
    switch (page) {
    case LocationPopup::Page::List:
        return QStringLiteral("list");
    case LocationPopup::Page::MapBuilding:
        return QStringLiteral("mapBuilding");
    case LocationPopup::Page::Map:
        return QStringLiteral("map");
    case LocationPopup::Page::Closed:
        break;
    }
    return QStringLiteral("closed");
}
} // namespace

// Returns an empty text on success, else the error. The fakes are set before the file is looked
// at, so they stay installed even when it can't be read.
QString LocationProbe::install(const QString &fakeFile)
{
    // The probe never contacts a geo service.
    UserDefaults::standard().setValue(QStringLiteral("GeoServicesEnabled"), false);
    geocoder().setImmediate(true);
    GeoServices::setGeocoder(&geocoder());
    GeoServices::setPositionSourceMaker(
        [](QObject *parent) -> PositionSource * { return new CannedPosition(parent); });
    if (fakeFile.isEmpty())
        return QString();
    QFile f(fakeFile);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read geo fake %1").arg(fakeFile);
    const QByteArray json = f.readAll();
    if (!geocoder().loadJson(json))
        return QStringLiteral("bad geo fake %1").arg(fakeFile);
    const QJsonObject position =
        QJsonDocument::fromJson(json).object().value(QLatin1String("position")).toObject();
    // An absent or empty position leaves the old value alone. A number missing from a partial one
    // reads as 0: {"lat": 52.5} gives latitude 52.5 and longitude 0.
    if (!position.isEmpty())
        fakePosition() = GeoCoordinate{position.value(QLatin1String("lat")).toDouble(),
                                       position.value(QLatin1String("lon")).toDouble()};
    return QString();
}

bool LocationProbe::openField()
{
    if (!standIn())
        standIn() = new StandInOwner;
    standIn()->show();
    standIn()->raise();
    standIn()->activateWindow();
    return true;
}

// Works only on the list page; the title must match exactly, and the first such row gets the
// click.
bool LocationProbe::clickRow(const QString &title)
{
    LocationPopup *f = shownField();
    if (!f || f->page() != LocationPopup::Page::List || !f->tableViewLocations())
        return false;
    QListView *table = f->tableViewLocations();
    for (int row = 0; row < table->model()->rowCount(); ++row) {
        const QModelIndex index = table->model()->index(row, 0);
        if (index.data().toString() != title)
            continue;
        // Must come before visualRect(), whose result depends on the current scroll position.
        table->scrollTo(index);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(index).center());
        return true;
    }
    return false;
}

QJsonValue LocationProbe::state()
{
    LocationPopup *f = shownField();
    if (!f)
        return QJsonValue(QJsonValue::Null);
    QJsonArray rows;
    if (f->page() == LocationPopup::Page::List) {
        // This first line is written here and the others come from the field's locations, so the
        // rows are not read from the table that clickRow() searches.
        rows.append(QStringLiteral("Add New Location"));
        for (EntityLocation *l : f->locationsDataBase())
            rows.append(l->title());
    }
    QJsonObject out{{QStringLiteral("page"), pageName(f->page())},
                    {QStringLiteral("size"), QJsonArray{f->sizeWindow().width(), f->sizeWindow().height()}},
                    {QStringLiteral("text"), f->text()},
                    {QStringLiteral("rows"), rows},
                    {QStringLiteral("marked"), f->markedLocation() ? QJsonValue(f->markedLocation()->title())
                                                                   : QJsonValue(QJsonValue::Null)},
                    {QStringLiteral("location"),
                     f->location() ? QJsonValue(f->location()->title()) : QJsonValue(QJsonValue::Null)}};
    // "pin", "zoom" and "newPlace" exist only on the map page; on other pages the keys are absent,
    // while a map without a pin has "pin" as null.
    if (f->page() == LocationPopup::Page::Map) {
        TileMapView *map = f->mapViewLocations();
        QJsonObject pin;
        if (map->pin()) {
            pin = coordinate(map->pin()).toObject();
            pin.insert(QStringLiteral("title"), map->pinTitle());
            pin.insert(QStringLiteral("subtitle"), map->pinSubtitle());
        }
        out.insert(QStringLiteral("pin"), map->pin() ? QJsonValue(pin) : QJsonValue(QJsonValue::Null));
        out.insert(QStringLiteral("zoom"), map->zoom());
        const LocationPopup::NewPlace place = f->newPlace();
        out.insert(QStringLiteral("newPlace"),
                   QJsonObject{{QStringLiteral("title"), place.title},
                               {QStringLiteral("coordinate"), coordinate(place.coordinate)}});
    }
    return out;
}
