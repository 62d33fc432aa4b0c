#pragma once

class Record;

// The global search index: one EntitySearchIndex row per indexed record
// (notes, projects, companies, tasks, contacts) holding its searchable words
// and its identifier. Rows go into the record's own store; nothing is saved.
class SearchIndex
{
public:
    // Inserts the record's search row; other kinds are ignored.
    static void addIndexWithObject(Record *record);
    // Deletes every search row naming the record; other kinds are ignored.
    static void deleteIndexWithObjects(Record *record);
};
