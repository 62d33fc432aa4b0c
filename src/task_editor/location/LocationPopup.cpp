/*
 * Runs a read-only line edit that opens a popover with two pages, a list of saved locations and a
 * map for making a new one. Opening builds the page that m_activeTable names, and the old page is
 * torn down before another is built and when the popover closes. One map widget serves all map
 * pages and is lent to each in turn. Lookups are asynchronous, with one current request, and
 * answers are dropped when no map page stands. Done passes a record to the delegate but does not
 * make it the field's own location; that takes a call of setLocation.
 */
#include "task_editor/location/LocationPopup.h"

#include "model/Functional.h"
#include "platform/Alert.h"
#include "platform/Localization.h"
#include "platform/SafeFormat.h"
#include "platform/geo/GeoServices.h"
#include "platform/geo/GeoSettings.h"
#include "platform/geo/Geocoder.h"
#include "platform/geo/PositionSource.h"
#include "store/DBWorker.h"
#include "store/EntityLocation.h"
#include "store/StoreStacks.h"
#include "task_editor/location/LocationCell.h"
#include "task_editor/location/LocationController.h"
#include "task_editor/location/LocationControllerDelegate.h"
#include "uikit/fields/Label.h"
#include "uikit/fields/QMButton.h"
#include "uikit/fields/QMSearchField.h"
#include "uikit/popover/Popover.h"
#include "uikit/style/QMAlert.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"
#include "uikit/views/TableViewExtended.h"

#include <QAbstractListModel>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QTimer>
#include <algorithm>

namespace
{
// In milliseconds, and one value for all popups, since its setter is static.
int g_mapBuildDelay = 100;
constexpr int kTitleY = 11;
constexpr int kTitleHeight = 20;
// 11 + 20 + 10 = 41, so a list page 250 high leaves 209 pixels for the content view.
constexpr int kContentTop = kTitleY + kTitleHeight + 10;
constexpr int kNoticeHeight = 48;
} // namespace

// The list page's rows: "Add New Location", then the saved locations.
class LocationPopup::Model : public QAbstractListModel
{
public:
    Model(LocationPopup *owner, QObject *parent) : QAbstractListModel(parent), m_owner(owner) {}

    // Row 0 is the add row, so three locations give four rows and row n shows m_locations[n - 1].
    // The list is flat, hence no rows under a valid parent.
    int rowCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : int(m_owner->m_locations.size()) + 1;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        if (role == Qt::DisplayRole)
            return index.row() == 0 ? QMLocalized("Add New Location")
                                    : m_owner->m_locations[size_t(index.row() - 1)]->title();
        if (role == Qt::SizeHintRole)
            return QSize(0, LocationCell::kRowHeight);
        return {};
    }
    // The model keeps no copy of the rows but reads the owner's vector, so the view learns of a
    // changed list only through this call. loadData makes it right after replacing the vector.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    LocationPopup *m_owner;
};

// Paints a LocationCell per row and the divider under it; the table's own
// selection is never drawn.
class LocationPopup::CellDelegate : public QStyledItemDelegate
{
public:
    CellDelegate(LocationPopup *owner, QObject *parent) : QStyledItemDelegate(parent), m_owner(owner) {}

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        LocationCell cell;
        cell.title = index.data(Qt::DisplayRole).toString();
        cell.isAddRow = index.row() == 0;
        // The mark comes from the owner and not from the option's selection state. selectRow gives
        // -1 or a row from 1 up, so the add row is never marked.
        cell.selected = !cell.isAddRow && index.row() == m_owner->selectRow();
        const QRect r = option.rect;
        cell.paint(*p, QRect(r.x(), r.y(), r.width() - 3, r.height()));
        // Drawn after the cell, over the row's last pixel line and the full width, while the cell
        // itself stops 3 pixels short at the right.
        p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), QMColor::divider());
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return QSize(0, LocationCell::kRowHeight);
    }

private:
    LocationPopup *m_owner;
};

void LocationPopup::setMapBuildDelay(int milliseconds)
{
    g_mapBuildDelay = std::max(0, milliseconds);
}

LocationPopup::LocationPopup(QWidget *parent) : QLineEdit(parent)
{
    startValue();
}

