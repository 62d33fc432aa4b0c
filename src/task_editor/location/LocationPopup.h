#pragma once

#include "platform/geo/GeoCoordinate.h"
#include "platform/geo/Geocoder.h"
#include "platform/geo/Placemark.h"
#include "platform/geo/TileMapView.h"
#include "uikit/fields/Label.h"
#include "uikit/fields/QMButton.h"
#include "uikit/fields/QMSearchField.h"
#include "uikit/views/TableViewExtended.h"

#include <QLineEdit>
#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

class EntityLocation;
class Geocoder;
class LocationController;
class LocationControllerDelegate;
class Popover;
class PositionSource;

// The location field of the task editors. A click opens a popover with two
// pages: the list page ("Add New Location", then every saved location by
// title, the chosen one marked; Delete removes one after asking) and the map
// page (a search field and "Search" above a map with the user's position and
// one draggable pin; texts are geocoded, the position and a dragged pin
// reverse-geocoded into an address). Done and Cancel go to the owner
// (LocationControllerDelegate), which keeps the task's location.
class LocationPopup : public QLineEdit
{
    Q_OBJECT
public:
    static constexpr QSize kListSize{350, 250};
    static constexpr QSize kMapSize{600, 550};
    static constexpr double kSearchSpan = 0.00725;
    static constexpr double kUserSpan = 0.005;

    enum class Page { Closed, List, MapBuilding, Map };

    // The place the map page makes: the title set last (typed, searched or
    // the address of the position or of the dragged pin) and the pin's
    // coordinate (none without a pin).
    struct NewPlace {
        QString title;
        std::optional<GeoCoordinate> coordinate;
    };

    explicit LocationPopup(QWidget *parent = nullptr);
    ~LocationPopup() override;

    // --- what the owner calls
    void setDelegateLabel(LocationControllerDelegate *delegate) { m_delegateLabel = delegate; }
    LocationControllerDelegate *delegateLabel() const { return m_delegateLabel; }
    // The task's location; decides the mark of the list page.
    void setLocation(EntityLocation *location);
    EntityLocation *location() const;
    void setActiveTable(bool active) { m_activeTable = active; }
    bool activeTable() const { return m_activeTable; }
    void setNotShow(bool notShow) { m_notShow = notShow; }
    void hiddenPopover();
    // The owner's window closes: the map goes, nothing is asked any more.
    void removeLabelData();

    // The services (default: GeoServices').
    void setGeocoder(Geocoder *geocoder) { m_geocoder = geocoder; }
    void setPositionSource(PositionSource *source);
    // The delay before the map page is built (100 ms; tests shorten it).
    static void setMapBuildDelay(int milliseconds);

    // --- the parts and the state
    Popover *popover() const { return m_popover; }
    LocationController *controller() const { return m_controller; }
    TableViewExtended *tableViewLocations() const { return m_table; }
    TileMapView *mapViewLocations() const { return m_map.get(); }
    QMSearchField *searchFieldLocation() const { return m_searchField; }
    QMButton *buttonSearch() const { return m_buttonSearch; }
    // Shown above the map of placeholder tiles, in place of the Search
    // button, while place search is off: why, and how to switch it on.
    Label *searchOffNotice() const { return m_searchOffNotice; }
    static QString geoServicesOffText();
    Page page() const;
    bool isShowingPopover() const { return m_showingPopover; }
    QSize sizeWindow() const { return m_sizeWindow; }
    // Rows 1 and up of the list page.
    const std::vector<EntityLocation *> &locationsDataBase() const { return m_locations; }
    // The marked row (-1 none) and its record.
    int selectRow() const;
    EntityLocation *markedLocation() const { return m_marked; }
    NewPlace newPlace() const;
    QColor buttonSearchTitleColor() const;

    // --- actions (also what the widgets call)
    void showPopover();
    void clickRow(int row);
    void removeRows(const QList<int> &rows);
    void clickDone();
    void clickClose();
    void clickButtonSearchLocate();
    // A drag of the pin changed its state (the map's signal).
    void pinDragStateChanged(TileMapView::DragState state, const GeoCoordinate &coordinate);
    // The user's position (the position source's signal).
    void didUpdateUserLocation(const GeoCoordinate &coordinate);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void startValue();
    void createView();
    // The page's size, and the chrome laid out for it.
    void resizePage(const QSize &size);
    void loadTable();
    void loadData();
    void loadMap();
    void buildMapPage();
    void tearDownMapPage();
    void tearDownListPage();
    void applyMapViewMemoryHotFix();
    void popoverWillClose();
    void setButtonSearchColor();
    void searchTextEdited(const QString &text);
    // Only the newest request's answer counts.
    void track(GeocodeRequest *request);
    Geocoder *geocoder() const;
    int rowOf(const EntityLocation *location) const;

    class Model;
    class CellDelegate;

    Popover *m_popover = nullptr;
    LocationController *m_controller = nullptr;
    std::unique_ptr<TileMapView> m_map;
    QPointer<TableViewExtended> m_table;
    Model *m_model = nullptr;
    QPointer<QMSearchField> m_searchField;
    QPointer<QMButton> m_buttonSearch;
    QPointer<Label> m_searchOffNotice;
    EntityLocation *m_location = nullptr;
    LocationControllerDelegate *m_delegateLabel = nullptr;
    Geocoder *m_geocoder = nullptr;
    PositionSource *m_position = nullptr;
    QPointer<GeocodeRequest> m_request;

    std::vector<EntityLocation *> m_locations;
    EntityLocation *m_marked = nullptr;
    bool m_activeTable = true;
    bool m_notShow = false;
    bool m_showingPopover = false;
    bool m_mapBuilt = false;
    bool m_settingSearchText = false;
    QSize m_sizeWindow = kListSize;
    QString m_newTitle;
    QString m_lastSearched;
    std::optional<GeoCoordinate> m_userLocation;
    bool m_firstFixTaken = false;
    bool m_pinMovedByUser = false;
    int m_mapGeneration = 0;
};
