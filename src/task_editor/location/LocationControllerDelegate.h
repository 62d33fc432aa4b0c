#pragma once

class EntityLocation;
class LocationPopup;

// The owner of a location field (the new-task window, the task detail
// panel): hears Done, Cancel and the deletion of the field's own location.
class LocationControllerDelegate
{
public:
    virtual ~LocationControllerDelegate() = default;
    // Done: the chosen location, or none to clear the task's. The owner puts
    // it into its task, sets the field's text and activeTable, closes the
    // popover and gives the field the location.
    virtual void labelLocationClickButtonDone(LocationPopup *popup, EntityLocation *location) = 0;
    // Cancel.
    virtual void labelLocationClickButtonClose(LocationPopup *popup) = 0;
    // The field's location was deleted from the list: the field is empty now
    // and the task's location is gone.
    virtual void labelLocationDidDeleteLocation(LocationPopup *popup) = 0;
};
