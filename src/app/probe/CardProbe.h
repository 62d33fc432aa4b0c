#pragma once

#include <QJsonValue>
#include <QString>

// The probe's view of the card pieces until the card editors place them: a
// stand-in card over the store's first contact (or a new one) with its
// photo well, the four typed-item sections, the Project row and a grid of
// contact chips; pasting a file into a widget, double-clicking one, the
// files of the images folder and the card's state.
namespace CardProbe
{
// Opens the stand-in "cardWindow". `how` is "PROFILE[:edit|:preview]" with
// PROFILE panel, window, company or companyWindow (default panel:edit).
// Value fields phone.N, email.N, url.N, address.N.street ... address.N.country;
// the well photoWell; Done (applies the copy, writes the photo, saves) cardDone.
bool open(const QString &how);
// Puts the file's URL on the clipboard and pastes it into the widget.
bool paste(const QString &name, const QString &file);
// Double-clicks the first visible widget of that name.
bool doubleClick(const QString &name);
// [{"name", "size"}] of the images folder, by name.
QJsonValue images();
// The stand-in card: profile, mode, per section its rows (type, value,
// frame, delete shown) and height, the linked lines, the photo name; null
// without one.
QJsonValue card();
} // namespace CardProbe
