#pragma once

#include <QJsonValue>
#include <QString>

class QWidget;

// The probe's view of the location field: the geo services switched off
// and faked (canned answers from --geo-fake), a stand-in window holding one
// field until an editor window shows one, clicking the list's rows, and the
// field's state.
namespace LocationProbe
{
// Installs the fakes; `fakeFile` (may be empty) holds the canned answers of
// FakeGeocoder::loadJson plus an optional "position": {"lat", "lon"}.
QString install(const QString &fakeFile);
// Opens the stand-in window with a field named labelLocation_Content.
bool openField();
// Clicks the row of the shown list page with this title.
bool clickRow(const QString &title);
// {"page", "size", "text", "rows", "marked", "pin", "newPlace"} of the field
// on show (or the stand-in's); null without one.
QJsonValue state();
} // namespace LocationProbe
