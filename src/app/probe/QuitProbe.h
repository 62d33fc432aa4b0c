#pragma once

#include <QString>

struct AlertRequest;
class QWidget;

// The probe's hands for the quit's questions: the store file taken away
// under the running app, and a picture of a question over the window it
// is about.
namespace QuitProbe
{
// Removes the active store's file with its log and index, as another
// program would; false without an open store.
bool removeStoreFile();
// The window in front while an alert is asked (the active one, else the
// given main window); its object name for the state.
QWidget *frontWindow(QWidget *main);
// Draws the alert as its dialog shows it over the window in front and saves
// the picture; false when it cannot be written.
bool grabAlert(const AlertRequest &request, QWidget *front, const QString &file);
} // namespace QuitProbe
