#pragma once

#include <QJsonValue>
#include <QString>

// The probe's view of the card pieces until the card editors place them: a
// stand-in window with a row of each kind in the edit and the preview look
// and a photo well that is editing (its Save writes the photo as an
// editor's Done would), pasting a file into a widget, double-clicking one,
// and the files of the images folder.
namespace CardProbe
{
// Opens the stand-in window "cardRowsWindow". Value fields: phone.0 (edit)
// and phone.1 (preview), email.0/1, url.0/1, address.0.street ...
// address.1.country; the well photoWell; the Save button cardSave.
bool openRows();
// Puts the file's URL on the clipboard and pastes it into the widget.
bool paste(const QString &name, const QString &file);
// Double-clicks the first visible widget of that name.
bool doubleClick(const QString &name);
// [{"name", "size"}] of the images folder, by name.
QJsonValue images();
} // namespace CardProbe
