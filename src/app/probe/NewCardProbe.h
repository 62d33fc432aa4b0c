#pragma once

#include <QJsonValue>

// The probe's view of the new-record card windows.
namespace NewCardProbe
{
// The new-contact window in front: its rows as stacked (tag, height), the
// copy's fields, whether Save is enabled, and its card (per section the
// rows with type, value and frame; the linked lines; the photo). Null
// without one.
QJsonValue newContactState();
// The same for the new-company window.
QJsonValue newCompanyState();
} // namespace NewCardProbe
