#pragma once

// The rows of the task editors, in the detail panel's order, with the
// panel's separator rows at the end.
enum class TaskRow {
    Title,
    Calendar,
    Type,
    Category,
    Status,
    Priority,
    StartDate,
    EndDate,
    Repeat,
    EndRepeat,
    Alert,
    SecondAlert,
    Location,
    Details,
    Contacts,
    Company,
    Project,
    Seperator1,
    Seperator2,
    Seperator3,
};
