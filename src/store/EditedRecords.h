#pragma once

class Record;

// The records an open editor is changing now (a panel in edit mode). The
// calendar sync never deletes such a task under its editor: the editor's
// Done writes it afresh (a new event when its event is gone).
class EditedRecords
{
public:
    // An editor begins or ends changing the record; counted, so that two
    // editors of one record each end their own.
    static void begin(const Record *record);
    static void end(const Record *record);
    static bool isEdited(const Record *record);
};