LocationPopup::~LocationPopup()
{
    if (m_request)
        m_request->cancel();
    if (m_map)
        m_map->setParent(nullptr); // not deleted twice with the popover
}

void LocationPopup::startValue()
{
    m_notShow = false;
    setObjectName(objectName().isEmpty() ? QStringLiteral("locationPopup") : objectName());
    setPlaceholderText(QMLocalized("None"));
    setFont(QMFont::SFUIDisplayRegular14());
    QPalette pal = palette();
    pal.setColor(QPalette::Text, QMColor::standartTextColor());
    pal.setColor(QPalette::PlaceholderText, QMColor::standartTextColor());
    setPalette(pal);
    setFrame(false);
    setReadOnly(true);

    m_popover = new Popover(this);
    m_popover->setObjectName(QStringLiteral("locationPopover"));
    m_controller = new LocationController;
    m_popover->setContentWidget(m_controller);
    m_popover->setBackgroundColor(QColor::fromRgbF(1, 1, 1, 0.98));
    // A press on the field, page() and the delayed map build all go by this flag, so it has to
    // follow the popover's own signals.
    connect(m_popover, &Popover::willShow, this, [this] { m_showingPopover = true; });
    connect(m_popover, &Popover::didClose, this, &LocationPopup::popoverWillClose);
    // A press on the field while open has closed the popover; it stays closed.
    connect(m_popover, &Popover::anchorPressed, this, [this] { setFocus(Qt::MouseFocusReason); });
    connect(m_controller->buttonCancel(), &QPushButton::clicked, this, &LocationPopup::clickClose);
    connect(m_controller->buttonDone(), &QPushButton::clicked, this, &LocationPopup::clickDone);

    m_sizeWindow = kListSize;
    m_activeTable = true;
    // Map pages only borrow this widget: buildMapPage puts it into the content view and
    // applyMapViewMemoryHotFix takes it out again.
    m_map = std::make_unique<TileMapView>();
    m_map->setObjectName(QStringLiteral("mapViewLocations"));
    connect(m_map.get(), &TileMapView::pinDragStateChanged, this, &LocationPopup::pinDragStateChanged);
}

// The old source is disconnected first, so its fixes no longer reach this field. With null the
// field has no source until buildMapPage creates the default one.
void LocationPopup::setPositionSource(PositionSource *source)
{
    if (m_position)
        m_position->disconnect(this);
    m_position = source;
    if (m_position)
        connect(m_position, &PositionSource::positionUpdated, this, &LocationPopup::didUpdateUserLocation);
}

// A geocoder that was set wins over the one of GeoServices. buildMapPage also takes its presence
// to mean that places can be searched.
Geocoder *LocationPopup::geocoder() const
{
    return m_geocoder ? m_geocoder : GeoServices::geocoder();
}

void LocationPopup::setLocation(EntityLocation *location)
{
    m_location = location;
}

EntityLocation *LocationPopup::location() const
{
    // A record deleted in the meantime counts as no location. The record object must still exist
    // for this test, as m_location is a plain pointer.
    return m_location && !m_location->isDeleted() ? m_location : nullptr;
}

LocationPopup::Page LocationPopup::page() const
{
    if (!m_showingPopover)
        return Page::Closed;
    if (m_activeTable)
        return Page::List;
    // Between loadMap and the end of buildMapPage the popover is open without a finished page,
    // which is told apart as MapBuilding.
    return m_mapBuilt ? Page::Map : Page::MapBuilding;
}

// Turns a record into its row, one above its index: the record at index 2 is row 3. Null and
// records not in the list give -1. Pointers are compared and never followed, so loadData can ask
// about a mark whose record is gone.
int LocationPopup::rowOf(const EntityLocation *location) const
{
    if (!location)
        return -1;
    const auto it = std::find(m_locations.begin(), m_locations.end(), location);
    return it == m_locations.end() ? -1 : int(it - m_locations.begin()) + 1;
}

int LocationPopup::selectRow() const
{
    return rowOf(m_marked);
}

