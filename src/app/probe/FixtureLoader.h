#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

class ObjectStore;

// Fills a store from a JSON fixture: one array of records per record kind,
// each record an object of attribute names to values:
//
//   {"EntityTask": [{"title": "Call Anna", "type": 1, "dueDate": "today+1 10:00",
//                    "category": "Work", "delegateToUser": "Anna Berg"}],
//    "EntityContacts": [{"firstName": "Anna", "lastName": "Berg"}]}
//
// Dates are ISO texts or "today", "today+N", "today-N", optionally with a
// time "HH:MM", relative to the app's clock. A to-one relationship names its
// target by title (contacts by first and last name); a to-many one takes a
// list of such names.
class FixtureLoader
{
public:
    // Problems found (unknown kinds, attributes, targets); the rest loads.
    static QStringList load(ObjectStore *store, const QJsonObject &fixture);
    static QDateTime parseDate(const QString &text);
};
