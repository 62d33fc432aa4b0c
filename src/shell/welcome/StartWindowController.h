#pragma once

#include <QVariantMap>

class ObjectStore;

// The first-run values every launch makes sure of: the date of the first
// run, the persisted list filters and groupings, and the built-in records
// (label types, task categories, contact categories). Each call adds only
// what is missing, so it is safe on every launch.
class StartWindowController
{
public:
    // The whole procedure on the active store: "FirstRun", the seed records,
    // one save, then the filter and grouping defaults and a flush.
    static void startValueUserDefaults();

    // The seed lists, inserted into `store` (the active store when null)
    // without saving and without touching the user defaults, so the sample
    // store generator can call them on a store of its own.
    static void saveCustomType(ObjectStore *store = nullptr);
    static void saveCustomCategory(ObjectStore *store = nullptr);
    static void saveCustomCategoryContacts(ObjectStore *store = nullptr);
    static void seedRecords(ObjectStore *store);

    // Writes the four filter and grouping defaults where missing and flushes
    // the user defaults (the sample-store switch does only this).
    static void writeFilterDefaults();

    // The default values themselves.
    static QVariantMap defaultTaskFilters();
    static QVariantMap defaultProjectsFilters();
    static QVariantMap defaultContactsFilters();
    static QVariantMap defaultTaskGrouped();
};