LocationPopup::NewPlace LocationPopup::newPlace() const
{
    NewPlace place;
    place.title = m_newTitle;
    // The pin is read at the moment of the call, so a pin that has just been dragged counts with
    // its new place. Before the page is built there is no coordinate.
    if (m_mapBuilt && m_map)
        place.coordinate = m_map->pin();
    return place;
}

// ---------------------------------------------------------------- opening

void LocationPopup::mousePressEvent(QMouseEvent *event)
{
    // With m_notShow set, neither the popover nor the line edit reacts to the press.
    if (m_notShow)
        return;
    if (m_showingPopover) {
        hiddenPopover();
        QLineEdit::mousePressEvent(event);
        setFocus(Qt::MouseFocusReason);
        return;
    }
    showPopover();
    QLineEdit::mousePressEvent(event);
}

void LocationPopup::showPopover()
{
    createView();
    m_popover->showRelativeToRect(rect(), this, PopoverEdge::Below);
    // createView may have started the timer for the map page, and its callback builds nothing
    // unless this flag is set.
    m_showingPopover = true;
    if (QWidget *w = window())
        w->raise();
}

void LocationPopup::hiddenPopover()
{
    // A shown popover is closed through itself, and its didClose signal then runs the cleanup. The
    // direct call covers a flag still set while the popover is not shown; with the flag cleared
    // nothing happens.
    if (m_popover->isShown())
        m_popover->closePopover();
    else if (m_showingPopover)
        popoverWillClose();
}

void LocationPopup::createView()
{
    resizePage(m_sizeWindow);
    // Only m_activeTable picks the page, so an owner can choose it with setActiveTable before the
    // popover opens.
    if (m_activeTable)
        loadTable();
    else
        loadMap();
}

void LocationPopup::resizePage(const QSize &size)
{
    m_sizeWindow = size;
    m_controller->resize(size);
    m_popover->setContentSize(size);
    // Cancel keeps its left margin, Done its right one, the title stretches.
    const int W = size.width();
    QPushButton *cancel = m_controller->buttonCancel();
    QPushButton *done = m_controller->buttonDone();
    const int cancelWidth = cancel->sizeHint().width();
    const int doneWidth = done->sizeHint().width();
    cancel->setGeometry(25, kTitleY, cancelWidth, kTitleHeight);
    done->setGeometry(W - doneWidth - 25, kTitleY, doneWidth, kTitleHeight);
    // QRect::right() is x + width - 1, so the + 1 gives the true edge. At W = 350 a Cancel 50 wide
    // ends at 75 and a Done 40 wide starts at 285: the title starts at 77 and is 206 wide, with 2
    // pixels free on each side.
    const int titleX = cancel->geometry().right() + 1 + 2;
    const int titleWidth = done->x() - (cancel->geometry().right() + 1) - 4;
    // With 20 pixels or less to spare the title gets an empty rectangle instead of running under
    // the buttons.
    if (titleWidth > 20)
        m_controller->titlePopover()->setGeometry(titleX, kTitleY, titleWidth, kTitleHeight);
    else
        m_controller->titlePopover()->setGeometry(titleX, kTitleY, 0, 0);
    m_controller->contentView()->setGeometry(0, kContentTop, W, size.height() - kContentTop);
}

// ---------------------------------------------------------------- list page

void LocationPopup::tearDownMapPage()
{
    ++m_mapGeneration; // a map page still to be built is not built
    // Lookup answers, position fixes and pin drags all test this flag, so it is cleared before the
    // map is emptied.
    m_mapBuilt = false;
    applyMapViewMemoryHotFix();
    // Later: the page may go from inside one of its widgets' own events.
    for (QWidget *w : {static_cast<QWidget *>(m_searchField.data()), static_cast<QWidget *>(m_buttonSearch.data()),
                       static_cast<QWidget *>(m_searchOffNotice.data())})
        if (w) {
            w->hide();
            w->deleteLater();
        }
    // A QPointer turns null only when the widget is really deleted, which happens later. Cleared
    // here, none of them can lead to a widget of the old page.
    m_searchField = nullptr;
    m_buttonSearch = nullptr;
    m_searchOffNotice = nullptr;
}

