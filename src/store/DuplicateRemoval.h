#pragma once

#include "platform/UpwardSlot.h"
#include "platform/calendar/RepeatSpan.h"

#include <QDateTime>
#include <functional>

class EntityAddressType;
class EntityCategory;
class EntityContactCategory;
class EntityEmailType;
class EntityPhoneType;
class EntityTask;
class EntityURLType;

// Merges records that a cloud import brought twice (the seeded categories
// and labels of every installation, a task both machines hold) into one
// survivor. Each operation takes the record to check and works in that
// record's store; none saves: the caller's next save writes the result.
//
// Titled kinds keep the newer record, which receives the merged
// relationships of every duplicate (categories also the lowest `index`).
// Tasks keep the older record and merge nothing. Every duplicate is compared
// with the survivor so far, so exactly one record of a group survives; a
// record that is already deleted is left alone.
class DuplicateRemoval
{
public:
    static void deleteDuplicateCategoryWith(EntityCategory *category);
    static void deleteDuplicateCategoryContactWith(EntityContactCategory *category);
    static void deleteDuplicatePhoneTypeWith(EntityPhoneType *type);
    static void deleteDuplicateEmailTypeWith(EntityEmailType *type);
    static void deleteDuplicateAddressTypeWith(EntityAddressType *type);
    static void deleteDuplicateUrlTypeWith(EntityURLType *type);
    static void deleteDuplicateTaskTypeWith(EntityTask *task);

    // The launch pass: every category of the active store, in display order.
    static void deleteDuplicateCategories();

    // The calendar bridge's event push for a surviving task
    // (CalendarEvent::initEventCalendarFromTask): task, span, the start date
    // before the edit (none here), whether it had a repeat rule. Set by the
    // calendar sync; without it no event is made.
    static inline UpwardSlot<void(EntityTask *, RepeatSpan, const QDateTime &, bool)> initEventCalendarFromTask{
        "DuplicateRemoval::initEventCalendarFromTask"};
};