void LocationPopup::tearDownListPage()
{
    // Later: a click on a row of the table leaves the page.
    if (m_table) {
        // The table lives on until the event loop deletes it; disconnected, it can no longer
        // report clicks or removals.
        m_table->disconnect(this);
        m_table->hide();
        m_table->deleteLater();
    }
    m_table = nullptr;
    // The model is a child of the table and goes with it. This is a plain pointer, so it has to be
    // cleared by hand.
    m_model = nullptr;
}

void LocationPopup::loadTable()
{
    m_activeTable = true;
    tearDownMapPage();
    // Also takes down a list that is already there, so loading the list twice rebuilds it instead
    // of stacking two tables.
    tearDownListPage();
    resizePage(kListSize);
    QWidget *content = m_controller->contentView();
    m_controller->titlePopover()->setText(QMLocalized("Location"));

    m_table = new TableViewExtended(content);
    m_table->setObjectName(QStringLiteral("tableViewLocations"));
    m_table->setGeometry(content->rect());
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setUniformItemSizes(true);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_model = new Model(this, m_table);
    m_table->setModel(m_model);
    m_table->setItemDelegate(new CellDelegate(this, m_table));
    connect(m_table, &TableViewExtended::rowClicked, this, &LocationPopup::clickRow);
    connect(m_table, &TableViewExtended::removeRows, this, &LocationPopup::removeRows);
    m_table->show();
    loadData();
    // Each new list page starts from the field's own location, so a mark that was clicked but not
    // confirmed with Done is forgotten. This must follow loadData, because rowOf searches the list
    // just loaded.
    m_marked = rowOf(location()) > 0 ? location() : nullptr;
    m_table->viewport()->update();
}

void LocationPopup::loadData()
{
    m_locations = DBWorker::allLocations();
    // The mark stays with its record; a deleted one is gone.
    if (m_marked && rowOf(m_marked) < 0)
        m_marked = nullptr;
    if (m_model)
        m_model->reset();
}

void LocationPopup::clickRow(int row)
{
    if (row < 0)
        return;
    if (row == 0) {
        m_controller->titlePopover()->setText(QMLocalized("Add New Location"));
        loadMap();
        return;
    }
    if (row > int(m_locations.size()))
        return;
    EntityLocation *clicked = m_locations[size_t(row - 1)];
    // A second click on the marked row takes the mark off, and Done then hands the owner null.
    m_marked = clicked == m_marked ? nullptr : clicked;
    if (m_table)
        m_table->viewport()->update();
}

void LocationPopup::removeRows(const QList<int> &rows)
{
    // Exactly one saved location can be removed at a time; row 0, the add row, and rows past the
    // end are refused.
    if (rows.size() != 1 || rows.first() <= 0 || rows.first() > int(m_locations.size()))
        return;
    if (Alert::run(QMAlert::alertRemoveItem()) != 1000)
        return;
    EntityLocation *gone = m_locations[size_t(rows.first() - 1)];
    // Asked before the deletion, because location() gives null for a deleted record and the
    // comparison would no longer match.
    const bool wasFields = gone == location();
    if (ObjectStore *store = StoreStacks::managedObjectContext())
        store->deleteRecord(gone);
    DBWorker::saveContextAndGoOn();
    // Replaces the rows and also drops the mark if its record is no longer among them.
    loadData();
    if (m_table)
        m_table->viewport()->update();
    // The field's own location is gone: the field clears and the owner hears.
    if (wasFields) {
        m_location = nullptr;
        setText(QString());
        if (m_delegateLabel)
            m_delegateLabel->labelLocationDidDeleteLocation(this);
    }
}

// ---------------------------------------------------------------- map page

void LocationPopup::loadMap()
{
    resizePage(kMapSize);
    m_activeTable = false;
    tearDownListPage();
    tearDownMapPage();
    // Read after tearDownMapPage has raised the counter. Any later teardown raises it again, so an
    // outdated timer finds another number and builds nothing: started at 5, it meets 6 once Cancel
    // has brought the list back.
    const int generation = m_mapGeneration;
    QPointer<LocationPopup> self(this);
    QTimer::singleShot(g_mapBuildDelay, this, [self, generation] {
        if (self && self->m_mapGeneration == generation && self->m_showingPopover && !self->m_activeTable)
            self->buildMapPage();
    });
}

void LocationPopup::buildMapPage()
{
    // There is no map any more after removeLabelData.
    if (!m_map)
        return;
    QWidget *content = m_controller->contentView();
    const int cw = content->width();

    // Every map page starts with an empty new place and no pin.
    m_newTitle.clear();
    // Leaving the search field compares its text with this one, so an untouched empty field starts
    // no search.
    m_lastSearched.clear();
    m_firstFixTaken = false;
    m_pinMovedByUser = false;

    m_searchField = new QMSearchField(content);
    m_searchField->setObjectName(QStringLiteral("searchFieldLocation"));
    m_buttonSearch = new QMButton(QMLocalized("Search"), content);
    m_buttonSearch->setObjectName(QStringLiteral("buttonSearch"));
    setButtonSearchColor();
    const int buttonWidth = std::max(m_buttonSearch->sizeHint().width(), 70);
    m_buttonSearch->setGeometry(cw - 25 - buttonWidth, 10, buttonWidth, 30);
    // With cw = 600 and a button 70 wide, the button starts at 505 and the field is 455 wide, from
    // 25 to 480, which leaves a gap of 25.
    m_searchField->setGeometry(25, 10, m_buttonSearch->x() - 50, 30);
    connect(m_searchField, &QLineEdit::textChanged, this, &LocationPopup::searchTextEdited);
    connect(m_searchField, &QLineEdit::editingFinished, this, [this] {
        // Return, or leaving a field whose text was not searched yet.
        if (m_searchField && m_searchField->text() != m_lastSearched)
            clickButtonSearchLocate();
    });
    connect(m_buttonSearch, &QPushButton::clicked, this, &LocationPopup::clickButtonSearchLocate);

    m_map->clear();
    m_map->setParent(content);
    m_map->setGeometry(11, 50, cw - 22, content->height() - 60);
    m_map->setTileTemplate(GeoSettings::enabled() ? GeoSettings::tileURL() : QString());
    m_map->setAttribution(GeoSettings::attribution());
    m_map->setUserLocation(m_userLocation);
    // The position kept from an earlier page serves until a new fix arrives; without one the map
    // is centred on 0, 0.
    m_map->setCenter(m_userLocation.value_or(GeoCoordinate{0, 0}), true);
    m_searchField->show();
    // QWidget::setParent hides a widget, so the map has to be shown again on each page.
    m_map->show();
    if (m_geocoder || GeoServices::placeSearchAvailable()) {
        m_buttonSearch->show();
    } else {
        // Nothing can be looked up: the page says why and how to switch the
        // services on, over the map of placeholder tiles; a typed name still
        // makes a place.
        m_buttonSearch->hide();
        m_searchField->setGeometry(25, 10, cw - 50, 30);
        m_searchOffNotice = new Label(geoServicesOffText(), content);
        m_searchOffNotice->setObjectName(QStringLiteral("labelPlaceSearchOff"));
        m_searchOffNotice->setWordWrap(true);
        m_searchOffNotice->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_searchOffNotice->setFont(QMFont::SFUIDisplayRegular12());
        m_searchOffNotice->setTextColor(QColor(120, 124, 134));
        m_searchOffNotice->setGeometry(25, 44, cw - 50, kNoticeHeight);
        // The map moves down to 44 + 48 + 4 = 96. With a content height of 509 it is 403 high and
        // ends 10 pixels above the bottom, just as it does without the notice.
        m_map->setGeometry(11, 44 + kNoticeHeight + 4, cw - 22, content->height() - 54 - kNoticeHeight - 4);
        m_searchOffNotice->show();
    }
    // Set before the position source starts, since didUpdateUserLocation ignores fixes while it is
    // false; even a fix reported from within start() then counts.
    m_mapBuilt = true;
    if (!m_position)
        setPositionSource(GeoServices::createPositionSource(this));
    m_position->start();
    m_searchField->setFocus();
}

// Runs at every teardown, whether a map page stands or not, so each part is tested first. It ends
// the lookup and the position updates, then leaves the map empty, hidden and without a parent for
// the next buildMapPage.
void LocationPopup::applyMapViewMemoryHotFix()
{
    if (m_request)
        m_request->cancel();
    if (m_position)
        m_position->stop();
    if (!m_map)
        return;
    m_map->clear();
    m_map->hide();
    m_map->setParent(nullptr);
}

void LocationPopup::setButtonSearchColor()
{
    if (!m_buttonSearch)
        return;
    m_buttonSearch->setTitleColor(buttonSearchTitleColor());
}

QString LocationPopup::geoServicesOffText()
{
    // The user defaults' file (platform/UserDefaults).
    QString file = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                   QStringLiteral("/Quillmate/Quillmate.conf");
    const QString home = QDir::homePath();
    // Shortens a path below the home folder: with home /home/u, /home/u/a.conf becomes ~/a.conf.
    // The slash in the test keeps /home/u2 from being taken for a folder below /home/u.
    if (!home.isEmpty() && file.startsWith(home + QLatin1Char('/')))
        file = QStringLiteral("~") + file.mid(home.size());
    return QMLocalized("Place search and maps are switched off in the settings.") + QLatin1Char('\n') +
           SafeFormat::fill(
               QMLocalized("To switch them on, quit Quillmate, set GeoServicesEnabled=true under "
                           "[General] in %@ and start it again."),
               file);
}

QColor LocationPopup::buttonSearchTitleColor() const
{
    const bool hasText = m_searchField && !m_searchField->text().isEmpty();
    return hasText ? QMColor::standartTextColor() : QColor(176, 181, 192);
}

void LocationPopup::searchTextEdited(const QString &text)
{
    // Filling in the address of a dragged pin emits textChanged too. The flag keeps that from
    // counting as typing; the lookup's callback sets the title itself.
    if (m_settingSearchText)
        return;
    // Typed text is the new place's title at once, so Done works without a search.
    m_newTitle = text;
    setButtonSearchColor();
}

// Makes the given request the current one and cancels the one before; null only cancels. The
// QPointer reads as null for a request already deleted, which is then left alone.
void LocationPopup::track(GeocodeRequest *request)
{
    if (m_request)
        m_request->cancel();
    m_request = request;
}

void LocationPopup::clickButtonSearchLocate()
{
    if (!m_searchField || !m_map)
        return;
    const QString text = m_searchField->text();
    // Return or leaving the field afterwards finds the same text here and does not search it a
    // second time.
    m_lastSearched = text;
    // A search ends the following of the user's position.
    m_pinMovedByUser = true;
    GeocodeRequest *request = geocoder()->geocode(text);
    track(request);
    QPointer<LocationPopup> self(this);
    connect(request, &GeocodeRequest::finished, this,
            [self, text](const Placemarks &places, const QString &error) {
                // A failed or empty search leaves the pin and the title as they were, so a typed
                // name can still be saved.
                if (!self || !error.isEmpty() || places.isEmpty() || !self->m_mapBuilt)
                    return;
                const Placemark &p = places.last();
                if (!p.coordinate)
                    return;
                self->m_map->setRegion(*p.coordinate, kSearchSpan, true);
                self->m_map->setPin(*p.coordinate, p.name, p.country);
                // The title becomes the text that was searched, not the name found; name and
                // country only label the pin.
                self->m_newTitle = text;
            });
}

void LocationPopup::didUpdateUserLocation(const GeoCoordinate &c)
{
    if (!m_mapBuilt)
        return;
    // Kept from every fix, also when the pin stays where it is, so that the next map page can
    // start there.
    m_userLocation = c;
    m_map->setUserLocation(c);
    // Only the first fix of a page moves the map and the pin, and none after
    // the user searched or dragged.
    if (m_firstFixTaken || m_pinMovedByUser)
        return;
    m_firstFixTaken = true;
    m_map->setRegion(c, kUserSpan, true);
    // The pin stands at once with empty texts; name and country follow when the reverse lookup
    // answers.
    m_map->setPin(c, QString(), QString());
    GeocodeRequest *request = geocoder()->reverse(c);
    track(request);
    QPointer<LocationPopup> self(this);
    connect(request, &GeocodeRequest::finished, this, [self](const Placemarks &places, const QString &) {
        if (!self || places.isEmpty() || !self->m_mapBuilt)
            return;
        const Placemark &p = places.first();
        self->m_map->setPinTexts(p.name, p.country);
        self->m_newTitle = Placemark::addressText(p).value_or(QString());
    });
}

void LocationPopup::pinDragStateChanged(TileMapView::DragState state, const GeoCoordinate &coordinate)
{
    if (!m_mapBuilt)
        return;
    // From now on position fixes move only the user's own mark, not the pin or the visible region.
    m_pinMovedByUser = true;
    // Asked once, where the pin was let go; any older answer no longer counts.
    if (state != TileMapView::DragState::Ending) {
        track(nullptr);
        return;
    }
    GeocodeRequest *request = geocoder()->reverse(coordinate);
    track(request);
    QPointer<LocationPopup> self(this);
    connect(request, &GeocodeRequest::finished, this, [self](const Placemarks &places, const QString &) {
        if (!self || places.isEmpty() || !self->m_mapBuilt)
            return;
        const Placemark &p = places.first();
        self->m_map->setPinTexts(p.name, p.country);
        const QString address = Placemark::addressText(p).value_or(QString());
        if (self->m_searchField) {
            self->m_settingSearchText = true;
            self->m_searchField->setText(address);
            // The address counts as already searched, so leaving the field does not look up text
            // that came from the pin.
            self->m_lastSearched = address;
            self->m_settingSearchText = false;
        }
        self->m_newTitle = address;
    });
}

// ---------------------------------------------------------------- Done, Cancel, closing

void LocationPopup::clickDone()
{
    if (m_activeTable) {
        // On the list page the answer is the marked record, or null without a mark. The field's
        // text and location stay untouched here.
        if (m_delegateLabel)
            m_delegateLabel->labelLocationClickButtonDone(this, m_marked);
        return;
    }
    const NewPlace place = newPlace();
    // A place needs a title: without one Done does nothing and the page stays open.
    if (place.title.isEmpty())
        return;
    setText(place.title);
    EntityLocation *record = nullptr;
    if (place.coordinate) {
        record = DBWorker::saveLocation(place.title, place.coordinate->latitude, place.coordinate->longitude);
    } else {
        // No coordinate known: a saved location of that title, or a new one
        // without coordinates.
        for (EntityLocation *l : DBWorker::allLocations())
            if (l->title() == place.title) {
                // The first record with exactly this title is reused, so pressing Done twice for
                // one name does not create a second record.
                record = l;
                break;
            }
        if (!record) {
            // Without a store nothing is created, and the owner is handed null.
            if (ObjectStore *store = StoreStacks::managedObjectContext()) {
                record = store->create<EntityLocation>();
                record->setTitle(place.title);
                DBWorker::saveContextAndGoOn();
            }
        }
    }
    if (m_delegateLabel)
        m_delegateLabel->labelLocationClickButtonDone(this, record);
}

void LocationPopup::clickClose()
{
    if (m_delegateLabel)
        m_delegateLabel->labelLocationClickButtonClose(this);
    // Cancel on the map page leads back to the list, and only on the list page does it close the
    // popover. The flag is read after the delegate's call, so a change the owner makes there
    // already counts.
    if (!m_activeTable) {
        m_activeTable = true;
        createView(); // back to the list page, still open
    } else {
        hiddenPopover();
    }
}

// The one cleanup for closing, run by the popover's signal or directly by hiddenPopover. Both
// teardowns accept a page that was never built, so it does not matter which page was open.
void LocationPopup::popoverWillClose()
{
    m_showingPopover = false;
    tearDownMapPage();
    tearDownListPage();
}

void LocationPopup::removeLabelData()
{
    hiddenPopover();
    if (m_position)
        m_position->stop();
    if (m_map) {
        m_map->setParent(nullptr);
        // With m_map null, buildMapPage returns at once, so no map page can be built from here on.
        m_map.reset();
    }
    // The delegate is tested before each call, so later clicks no longer reach the owner.
    m_delegateLabel = nullptr;
}
